/*
 * Keeps the one live table and answers text lookups against it. The constructor publishes the
 * object in a static pointer, which the static methods go through, and hooks label binding into
 * the layouts; the destructor undoes both. SetLanguage changes the selected language first and
 * fires the event last, so a subscriber that looks its text up again already reads the new
 * language.
 */
#include "lang/LanguageSet.h"

#include <algorithm>
#include <cassert>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/WidgetLayout.h"
#include "lang/LanguageUpdater.h"

namespace game {

LanguageSet* LanguageSet::_instance = nullptr;

LanguageSet::LanguageSet() {
    assert(!_instance && "one LanguageSet at a time");
    _instance = this;
    // While the table lives, a layout's text that names a word is a localized label from the start.
    engine::WidgetLayout::SetTextBinder(&LanguageUpdater::BindLayoutText);
}

LanguageSet::~LanguageSet() {
    // With asserts compiled out a second object takes the pointer over; this test keeps the older
    // one's destruction from unhooking it.
    if (_instance == this) {
        _instance = nullptr;
        engine::WidgetLayout::SetTextBinder(nullptr);
    }
}

LanguageCode LanguageSet::SetLanguage(LanguageCode language) {
    LanguageSet* set = _instance;
    if (!set) return LanguageCode::English;
    if (language == set->languageSelected) return language;
    engine::Settings& settings = engine::Settings::Shared();
    auto offered = set->data.languages.find(language);
    if (offered != set->data.languages.end() && offered->second) {
        set->languageSelected = language;
        // A language the table offers beyond the settings' four is shown, but not remembered.
        const auto& choices = languagesConversor;
        auto position = std::find(choices.begin(), choices.end(), language);
        if (position != choices.end()) {
            // The stored number is the position in languagesConversor, not the LanguageCode:
            // French is stored as 2, though its code is 14.
            settings.SetInt(std::string(SettingsKey), static_cast<int>(position - choices.begin()));
            settings.Save();
        }
    } else {
        set->languageSelected = LanguageCode::English;
        settings.SetInt(std::string(SettingsKey), 0);
        settings.Save();
    }
    if (!set->UpdateOnChangeLanguage.Empty()) {
        engine::Log::Info(ChangeLogLine);
        set->UpdateOnChangeLanguage.Invoke();
    }
    return set->languageSelected;
}

LanguageCode LanguageSet::GetLanguage() { return _instance ? _instance->languageSelected : LanguageCode{0}; }

std::string LanguageSet::GetText(EnumWords word) {
    if (!_instance) return {};
    const auto index = static_cast<int32_t>(word);
    // A linear walk in which the first entry with the index decides, even when it lacks the
    // language; a second entry for the same key is not reached.
    for (const Words& entry : _instance->data.words) {
        if (entry.index != index) continue;
        auto text = entry.texts.find(_instance->languageSelected);
        return text == entry.texts.end() ? std::string() : text->second;
    }
    return {};
}

}  // namespace game
