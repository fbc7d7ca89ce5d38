/*
 * Offers the languages as radio toggles and passes the picked position to
 * UISettingsKeys::SetLanguage. That position ties together a toggle, its word in Names and its
 * entry in LanguageSet::languagesConversor, so all three must keep the same order. Sync switches
 * on the current language's toggle with _init raised, which makes ChangeLanguage ignore the
 * change.
 */
#include "ui/UILanguage.h"

#include <algorithm>

#include "engine/WidgetButton.h"
#include "engine/WidgetToggle.h"
#include "lang/LanguageSet.h"
#include "ui/UISettingsKeys.h"

namespace game {

using namespace engine;

namespace {
constexpr std::array<EnumWords, 4> Names = {EnumWords::LanguageEnglish, EnumWords::LanguageSpanish, EnumWords::LanguageFrench,
                                            EnumWords::LanguagePortuguese};
}

UILanguage::UILanguage(Widget& root, const std::string& source) : Window(root) {
    _labels.Bind(root, "Title", EnumWords::Language, source);
    _labels.Bind(root, "CloseLabel", EnumWords::SettingsBack, source);
    for (size_t i = 0; i < toggles.size(); ++i) {
        const std::string name = "LanguageToggle" + std::to_string(i);
        auto* toggle = Require<WidgetToggle>(root, name, WidgetKind::Toggle, source);
        _labels.Bind(*toggle, "Label", Names[i], source);
        toggles[i] = std::make_unique<RadioToggle>(*toggle);
    }
    // The first selection is made before the handlers are subscribed.
    Sync();
    for (size_t i = 0; i < toggles.size(); ++i)
        _connections.push_back(toggles[i]->onChecked.Subscribe([this, i] { ChangeLanguage(static_cast<int>(i)); }));
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _connections.push_back(close->onClick.Subscribe([this] { Close(); }));
}

void UILanguage::Sync() {
    const auto& offered = LanguageSet::languagesConversor;
    auto it = std::find(offered.begin(), offered.end(), LanguageSet::GetLanguage());
    // A language that is not offered falls back to position 0, as in NameOf.
    const size_t position = it == offered.end() ? 0 : static_cast<size_t>(it - offered.begin());
    _init = true;
    toggles[position]->Toggle().SetOn(true);
    _init = false;
}

void UILanguage::Show() {
    // Read again at each opening, so the toggles follow a language set elsewhere in the meantime.
    Sync();
    Window::Show();
}

EnumWords UILanguage::NameOf(LanguageCode language) {
    const auto& offered = LanguageSet::languagesConversor;
    auto it = std::find(offered.begin(), offered.end(), language);
    return Names[it == offered.end() ? 0 : static_cast<size_t>(it - offered.begin())];
}

void UILanguage::ChangeLanguage(int position) {
    if (_init) return;
    UISettingsKeys::SetLanguage(position);
}

}  // namespace game
