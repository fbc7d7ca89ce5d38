#pragma once
// Turns the game's large amounts (gold, damage, costs, all doubles) into short texts in the notation the
// player chose, and second counts into clock texts for the timers. Every amount and countdown on screen
// goes through here, several times per frame, so the suffix table is built once and a call makes one
// short string (small enough to need no heap allocation).
#include <array>
#include <cstdint>
#include <string>

namespace game {

class NumberFormatter {
public:
    // Stored as an integer under the "Notation" setting.
    enum class Style : int32_t { Simplified = 0, Scientific = 1, Engineering = 2, ShortScale = 3 };
    static constexpr int32_t StyleCount = 4;

    static constexpr size_t SuffixCount = 103;

    // The notation in force; set at start-up from the settings and by the notation window.
    static inline Style style = Style::Simplified;

    // Suffix per power of one thousand (index = exponent / 3): "", "A".."Z", "AA".."ZZ", then the tripled
    // and quadrupled letters without W, so the last entry, "ZZZZ", stands for 10^306.
    static const std::array<std::string, SuffixCount> Suffix;
    // The short scale's suffixes: "K", "M", "B", "T" for 10^3 to 10^12, then the letters of Suffix in
    // their order without those four (which would read twice), so it too ends at "ZZZZ" for 10^306.
    static const std::array<std::string, SuffixCount> ShortSuffix;

    // Below 1000 (negatives included): the value truncated to a 32-bit integer, saturating. Otherwise a
    // two-decimal mantissa (an exact half rounds toward zero) with a suffix (Simplified) or "e" and the
    // exponent (Scientific; Engineering uses multiples of three). The decimal point is always '.'.
    // NaN gives "NaN" and positive infinity "Infinity".
    // ShortScale is Simplified with the ShortSuffix letters.
    static std::string Format(double number);
    // The same in a given notation, whatever is in force (the notation window's examples).
    static std::string Format(double number, Style inStyle);

    // "05", "1:05", "01:05" or "01:02:05": hours first when asked for (then minutes wrap at 60), minutes
    // when there are any, padded to two digits with hours or padMinutes.
    static std::string FormatTime(int seconds, bool hours, bool padMinutes);
};

}  // namespace game
