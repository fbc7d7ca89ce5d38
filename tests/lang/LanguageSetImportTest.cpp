// Reading the language table: the stored form back into texts, damaged entries that stop the import
// where they stand, a missing table, and the content check's view of the shipped table and of damage.
#include "lang/LanguageSetImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Utf8.h"
#include "lang/EnumWords.h"
#include "lang/LanguageSet.h"
#include "support/ConsoleProcess.h"
#include "support/Files.h"
#include "ui/UIShip.h"

using namespace game;
using Json = nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A small stored table: English and Spanish offered, three entries.
Json SmallTable() {
    // The stored form has one flag for each language number, so the array is as long as the
    // numbering.
    std::vector<bool> languages(LanguageCodeCount, false);
    // 10 is English and 34 is Spanish.
    languages[10] = languages[34] = true;
    // The text at a position of "textValue" belongs to the language at the same position of
    // "textKey". The "OK" entry lists Spanish first, so an import that took a fixed order would
    // swap its two texts.
    return Json{{"languagesArray", languages},
                {"words",
                 {{{"name", "Yes"}, {"index", 47}, {"textKey", {10, 34}}, {"textValue", {"Yes", "Sí"}}},
                  {{"name", "No"}, {"index", 48}, {"textKey", {10, 34}}, {"textValue", {"No", "No"}}},
                  {{"name", "OK"}, {"index", 233}, {"textKey", {34, 10}}, {"textValue", {"Aceptar", "OK"}}}}}};
}

// Read straight from the resources directory, so these tests need no resource root.
std::string ShippedTable() {
    return testing_support::ReadFile(fs::path(STARWAKE_RESOURCES_DIR) / "Lang" / "LanguageSetDataBinary.json");
}

// Gives an empty string for no lines, so a check can compare with "" and print every line when it
// fails.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

}  // namespace

TEST(LanguageSetImportTest, TheStoredFormBecomesTextsAndTheArraysAreDropped) {
    LanguageData data;
    // Import returns its error message; an empty one means success.
    ASSERT_EQ(LanguageSetImport::Import(data, SmallTable().dump(), "table"), "");
    // Languages that are not offered are in the map too, as false. The lookup of French below
    // would throw if only the offered ones were kept.
    EXPECT_EQ(data.languages.size(), static_cast<size_t>(LanguageCodeCount));
    EXPECT_TRUE(data.languages.at(LanguageCode::Spanish));
    EXPECT_FALSE(data.languages.at(LanguageCode::French));
    // The stored arrays are only the form on disk. Once turned into maps they are emptied, so the
    // data does not hold the same facts twice.
    EXPECT_FALSE(data.languagesArray.has_value());
    ASSERT_EQ(data.words.size(), 3u);
    const Words& ok = data.words[2];
    EXPECT_EQ(ok.ToString(), "OK");
    EXPECT_EQ(ok.index, 233);
    EXPECT_EQ(ok.texts.at(LanguageCode::Spanish), "Aceptar");
    EXPECT_EQ(ok.texts.at(LanguageCode::English), "OK");
    EXPECT_FALSE(ok.textKey.has_value());
    EXPECT_FALSE(ok.textValue.has_value());

    // Written back and read again, the table is the same.
    LanguageData again;
    // The arrays are gone from the data by now, so Serialize has to work from the maps, and what
    // it writes must be something Import accepts.
    ASSERT_EQ(LanguageSetImport::Import(again, LanguageSetImport::Serialize(data), "table"), "");
    EXPECT_EQ(again.languages, data.languages);
    ASSERT_EQ(again.words.size(), data.words.size());
    for (size_t i = 0; i < data.words.size(); ++i) {
        EXPECT_EQ(again.words[i].name, data.words[i].name);
        EXPECT_EQ(again.words[i].index, data.words[i].index);
        EXPECT_EQ(again.words[i].texts, data.words[i].texts);
    }
}

// Each case spoils the middle one of three entries. The first must stay usable and the third,
// though sound, must not be read.
TEST(LanguageSetImportTest, ADamagedEntryStopsTheImportThereAndKeepsTheEntriesBefore) {
    struct Case {
        const char* what;
        std::function<void(Json&)> damage;  // of the second entry ("No")
        const char* error;                   // part of the message
    };
    const Case cases[] = {
        {"a language twice", [](Json& e) { e["textKey"] = {10, 10}; }, "language 10 (English) appears twice"},
        {"fewer texts than keys", [](Json& e) { e["textValue"] = {"No"}; }, "\"textValue\" holds 1 texts for the 2 languages"},
        {"a text that is a number", [](Json& e) { e["textValue"][1] = 5; }, "\"textValue\"[1] is not a text"},
        {"no index", [](Json& e) { e.erase("index"); }, "no whole-number \"index\""},
        {"a language past the numbering", [](Json& e) { e["textKey"][0] = 43; }, "\"textKey\"[0] is no language number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json table = SmallTable();
        // Positions count from zero, so this is "No", and the message calls it entry 1.
        c.damage(table["words"][1]);
        LanguageData data;
        const std::string error = LanguageSetImport::Import(data, table.dump(), "Lang/Table.json");
        EXPECT_NE(error.find("Lang/Table.json: entry 1"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Just the first entry: the damaged one is not kept half read, and nothing after it is
        // added.
        ASSERT_EQ(data.words.size(), 1u);
        EXPECT_EQ(data.words[0].texts.at(LanguageCode::Spanish), "Sí");
        EXPECT_TRUE(data.languages.at(LanguageCode::Spanish));  // the languages were read before the entries
    }
}

// Unlike damage to a single entry, a fault in the table as a whole leaves nothing behind, neither
// words nor languages.
TEST(LanguageSetImportTest, ATableThatIsNoTableLeavesEveryTextEmpty) {
    // In turn: no content, JSON cut short, an array where an object belongs, no "words", and a
    // language flag that is a number instead of a boolean.
    const std::string cases[] = {"", "{\"words\": [", "[1, 2]", "{\"languagesArray\": [true]}",
                                 "{\"languagesArray\": [1], \"words\": []}"};
    for (const std::string& text : cases) {
        LanguageData data;
        const std::string error = LanguageSetImport::Import(data, text, "Lang/Table.json");
        EXPECT_NE(error.find("Lang/Table.json"), std::string::npos) << text;
        EXPECT_NE(error.find("every text stays empty"), std::string::npos) << error;
        EXPECT_TRUE(data.words.empty()) << text;
        EXPECT_TRUE(data.languages.empty()) << text;
    }
}

TEST(LanguageSetImportTest, AMissingResourceIsLoggedAndTheGameGoesOnWithEmptyTexts) {
    const std::string dir = testing_support::MakeTempDir("starwake-lang");
    engine::Resources::AddRoot(dir);
    std::vector<std::string> errors;
    engine::Log::SetListener([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
    LanguageSet set;
    // An old text is put in first, so the empty answer below shows that a failed import clears
    // what was there and does not merely add nothing.
    set.data.words.push_back(Words{"Yes", 47, {{LanguageCode::English, "stale"}}, {}, {}});
    const std::string error = LanguageSetImport::Import(set);
    EXPECT_NE(error.find("Lang/LanguageSetDataBinary"), std::string::npos) << error;
    ASSERT_EQ(errors.size(), 1u);
    // The logged line must contain the returned message, but may say more around it.
    EXPECT_NE(errors[0].find(error), std::string::npos);
    EXPECT_EQ(LanguageSet::GetText(EnumWords::Yes), "");
    // With no table read, no language is offered, so asking for Spanish answers English.
    EXPECT_EQ(LanguageSet::SetLanguage(LanguageCode::Spanish), LanguageCode::English);
    EXPECT_FALSE(LanguageSetImport::CheckResource().empty());
    fs::remove_all(dir);
}

TEST(LanguageSetImportTest, TheShippedTableSpeaksEveryKeyInTheFourLanguages) {
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    // Compared as joined text, so a failure prints every fault of the shipped table at once.
    EXPECT_EQ(Joined(LanguageSetImport::CheckResource()), "");
    // The static calls below answer from this object's data, so it has to stay alive while they
    // are used.
    LanguageSet set;
    ASSERT_EQ(LanguageSetImport::Import(set), "");
    for (LanguageCode language : LanguageSet::languagesConversor) {
        LanguageSet::SetLanguage(language);
        // If the language were refused, the loop below would test the texts of another one and
        // could pass wrongly, so the test stops here.
        ASSERT_EQ(LanguageSet::GetLanguage(), language);
        for (const EnumWordsEntry& key : AllEnumWords())
            EXPECT_FALSE(LanguageSet::GetText(key.word).empty()) << key.name << " in " << LanguageCodeName(language);
    }
    // The keys panels fill: the placeholder survives translation.
    LanguageSet::SetLanguage(LanguageCode::French);
    EXPECT_NE(LanguageSet::GetText(EnumWords::Day).find("#value0"), std::string::npos);
    EXPECT_NE(LanguageSet::GetText(EnumWords::RestartPrompt).find("#value0"), std::string::npos);
}

TEST(LanguageSetImportTest, EveryShippedTextIsMadeOfCharactersTheWindowDraws) {
    // The window's text atlas bakes printable ASCII, Latin-1 and basic Cyrillic; a letter past them
    // ("œ", curly quotes) would show as a gap. A line break starts a new line.
    auto drawable = [](uint32_t c) { return c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) || (c >= 0x400 && c < 0x460); };
    LanguageData data;
    ASSERT_EQ(LanguageSetImport::Import(data, ShippedTable(), "shipped"), "");
    for (const Words& words : data.words)
        for (const auto& [language, text] : words.texts)
            for (size_t i = 0; i < text.size();) {
                // At gives the character that starts at byte i and its length in bytes. "é" takes
                // two bytes and is U+00E9, which lies in the Latin-1 range.
                const engine::utf8::Character c = engine::utf8::At(text, i);
                // A length of 0 marks bytes that are not UTF-8. It has to end the test, because i
                // would not move on and the loop would never finish.
                ASSERT_GT(c.length, 0u) << words.name << " in " << LanguageCodeName(language) << " is not UTF-8";
                EXPECT_TRUE(drawable(c.codePoint)) << words.name << " in " << LanguageCodeName(language) << ": U+" << std::hex
                                                   << c.codePoint << " in \"" << text << "\"";
                i += c.length;
            }
}

TEST(LanguageSetImportTest, TheContentCheckNamesEveryFaultOfATable) {
    // Parsed once; each case damages its own copy.
    const Json shipped = Json::parse(ShippedTable());
    // Finds the shipped entry of a key.
    auto entryOf = [](Json& table, EnumWords word) -> Json& {
        // Returns a reference into the table, so assigning to the result changes the table itself.
        // The search goes by index, since one case alters a name, and it throws if the key has no
        // entry.
        for (Json& entry : table["words"])
            if (entry["index"] == static_cast<int>(word)) return entry;
        throw std::runtime_error("no entry");
    };
    // With count left at 0, the listed errors must be all of them; otherwise count is the full
    // number and only the first few are spelled out.
    struct Case {
        const char* what;
        std::function<void(Json&)> damage;
        std::vector<std::string> errors;  // each a part of one error line, in order
        size_t count = 0;                 // all the errors, when more than those listed
    };
    // One fault can bring two errors: an entry that is damaged or has an unknown index translates
    // nothing, so its key is also reported as missing. A fifth language without texts gives one
    // error for each key. Positions 1, 2 and 3 of "textValue" are Spanish, French and Portuguese
    // here.
    const Case cases[] = {
        {"an empty French text", [&](Json& t) { entryOf(t, EnumWords::Yes)["textValue"][2] = ""; },
         {"(\"Yes\", index 47) has no French text"}},
        {"a language without its text",
         [&](Json& t) {
             // Both arrays are shortened together, leaving out 28, Portuguese. Were their lengths
             // different, the entry would be damaged and the error another one.
             Json& e = entryOf(t, EnumWords::Buy);
             e["textKey"] = {10, 34, 14};
             e["textValue"] = {"Buy", "Comprar", "Acheter"};
         },
         {"(\"Buy\", index 213) has no Portuguese text"}},
        {"a key without an entry",
         [&](Json& t) {
             auto& words = t["words"];
             for (size_t i = 0; i < words.size(); ++i)
                 if (words[i]["index"] == static_cast<int>(EnumWords::Zone)) words.erase(i);
         },
         {"no entry translates Zone (index 169)"}},
        {"a lost placeholder", [&](Json& t) { entryOf(t, EnumWords::Day)["textValue"][1] = "Día"; },
         {"the Spanish text carries none where the English one carries #value0"}},
        {"a lost currency symbol", [&](Json& t) { entryOf(t, EnumWords::ATotalGold)["textValue"][3] = "Ganhe #value0 no total"; },
         {"the Portuguese text carries #value0 where the English one carries \"$ \" #value0"}},
        {"a damaged entry", [&](Json& t) { entryOf(t, EnumWords::No)["textKey"] = {10, 10, 14, 28}; },
         {"(\"No\", index 48) language 10 (English) appears twice", "no entry translates No (index 48)"}},
        {"an entry of no key", [&](Json& t) { entryOf(t, EnumWords::Yes)["index"] = 235; },
         {"(\"Yes\", index 235) translates no key", "no entry translates Yes (index 47)"}},
        {"a key translated twice", [&](Json& t) { t["words"].push_back(entryOf(t, EnumWords::OK)); },
         {"translates OK again"}},
        {"a misnamed entry", [&](Json& t) { entryOf(t, EnumWords::OK)["name"] = "Ok"; },
         {"is named \"Ok\" but translates OK"}},
        // A fifth language may be offered, but then every key needs its text.
        {"a fifth language without its texts", [&](Json& t) { t["languagesArray"][15] = true; },
         {"(\"Player\", index 0) has no German text", "(\"Allies\", index 1) has no German text"},
         AllEnumWords().size()},
        {"a fifth language with all its texts",
         [](Json& t) {
             t["languagesArray"][30] = true;
             for (Json& entry : t["words"]) {
                 // The new language goes at the end of both arrays, so the pairs stay matched. Its
                 // text is a copy of the first one and keeps any placeholder in it, so no other
                 // error comes up.
                 entry["textKey"].push_back(30);
                 entry["textValue"].push_back(entry["textValue"][0]);
             }
         },
         {}},
        {"a missing settings language", [&](Json& t) { t["languagesArray"][28] = false; },
         {"does not offer Portuguese, which the settings let the player choose"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json table = shipped;
        c.damage(table);
        const std::vector<std::string> errors = LanguageSetImport::Check(table.dump(), "Lang/Table.json");
        // The exact number is needed, so an unexpected extra error fails the case. Stopping here
        // also keeps the loop below from reading past the end.
        ASSERT_EQ(errors.size(), c.count ? c.count : c.errors.size()) << Joined(errors);
        for (size_t i = 0; i < c.errors.size(); ++i) {
            EXPECT_TRUE(errors[i].starts_with("Lang/Table.json")) << errors[i];
            EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
        }
    }
}
