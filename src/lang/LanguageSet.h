#pragma once
// The language table and the language in force. There is one, reached through Instance, made at
// start-up and living as long as the game; every text the player reads is looked up here by its key.
// A change of language is announced through UpdateOnChangeLanguage, to which every localized label
// subscribes with a connection it keeps as a member.
//
// Without a LanguageSet (before start-up, or in a test that makes none) texts are empty, GetLanguage
// gives 0 and SetLanguage answers English, so nothing depends on the order of creation.
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "lang/EnumWords.h"
#include "lang/LanguageCode.h"
#include "lang/LanguageData.h"

namespace game {

class LanguageSet {
public:
    // The languages the settings offer, in the order of their toggles; the settings key stores a position.
    static constexpr std::array<LanguageCode, 4> languagesConversor = {LanguageCode::English, LanguageCode::Spanish,
                                                                       LanguageCode::French, LanguageCode::Portuguese};
    static constexpr std::string_view SettingsKey = "Language";
    static constexpr std::string_view ChangeLogLine = "llamando a evento de cambio de lenguaje";

    // Becomes Instance (replacing none: a second one while the first lives is a programming error).
    LanguageSet();
    ~LanguageSet();
    LanguageSet(const LanguageSet&) = delete;
    LanguageSet& operator=(const LanguageSet&) = delete;

    static LanguageSet* Instance() { return _instance; }

    // Selects a language the table offers, else English; a language of languagesConversor is stored in the
    // settings (their position), English in place of one not offered is stored as 0. Announces a change
    // and returns the language in force. The language already in force changes nothing.
    static LanguageCode SetLanguage(LanguageCode language);
    static LanguageCode GetLanguage();
    // The text of the key in the language in force; empty for a key without an entry or without a text in
    // that language.
    static std::string GetText(EnumWords word);

    const std::map<LanguageCode, bool>& GetLanguages() const { return data.languages; }
    // A text kept with the table for its authoring; nothing at run time reads it.
    void SetJSON(std::string text) { json = std::move(text); }
    const std::string& GetJSON() const { return json; }

    LanguageData data;
    LanguageCode languageSelected = LanguageCode::English;
    std::string json;
    engine::Event<> UpdateOnChangeLanguage;

private:
    static LanguageSet* _instance;
};

}  // namespace game
