#include "common/NumberFormatter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>

using game::NumberFormatter;
using Style = NumberFormatter::Style;

namespace {

class NumberFormatterTest : public ::testing::Test {
protected:
    static std::string In(Style style, double number) {
        NumberFormatter::style = style;
        return NumberFormatter::Format(number);
    }
};

struct FormatCase {
    double number;
    const char* simplified;
    const char* scientific;
    const char* engineering;
};

const FormatCase FormatCases[] = {
    // Below 1000: truncated to an integer in every notation.
    {0, "0", "0", "0"},
    {0.7, "0", "0", "0"},
    {999.9, "999", "999", "999"},
    {999.99, "999", "999", "999"},
    {-0.7, "0", "0", "0"},
    {-1500.7, "-1500", "-1500", "-1500"},
    {-1e12, "-2147483648", "-2147483648", "-2147483648"},  // saturates
    {-std::numeric_limits<double>::infinity(), "-2147483648", "-2147483648", "-2147483648"},
    // The first step up, and the half-toward-zero rounding.
    {1000, "1.00A", "1.00e3", "1.00e3"},
    {12345, "12.34A", "1.23e4", "12.34e3"},   // 12.345 is stored just below the half
    {1375, "1.37A", "1.37e3", "1.37e3"},      // exact half: toward zero, not to even or away
    {1125, "1.12A", "1.12e3", "1.12e3"},      // exact half whose even neighbour is below
    {1126, "1.13A", "1.13e3", "1.13e3"},
    {123456789, "123.46B", "1.23e8", "123.46e6"},
    {2.5e6, "2.50B", "2.50e6", "2.50e6"},
    {1e6, "1.00B", "1.00e6", "1.00e6"},
    // A mantissa rounding up to 1000 moves one step up; Scientific is not brought back below ten.
    {999999, "1.00B", "10.00e5", "1.00e6"},
    {999.996e6, "1.00C", "10.00e8", "1.00e9"},
    {999.994e6, "999.99B", "10.00e8", "999.99e6"},
    // Suffix boundaries between the letter groups.
    {1e78, "1.00Z", "1.00e78", "1.00e78"},
    {1e81, "1.00AA", "1.00e81", "1.00e81"},
    {1e159, "1.00AAA", "1.00e159", "1.00e159"},
    {1e222, "1.00VVV", "1.00e222", "1.00e222"},
    {1e225, "1.00XXX", "1.00e225", "1.00e225"},  // no tripled W
    {1e234, "1.00AAAA", "1.00e234", "1.00e234"},
    {1e300, "1.00XXXX", "1.00e300", "1.00e300"},  // no quadrupled W
    {1.5e306, "1.50ZZZZ", "1.50e306", "1.50e306"},
    {DBL_MAX, "179.77ZZZZ", "1.80e308", "179.77e306"},
};

TEST_F(NumberFormatterTest, FormatsTheExamplesInEveryNotation) {
    for (const FormatCase& c : FormatCases) {
        SCOPED_TRACE(testing::Message() << "number " << c.number);
        EXPECT_EQ(In(Style::Simplified, c.number), c.simplified);
        EXPECT_EQ(In(Style::Scientific, c.number), c.scientific);
        EXPECT_EQ(In(Style::Engineering, c.number), c.engineering);
    }
}

// Over the whole range: the notation's shape holds for every power of ten and a few leading digits.
TEST_F(NumberFormatterTest, MantissaAndExponentStayInRangeAcrossMagnitudes) {
    const double leads[] = {1.0, 1.999, 4.2, 9.99, 9.999};
    for (int exponent = 3; exponent <= 307; ++exponent) {
        for (double lead : leads) {
            double number = lead * std::pow(10.0, exponent);
            if (!std::isfinite(number)) continue;
            SCOPED_TRACE(testing::Message() << "number " << number);

            for (Style style : {Style::Scientific, Style::Engineering}) {
                std::string text = In(style, number);
                size_t e = text.find('e');
                ASSERT_NE(e, std::string::npos) << text;
                double mantissa = std::strtod(text.substr(0, e).c_str(), nullptr);
                int power = std::atoi(text.c_str() + e + 1);
                EXPECT_NEAR(mantissa * std::pow(10.0, power) / number, 1.0, 0.006) << text;
                if (style == Style::Engineering) {
                    EXPECT_EQ(power % 3, 0) << text;
                    EXPECT_GE(mantissa, 1.0) << text;
                    EXPECT_LT(mantissa, 1000.0) << text;
                } else {
                    EXPECT_GE(mantissa, 1.0) << text;
                    EXPECT_LE(mantissa, 10.0) << text;
                }
                EXPECT_EQ(e - text.find('.'), 3u) << "two decimals: " << text;
            }

            // Simplified shows the Engineering mantissa with the suffix of its exponent.
            std::string engineering = In(Style::Engineering, number);
            size_t e = engineering.find('e');
            int power = std::atoi(engineering.c_str() + e + 1);
            EXPECT_EQ(In(Style::Simplified, number), engineering.substr(0, e) + NumberFormatter::Suffix[power / 3]);
        }
    }
}

// The conversion as it was first written, through the general to_chars and pow: the fast one must give
// exactly its text for every amount.
std::string ReferenceFormat(double number, Style style) {
    char buffer[48];
    if (std::isnan(number)) return "NaN";
    if (number < 1000) {
        int32_t whole = number <= static_cast<double>(std::numeric_limits<int32_t>::min())
                            ? std::numeric_limits<int32_t>::min()
                            : static_cast<int32_t>(number);
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), whole);
        return std::string(buffer, end);
    }
    if (std::isinf(number)) return "Infinity";
    int power = static_cast<int>(std::log10(number));
    if (style != Style::Scientific) power = power / 3 * 3;
    double mantissa = std::ceil(number / std::pow(10.0, power) * 100.0 - 0.5) / 100.0;
    if (mantissa >= 1000) {
        mantissa /= 1000;
        power += 3;
    }
    char* end = std::to_chars(buffer, buffer + sizeof(buffer), mantissa, std::chars_format::fixed, 2).ptr;
    size_t suffixIndex = static_cast<size_t>(power / 3);
    if ((style == Style::Simplified || style == Style::ShortScale) && suffixIndex < NumberFormatter::Suffix.size())
        return std::string(buffer, end) +
               (style == Style::ShortScale ? NumberFormatter::ShortSuffix : NumberFormatter::Suffix)[suffixIndex];
    *end++ = 'e';
    end = std::to_chars(end, buffer + sizeof(buffer), power).ptr;
    return std::string(buffer, end);
}

// Every power of ten with mantissas that sit on the rounding edges (exact hundredths, halves, the step
// up to 1000, the doubles either side of each), a spread of random amounts, and the powers of ten with
// their neighbours, where log10 decides the exponent.
TEST_F(NumberFormatterTest, MatchesTheGeneralConversionOverEveryMagnitude) {
    const double leads[] = {1.0,   1.005, 1.004999, 1.23,  1.235,  1.2349999, 2.5,    3.14159, 5.555,   9.995,
                            9.994, 9.999, 9.9949,   10.0,  12.345, 99.995,    99.999, 100.0,   123.455, 500.005,
                            999.99, 999.994, 999.995, 999.996, 999.9999};
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> lead(1.0, 1000.0);
    size_t compared = 0;
    auto check = [&](double number) {
        if (!std::isfinite(number) || number < 1000) return;
        for (Style style : {Style::Simplified, Style::Scientific, Style::Engineering, Style::ShortScale}) {
            ASSERT_EQ(In(style, number), ReferenceFormat(number, style))
                << "number " << testing::PrintToString(number) << " style " << static_cast<int>(style);
            ++compared;
        }
    };
    for (int exponent = 0; exponent <= 308; ++exponent) {
        const double scale = std::pow(10.0, exponent);
        for (double l : leads) {
            const double number = l * scale;
            check(number);
            check(std::nextafter(number, 0.0));
            check(std::nextafter(number, std::numeric_limits<double>::infinity()));
        }
        for (int i = 0; i < 40; ++i) check(lead(random) * scale);
    }
    for (double number : {999.9999999, 1000.0, 999999.0, 1e15 - 0.125, 1e22, 1e23, DBL_MAX}) {
        check(number);
        check(std::nextafter(number, 0.0));
    }
    EXPECT_GT(compared, 70000u);  // the loops above really ran over the range
}

TEST_F(NumberFormatterTest, SuffixTableSkipsTheLongWs) {
    const auto& suffix = NumberFormatter::Suffix;
    ASSERT_EQ(suffix.size(), 103u);
    const std::pair<size_t, const char*> expected[] = {
        {0, ""},      {1, "A"},     {23, "W"},     {26, "Z"},     {27, "AA"},    {49, "WW"},
        {52, "ZZ"},   {53, "AAA"},  {74, "VVV"},   {75, "XXX"},   {77, "ZZZ"},   {78, "AAAA"},
        {99, "VVVV"}, {100, "XXXX"}, {101, "YYYY"}, {102, "ZZZZ"},
    };
    for (auto [index, text] : expected) EXPECT_EQ(suffix[index], text) << "index " << index;

    std::set<std::string> distinct(suffix.begin(), suffix.end());
    EXPECT_EQ(distinct.size(), suffix.size());
    EXPECT_FALSE(distinct.contains("WWW"));
    EXPECT_FALSE(distinct.contains("WWWW"));
    for (size_t i = 1; i < suffix.size(); ++i) {
        // Each group is one letter repeated, and groups only get longer.
        EXPECT_EQ(suffix[i].find_first_not_of(suffix[i][0]), std::string::npos) << suffix[i];
        EXPECT_GE(suffix[i].size(), suffix[i - 1].size());
    }
}

// The short scale: K, M, B, T, then the letters of the other table without those four, which end
// on the same "ZZZZ" and agree with it from the doubled letters on.
TEST_F(NumberFormatterTest, ShortScaleNamesTheFirstFourPowersThenTheLetters) {
    const std::pair<double, const char*> cases[] = {
        {999.99, "999"},
        {1000, "1.00K"},
        {1375, "1.37K"},          // the same half-toward-zero rounding
        {999994, "999.99K"},
        {999999, "1.00M"},        // rounding up to 1000 moves to the next name
        {4.2e9, "4.20B"},
        {1e12, "1.00T"},
        {999.996e12, "1.00A"},    // past T the letters start at A...
        {1e18, "1.00C"},          // ...and skip B, which is already 10^9
        {1e39, "1.00J"},
        {1e42, "1.00L"},          // no second K...
        {1e45, "1.00N"},          // ...nor M
        {1e60, "1.00S"},
        {1e63, "1.00U"},          // nor T
        {1e78, "1.00Z"},
        {1e81, "1.00AA"},
        {1.5e306, "1.50ZZZZ"},
        {DBL_MAX, "179.77ZZZZ"},
        {-1500.7, "-1500"},
    };
    for (auto [number, text] : cases) EXPECT_EQ(In(Style::ShortScale, number), text) << "number " << number;
    EXPECT_EQ(In(Style::ShortScale, std::numeric_limits<double>::infinity()), "Infinity");

    const auto& shortSuffix = NumberFormatter::ShortSuffix;
    std::set<std::string> distinct(shortSuffix.begin(), shortSuffix.end());
    EXPECT_EQ(distinct.size(), shortSuffix.size()) << "a suffix that reads twice";
    for (size_t i = 27; i < shortSuffix.size(); ++i) EXPECT_EQ(shortSuffix[i], NumberFormatter::Suffix[i]) << i;
}

TEST_F(NumberFormatterTest, AGivenNotationIgnoresTheOneInForce) {
    NumberFormatter::style = Style::Scientific;
    EXPECT_EQ(NumberFormatter::Format(4.2e10, Style::ShortScale), "42.00B");
    EXPECT_EQ(NumberFormatter::Format(4.2e10, Style::Simplified), "42.00C");
    EXPECT_EQ(NumberFormatter::Format(4.2e10, Style::Engineering), "42.00e9");
    EXPECT_EQ(NumberFormatter::Format(4.2e10), "4.20e10");
}

TEST_F(NumberFormatterTest, DecimalPointIgnoresTheProcessLocale) {
    // A comma locale may not be installed here; when it is, the text must not change.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    std::string text = In(Style::Simplified, 12345);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "12.34A") << (switched ? "with a comma locale" : "in the C locale");
}

TEST_F(NumberFormatterTest, NonFiniteAmountsGiveAWordInsteadOfGarbage) {
    for (Style style : {Style::Simplified, Style::Scientific, Style::Engineering, Style::ShortScale}) {
        EXPECT_EQ(In(style, std::numeric_limits<double>::quiet_NaN()), "NaN");
        EXPECT_EQ(In(style, std::numeric_limits<double>::infinity()), "Infinity");
    }
}

struct TimeCase {
    int seconds;
    bool hours;
    bool padMinutes;
    const char* text;
};

TEST(NumberFormatterTime, FormatsClockTexts) {
    const TimeCase cases[] = {
        {0, false, false, "00"},
        {5, false, false, "05"},
        {5, false, true, "05"},
        {59, false, false, "59"},
        {60, false, false, "1:00"},
        {65, false, false, "1:05"},
        {65, false, true, "01:05"},
        {600, false, false, "10:00"},
        {3700, false, false, "61:40"},  // minutes are not capped without hours
        {3700, false, true, "61:40"},
        {0, true, false, "00:00:00"},
        {59, true, false, "00:00:59"},
        {3599, true, true, "00:59:59"},
        {3600, true, false, "01:00:00"},
        {3725, true, false, "01:02:05"},
        {360001, true, false, "100:00:01"},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(NumberFormatter::FormatTime(c.seconds, c.hours, c.padMinutes), c.text)
            << c.seconds << " hours=" << c.hours << " padMinutes=" << c.padMinutes;
    }
}

}  // namespace
