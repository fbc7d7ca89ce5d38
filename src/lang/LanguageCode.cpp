/*
 * Maps LanguageCode values to names and tags, and works out the device's language from locale
 * settings in the environment. The enum value doubles as the index into one table, which the
 * lookups in both directions share. FromLocale cuts a locale down to its language, decides Chinese
 * by region, then tries the aliases before the table; Current feeds it the environment variables
 * in order of precedence.
 */
#include "lang/LanguageCode.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

namespace game {

namespace {

struct LanguageInfo {
    std::string_view name;
    std::string_view tag;
};

// Row order must match the numeric values of LanguageCode, since the enum is cast to an index. Too
// many rows fail to compile, but too few would leave empty entries at the end.
constexpr std::array<LanguageInfo, LanguageCodeCount> Languages = {{
    {"Afrikaans", "af"},      {"Arabic", "ar"},      {"Basque", "eu"},     {"Belarusian", "be"},
    {"Bulgarian", "bg"},      {"Catalan", "ca"},     {"Chinese", "zh"},    {"Czech", "cs"},
    {"Danish", "da"},         {"Dutch", "nl"},       {"English", "en"},    {"Estonian", "et"},
    {"Faroese", "fo"},        {"Finnish", "fi"},     {"French", "fr"},     {"German", "de"},
    {"Greek", "el"},          {"Hebrew", "he"},      {"Hungarian", "hu"},  {"Icelandic", "is"},
    {"Indonesian", "id"},     {"Italian", "it"},     {"Japanese", "ja"},   {"Korean", "ko"},
    {"Latvian", "lv"},        {"Lithuanian", "lt"},  {"Norwegian", "no"},  {"Polish", "pl"},
    {"Portuguese", "pt"},     {"Romanian", "ro"},    {"Russian", "ru"},    {"SerboCroatian", "sh"},
    {"Slovak", "sk"},         {"Slovenian", "sl"},   {"Spanish", "es"},    {"Swedish", "sv"},
    {"Thai", "th"},           {"Turkish", "tr"},     {"Ukrainian", "uk"},  {"Vietnamese", "vi"},
    {"ChineseSimplified", "zh-Hans"}, {"ChineseTraditional", "zh-Hant"}, {"Unknown", "unknown"},
}};

// Language codes of locales that differ from the tag above or share its language.
struct Alias {
    std::string_view code;
    LanguageCode language;
};
// Compared with a lower-cased language, so codes here must be in lower case.
constexpr std::array<Alias, 9> Aliases = {{
    {"iw", LanguageCode::Hebrew},          // the older code, still found in locales
    {"in", LanguageCode::Indonesian},
    {"nb", LanguageCode::Norwegian},
    {"nn", LanguageCode::Norwegian},
    {"sr", LanguageCode::SerboCroatian},
    {"hr", LanguageCode::SerboCroatian},
    {"bs", LanguageCode::SerboCroatian},
    {"fil", LanguageCode::Unknown},
    {"tl", LanguageCode::Unknown},
}};

// Guards the table lookups against numbers outside the enum, negative ones included.
bool Valid(LanguageCode language) {
    const auto n = static_cast<int32_t>(language);
    return n >= 0 && n < LanguageCodeCount;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which non-ASCII bytes can have as plain char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::string_view LanguageCodeName(LanguageCode language) {
    return Valid(language) ? Languages[static_cast<size_t>(language)].name : std::string_view();
}

std::string_view LanguageCodeTag(LanguageCode language) {
    return Valid(language) ? Languages[static_cast<size_t>(language)].tag : std::string_view();
}

// An exact, case-sensitive match, unlike FromLocale: zh-Hans is found, zh-hans is not.
std::optional<LanguageCode> LanguageCodeFromTag(std::string_view tag) {
    for (size_t i = 0; i < Languages.size(); ++i)
        if (Languages[i].tag == tag) return static_cast<LanguageCode>(i);
    return std::nullopt;
}

std::optional<LanguageCode> DeviceLanguage::FromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; a '-' also separates the region in a tag.
    const size_t end = locale.find_first_of("_-.@");
    // Without a separator end is npos, and substr then takes the whole string.
    const std::string language = Lower(locale.substr(0, end));
    // An empty result means that no language was named, so Current goes on to the next variable. A
    // language missing from the tables gives Unknown instead, which ends that search.
    if (language.empty() || language == "c" || language == "posix") return std::nullopt;
    if (language == "zh") {
        std::string region;
        // Only '_' and '-' introduce a region. For zh_TW.UTF-8 it becomes tw and gives
        // ChineseTraditional, while zh.UTF-8 leaves it empty and gives plain Chinese.
        if (end != std::string_view::npos && (locale[end] == '_' || locale[end] == '-')) {
            const std::string_view rest = locale.substr(end + 1);
            region = Lower(rest.substr(0, rest.find_first_of(".@")));
        }
        if (region == "tw" || region == "hk" || region == "mo" || region == "hant") return LanguageCode::ChineseTraditional;
        if (region == "cn" || region == "sg" || region == "hans") return LanguageCode::ChineseSimplified;
        return LanguageCode::Chinese;
    }
    for (const Alias& alias : Aliases)
        if (alias.code == language) return alias.language;
    // The region no longer matters here: pt_BR and pt_PT both match pt. Tags containing a hyphen
    // cannot match, as language was cut at the first one.
    for (size_t i = 0; i < Languages.size(); ++i)
        if (Languages[i].tag == language && i != static_cast<size_t>(LanguageCode::Unknown))
            return static_cast<LanguageCode>(i);
    return LanguageCode::Unknown;
}

LanguageCode DeviceLanguage::Current(const Getenv& getenv) {
    auto value = [&](const char* name) -> std::string_view {
        const char* v = getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    // All four are read before the first is used, so the strings getenv returns have to stay valid
    // until the loop ends.
    std::string_view candidates[] = {value("LANGUAGE"), value("LC_ALL"), value("LC_MESSAGES"), value("LANG")};
    // LANGUAGE can hold a list separated by colons, of which only the first entry counts: de_AT:en
    // becomes de_AT.
    candidates[0] = candidates[0].substr(0, candidates[0].find(':'));
    // An unset variable is an empty view and is passed over, so LANG=fr_FR.UTF-8 alone still gives
    // French.
    for (std::string_view locale : candidates)
        if (auto language = FromLocale(locale)) return *language;
    return LanguageCode::English;
}

LanguageCode DeviceLanguage::Current() {
    return Current([](const char* name) { return std::getenv(name); });
}

}  // namespace game
