#pragma once
// Languages by the number the language table stores for them (the device's system-language numbering),
// so the values never change. Also the desktop's device language: the user's locale mapped to a code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace game {

enum class LanguageCode : int32_t {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};

constexpr int LanguageCodeCount = 43;

// The enumerator's name ("Spanish"); empty for a number outside the enumeration.
std::string_view LanguageCodeName(LanguageCode language);
// The short tag the console and the locale use ("es"; "zh-Hans", "zh-Hant" for the two written forms of
// Chinese, "unknown" for Unknown); empty for a number outside the enumeration.
std::string_view LanguageCodeTag(LanguageCode language);
// The language of a tag as LanguageCodeTag gives it; none for anything else.
std::optional<LanguageCode> LanguageCodeFromTag(std::string_view tag);

// The device language on the desktop: the locale the user asked messages in.
class DeviceLanguage {
public:
    using Getenv = std::function<const char*(const char*)>;

    // The language of one locale name ("es_ES.UTF-8", "fr_CA", "pt-BR", "de"): its language part, with the
    // region only where it picks a written form (Chinese). Unknown for a language the numbering lacks;
    // none for an empty name or the "C"/"POSIX" locale, which name no language.
    static std::optional<LanguageCode> FromLocale(std::string_view locale);
    // The first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG that names a language, as
    // FromLocale reads it; English when none does (the "C" locale speaks English).
    static LanguageCode Current(const Getenv& getenv);
    static LanguageCode Current();
};

}  // namespace game
