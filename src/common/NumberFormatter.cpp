#include "common/NumberFormatter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace game {

namespace {

std::array<std::string, NumberFormatter::SuffixCount> BuildSuffix() {
    std::array<std::string, NumberFormatter::SuffixCount> table;
    size_t index = 1;
    for (int repeat = 1; repeat <= 4; ++repeat) {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            // The tripled and quadrupled W are left out, which keeps the table at 103 entries and ends it
            // at 10^306, the last power of one thousand below the largest double.
            if (letter == 'W' && repeat >= 3) continue;
            table[index++] = std::string(static_cast<size_t>(repeat), letter);
        }
    }
    return table;
}

std::array<std::string, NumberFormatter::SuffixCount> BuildShortSuffix(const std::array<std::string, NumberFormatter::SuffixCount>& letters) {
    std::array<std::string, NumberFormatter::SuffixCount> table;
    const char* named[] = {"K", "M", "B", "T"};
    size_t index = 1;
    for (const char* n : named) table[index++] = n;
    for (size_t i = 1; i < letters.size() && index < table.size(); ++i) {
        const std::string& s = letters[i];
        if (s == "K" || s == "M" || s == "B" || s == "T") continue;
        table[index++] = s;
    }
    return table;
}

// Appends the value in decimal with at least minDigits digits, a minus sign in front of the padding.
void AppendPadded(std::string& out, int value, int minDigits) {
    char digits[16];
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), magnitude);
    int length = static_cast<int>(end - digits);
    if (value < 0) out.push_back('-');
    for (int i = length; i < minDigits; ++i) out.push_back('0');
    out.append(digits, end);
}

// 10^0 .. 10^308 as std::pow gives them (the very same doubles, only looked up instead of computed).
std::array<double, 309> BuildPowersOfTen() {
    std::array<double, 309> table;
    for (size_t i = 0; i < table.size(); ++i) table[i] = std::pow(10.0, static_cast<double>(i));
    return table;
}

const std::array<double, 309> PowersOfTen = BuildPowersOfTen();

// Writes hundredths / 100 with two decimals. The double nearest to a whole number of hundredths lies
// far closer to it than to the next, so this is the text to_chars gives for that double with precision
// 2, without its general (and much slower) conversion.
char* WriteHundredths(char* out, uint32_t hundredths) {
    char digits[12];
    char* start = digits + sizeof(digits);
    uint32_t rest = hundredths;
    for (int i = 0; i < 2; ++i) {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    *--start = '.';
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    const size_t length = static_cast<size_t>(digits + sizeof(digits) - start);
    std::memcpy(out, start, length);
    return out + length;
}

}  // namespace

const std::array<std::string, NumberFormatter::SuffixCount> NumberFormatter::Suffix = BuildSuffix();
const std::array<std::string, NumberFormatter::SuffixCount> NumberFormatter::ShortSuffix = BuildShortSuffix(NumberFormatter::Suffix);

std::string NumberFormatter::Format(double number) { return Format(number, style); }

std::string NumberFormatter::Format(double number, Style inStyle) {
    char buffer[48];
    if (std::isnan(number)) return "NaN";
    if (number < 1000) {
        // Truncation toward zero, saturating at the 32-bit range (large negative amounts).
        int32_t whole = number <= static_cast<double>(std::numeric_limits<int32_t>::min())
                            ? std::numeric_limits<int32_t>::min()
                            : static_cast<int32_t>(number);
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), whole);
        return std::string(buffer, end);
    }
    if (std::isinf(number)) return "Infinity";

    int power = static_cast<int>(std::log10(number));
    if (inStyle != Style::Scientific) power = power / 3 * 3;

    // Two decimals, an exact half going toward zero (the value is positive here).
    const double hundredths = std::ceil(number / PowersOfTen[static_cast<size_t>(power)] * 100.0 - 0.5);
    double mantissa = hundredths / 100.0;
    char* end;
    if (mantissa < 1000 && hundredths >= 0 && hundredths < 1e9) {
        end = WriteHundredths(buffer, static_cast<uint32_t>(hundredths));
    } else {
        // Rounded up to 1000: one step up, and the quotient is no longer a whole number of hundredths.
        // to_chars ignores the C locale, so the point stays '.'.
        if (mantissa >= 1000) {
            mantissa /= 1000;
            power += 3;
        }
        end = std::to_chars(buffer, buffer + sizeof(buffer), mantissa, std::chars_format::fixed, 2).ptr;
    }
    size_t suffixIndex = static_cast<size_t>(power / 3);
    if ((inStyle == Style::Simplified || inStyle == Style::ShortScale) && suffixIndex < Suffix.size()) {
        const std::string& suffix = inStyle == Style::ShortScale ? ShortSuffix[suffixIndex] : Suffix[suffixIndex];
        std::string text;
        text.reserve(static_cast<size_t>(end - buffer) + suffix.size());
        text.append(buffer, end);
        text.append(suffix);
        return text;
    }
    *end++ = 'e';
    end = std::to_chars(end, buffer + sizeof(buffer), power).ptr;
    return std::string(buffer, end);
}

std::string NumberFormatter::FormatTime(int seconds, bool hours, bool padMinutes) {
    std::string text;
    if (hours) {
        AppendPadded(text, seconds / 3600, 2);
        text.push_back(':');
        if (seconds >= 3600) seconds %= 3600;
    }
    if (seconds > 59 || hours) {
        AppendPadded(text, seconds / 60, hours || padMinutes ? 2 : 1);
        text.push_back(':');
        AppendPadded(text, seconds % 60, 2);
    } else {
        AppendPadded(text, seconds, 2);
    }
    return text;
}

}  // namespace game
