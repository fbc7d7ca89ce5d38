/*
 * Turns the table's JSON text into LanguageData, writes it back, and checks it in full. Import and
 * Check share Parse, ReadLanguages and ReadEntry, which return an empty string on success and
 * otherwise the tail of a sentence, to which the caller adds the source and, for an entry, its
 * position. They differ in what follows a problem: Import stops at the first one and keeps the
 * entries already read, while Check collects the problems and goes on as long as the text parses.
 */
#include "lang/LanguageSetImport.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "lang/EnumWords.h"
#include "lang/LanguageSet.h"

namespace game {

namespace {

using Json = nlohmann::json;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Also describes entries that ReadEntry refuses, so each field is tested before it is used.
// Positions count from 0: the third entry, named Play with index 7, gives entry 2 ("Play", index
// 7), and one with neither field gives just entry 2.
std::string EntryName(size_t position, const Json& entry) {
    std::string name = "entry " + std::to_string(position);
    if (entry.is_object()) {
        auto n = entry.find("name");
        auto i = entry.find("index");
        std::string detail;
        if (n != entry.end() && n->is_string()) detail = Quoted(n->get<std::string>());
        if (i != entry.end() && i->is_number_integer())
            detail += (detail.empty() ? "" : ", ") + std::string("index ") + std::to_string(i->get<long long>());
        if (!detail.empty()) name += " (" + detail + ")";
    }
    return name;
}

// One stored entry into words, its texts built; the damage in words otherwise.
std::string ReadEntry(const Json& entry, Words& words) {
    if (!entry.is_object()) return "is not an object";
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string()) return "has no \"name\" text";
    auto index = entry.find("index");
    if (index == entry.end() || !index->is_number_integer()) return "has no whole-number \"index\"";
    auto keys = entry.find("textKey");
    auto values = entry.find("textValue");
    if (keys == entry.end() || !keys->is_array()) return "has no \"textKey\" array";
    if (values == entry.end() || !values->is_array()) return "has no \"textValue\" array";
    // Fewer texts than keys would send the loop below past the end of values. Surplus texts are
    // accepted and not read.
    if (values->size() < keys->size())
        return "\"textValue\" holds " + std::to_string(values->size()) + " texts for the " + std::to_string(keys->size()) +
               " languages of \"textKey\"";
    // Taken as 64 bits first, so that a number too large for the field is refused and not wrapped:
    // 4294967297 would otherwise turn into index 1.
    const long long indexValue = index->get<long long>();
    if (indexValue < INT_MIN || indexValue > INT_MAX) return "\"index\" is out of range";
    // Filled step by step from here, so a failure in the loop leaves words with only some of its
    // texts. Both callers drop the entry when a problem comes back.
    words = Words{};
    words.name = name->get<std::string>();
    words.index = static_cast<int32_t>(indexValue);
    for (size_t j = 0; j < keys->size(); ++j) {
        const Json& key = (*keys)[j];
        const Json& value = (*values)[j];
        // The range is tested on the wide value before the narrowing to int and the cast to the
        // enum. 42 (Unknown) passes, 43 is refused.
        if (!key.is_number_integer() || key.get<long long>() < 0 || key.get<long long>() >= LanguageCodeCount)
            return "\"textKey\"[" + std::to_string(j) + "] is no language number (0 to " +
                   std::to_string(LanguageCodeCount - 1) + ")";
        if (!value.is_string()) return "\"textValue\"[" + std::to_string(j) + "] is not a text";
        const auto language = static_cast<LanguageCode>(key.get<int>());
        // emplace leaves an existing text alone and reports false, which is how a repeated
        // language is noticed.
        if (!words.texts.emplace(language, value.get<std::string>()).second)
            return "language " + std::to_string(key.get<int>()) + " (" + std::string(LanguageCodeName(language)) +
                   ") appears twice in \"textKey\"";
    }
    return {};
}

// The table's languages; the damage otherwise.
std::string ReadLanguages(const Json& root, std::map<LanguageCode, bool>& languages) {
    auto array = root.find("languagesArray");
    if (array == root.end() || !array->is_array()) return "has no \"languagesArray\" array";
    languages.clear();
    // The position is the language number: true at position 34 offers Spanish. The length is not
    // checked. A short array leaves the later languages out of the map, which SetLanguage treats
    // like false; a longer one adds numbers past the enumeration.
    for (size_t k = 0; k < array->size(); ++k) {
        if (!(*array)[k].is_boolean()) return "\"languagesArray\"[" + std::to_string(k) + "] is not true or false";
        languages.emplace(static_cast<LanguageCode>(k), (*array)[k].get<bool>());
    }
    return {};
}

// The parsed table, or the reason there is none.
std::string Parse(std::string_view text, Json& root) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested next, and not as a throw.
    root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) return "is not JSON";
    if (!root.is_object()) return "is not a JSON object";
    auto words = root.find("words");
    if (words == root.end() || !words->is_array()) return "has no \"words\" array";
    return {};
}

// The placeholders and currency symbols a text carries, in a form two texts can be compared by.
std::set<std::string> Markers(const std::string& text) {
    // A set, so order and repeats do not count: "#value0 of #value1" and "#value1: #value0"
    // compare equal, as a translation may need another word order. The digits are taken whole, so
    // #value10 is not mistaken for #value1, and a bare #value is a marker of its own.
    std::set<std::string> markers;
    static constexpr std::string_view placeholder = "#value";
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + 1)) {
        size_t end = at + placeholder.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        markers.insert(text.substr(at, end - at));
    }
    // The space belongs to the symbol, so "$5" carries no currency marker. The quotes added here
    // keep that space visible in an error message.
    for (std::string_view symbol : {"$ ", "& ", "* ", "\u00BA "})
        if (text.find(symbol) != std::string::npos) markers.insert("\"" + std::string(symbol) + "\"");
    return markers;
}

// Follows the set's sorted order, so equal sets read alike in the messages.
std::string Join(const std::set<std::string>& markers) {
    if (markers.empty()) return "none";
    std::string joined;
    for (const std::string& m : markers) joined += (joined.empty() ? "" : " ") + m;
    return joined;
}

}  // namespace

// Empties the table before anything can fail, so no text of an earlier table outlives a failed
// import. The resolved file name serves only the messages, with ResourcePath in its place when
// there is none. Neither languageSelected nor the change event is touched: a label that is already
// started shows the new texts at its next refresh.
std::string LanguageSetImport::Import(LanguageSet& languageSet) {
    languageSet.data = LanguageData{};
    const auto file = engine::Resources::ResolveFile(ResourcePath);
    const auto text = engine::Resources::LoadText(ResourcePath);
    std::string error;
    if (!text)
        error = std::string(ResourcePath) + ": the language table is missing or cannot be read; every text stays empty";
    else
        error = Import(languageSet.data, *text, file.value_or(std::string(ResourcePath)));
    if (!error.empty()) engine::Log::Error("Language: " + error);
    return error;
}

std::string LanguageSetImport::Import(LanguageData& data, std::string_view text, std::string_view source) {
    data = LanguageData{};
    const std::string where(source);
    Json root;
    if (std::string problem = Parse(text, root); !problem.empty())
        return where + " " + problem + "; every text stays empty";
    // The languages are read first, so that a table whose entries are damaged still offers them.
    if (std::string problem = ReadLanguages(root, data.languages); !problem.empty()) {
        // ReadLanguages may have stopped midway; without this the languages before the bad value
        // would stay on offer with no texts to show.
        data.languages.clear();
        return where + " " + problem + "; every text stays empty";
    }
    const Json& words = root["words"];
    for (size_t i = 0; i < words.size(); ++i) {
        Words entry;
        if (std::string problem = ReadEntry(words[i], entry); !problem.empty())
            return where + ": " + EntryName(i, words[i]) + " " + problem + "; the table is read only up to the entry before it";
        // Reached only by an entry read in full, so the table holds no half-filled one. If entry 5
        // is damaged, entries 0 to 4 stay.
        data.words.push_back(std::move(entry));
    }
    return {};
}

std::string LanguageSetImport::Serialize(const LanguageData& data) {
    // The ordered form writes fields in the order they are set here; the plain one would sort them
    // by name.
    nlohmann::ordered_json root;
    // Starts with a false for each of the 43 codes, so a language absent from the map is written
    // as not offered. A map with only Spanish on gives 43 flags with position 34 true.
    std::vector<bool> languagesArray(LanguageCodeCount, false);
    for (const auto& [language, offered] : data.languages) {
        const auto k = static_cast<size_t>(language);
        // A table read from a longer array has numbers past the enumeration; the list grows to
        // hold them.
        if (k >= languagesArray.size()) languagesArray.resize(k + 1, false);
        languagesArray[k] = offered;
    }
    root["languagesArray"] = languagesArray;
    root["words"] = nlohmann::ordered_json::array();
    for (const Words& words : data.words) {
        nlohmann::ordered_json entry;
        entry["name"] = words.name;
        entry["index"] = words.index;
        std::vector<int32_t> keys;
        std::vector<std::string> values;
        for (const auto& [language, text] : words.texts) {
            // Both lists grow in the same step: ReadEntry pairs them by position, so they must
            // keep equal length and order.
            keys.push_back(static_cast<int32_t>(language));
            values.push_back(text);
        }
        entry["textKey"] = keys;
        entry["textValue"] = values;
        root["words"].push_back(std::move(entry));
    }
    // Indents by one space a level. The library throws here if a text is not valid UTF-8.
    return root.dump(1);
}

std::vector<std::string> LanguageSetImport::Check(std::string_view text, std::string_view source) {
    std::vector<std::string> errors;
    const std::string where(source);
    Json root;
    // The only problem that ends the check at once, since without a "words" array there are no
    // entries to walk.
    if (std::string problem = Parse(text, root); !problem.empty()) return {where + " " + problem};
    std::map<LanguageCode, bool> languages;
    // After a failure here the languages read before the bad value still count, so a settings
    // language that comes after it is reported below as well.
    if (std::string problem = ReadLanguages(root, languages); !problem.empty()) errors.push_back(where + " " + problem);

    std::vector<LanguageCode> offered;
    for (const auto& [language, on] : languages)
        if (on) offered.push_back(language);
    const auto& settingsOffer = LanguageSet::languagesConversor;
    for (LanguageCode language : settingsOffer)
        if (std::find(offered.begin(), offered.end(), language) == offered.end())
            errors.push_back(where + ": \"languagesArray\" does not offer " + std::string(LanguageCodeName(language)) +
                             ", which the settings let the player choose");

    const Json& words = root["words"];
    std::set<int32_t> seen;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string entryName = where + ": " + EntryName(i, words[i]);
        Words entry;
        if (std::string problem = ReadEntry(words[i], entry); !problem.empty()) {
            errors.push_back(entryName + " " + problem);
            // The index is not added to seen, so the key of a damaged entry is also reported at
            // the end as untranslated, unless another entry covers it.
            continue;
        }
        const std::string_view keyName = EnumWordsName(static_cast<EnumWords>(entry.index));
        if (keyName.empty()) {
            errors.push_back(entryName + " translates no key");
            continue;
        }
        // A repeated entry is reported and still examined below, so its other problems show in the
        // same run.
        if (!seen.insert(entry.index).second) errors.push_back(entryName + " translates " + std::string(keyName) + " again");
        // Lookups go by index alone, so a wrong name changes nothing the player sees and comes to
        // light only here.
        if (entry.name != keyName)
            errors.push_back(entryName + " is named " + Quoted(entry.name) + " but translates " + std::string(keyName));
        const auto english = entry.texts.find(LanguageCode::English);
        // Only offered languages are held to having a text; texts in other languages are not
        // looked at.
        for (LanguageCode language : offered) {
            auto t = entry.texts.find(language);
            if (t == entry.texts.end() || t->second.empty()) {
                errors.push_back(entryName + " has no " + std::string(LanguageCodeName(language)) + " text");
                continue;
            }
            // Without an English text there is nothing to compare with. English "Pay $ #value0"
            // against Spanish "Paga #value0" is reported: the Spanish carries #value0 where the
            // English carries "$ " #value0.
            if (english != entry.texts.end() && language != LanguageCode::English && !english->second.empty() &&
                Markers(t->second) != Markers(english->second))
                errors.push_back(entryName + ": the " + std::string(LanguageCodeName(language)) + " text carries " +
                                 Join(Markers(t->second)) + " where the English one carries " + Join(Markers(english->second)));
        }
    }
    for (const EnumWordsEntry& key : AllEnumWords())
        if (!seen.contains(static_cast<int32_t>(key.word)))
            errors.push_back(where + ": no entry translates " + std::string(key.name) + " (index " +
                             std::to_string(static_cast<int>(key.word)) + ")");
    return errors;
}

// Reads the resource afresh and touches no LanguageSet; the problems are returned, not logged.
std::vector<std::string> LanguageSetImport::CheckResource() {
    const auto text = engine::Resources::LoadText(ResourcePath);
    if (!text) return {std::string(ResourcePath) + ": the language table is missing or cannot be read"};
    return Check(*text, engine::Resources::ResolveFile(ResourcePath).value_or(std::string(ResourcePath)));
}

}  // namespace game
