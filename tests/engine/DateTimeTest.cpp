/*
 * Pins down the DateTime arithmetic, zone conversion, binary form and ISO 8601 text against fixed
 * numbers. A date-time is a count of 100-nanosecond ticks from the start of year 1 plus a kind:
 * unspecified, UTC or local. Converting between kinds, and writing or reading local values,
 * depends on the current time zone, so tests that compare such results hold a ScopedTimeZone while
 * they do it. Range errors surface as out_of_range from constructors and arithmetic, but as an
 * empty result from the ISO parser.
 */
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "ScopedTimeZone.h"

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;

namespace {

// POSIX rules need no zone files; the named zones are used where the machine has them.
constexpr const char* NewYorkRule = "EST5EDT,M3.2.0,M11.1.0";
// POSIX offsets count hours west of Greenwich, so the sign is the reverse of the ISO one: JST-9 is
// nine hours ahead of UTC and EST5 is five behind.
constexpr const char* TokyoRule = "JST-9";

// A name with a slash, such as Asia/Tokyo, needs its zone file. A rule has no slash and counts as
// present, so the rule-based cases run on every machine.
bool ZoneInstalled(const std::string& zone) {
    return zone.find('/') == std::string::npos || std::filesystem::exists("/usr/share/zoneinfo/" + zone);
}

}  // namespace

TEST(DateTime, PartsMatchKnownTicks) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
        int64_t ticks;
    };
    // The second row can be checked by hand: 365 days of 864,000,000,000 ticks, less one second of
    // 10,000,000, gives 315,359,990,000,000.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 0},
        {1, 12, 31, 23, 59, 59, 0, 315'359'990'000'000},
        {1582, 10, 15, 0, 0, 0, 0, 499'163'040'000'000'000},  // proleptic: no calendar switch
        {1600, 3, 1, 0, 0, 0, 0, 504'646'848'000'000'000},
        {1900, 1, 1, 0, 0, 0, 0, 599'266'080'000'000'000},
        {1970, 1, 1, 0, 0, 0, 0, 621'355'968'000'000'000},
        {2000, 2, 29, 12, 34, 56, 789, 630'874'244'967'890'000},
        {2024, 1, 1, 0, 0, 0, 0, 638'396'640'000'000'000},
        {9999, 12, 31, 23, 59, 59, 999, 3'155'378'975'999'990'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const DateTime d = DateTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(d.Ticks(), c.ticks);
        EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
        // Built with another kind than the one above, to show that the parts come from the ticks
        // alone and no zone is applied.
        const DateTime back(c.ticks, DateTimeKind::Utc);
        EXPECT_EQ(back.Year(), c.year);
        EXPECT_EQ(back.Month(), c.month);
        EXPECT_EQ(back.Day(), c.day);
        EXPECT_EQ(back.Hour(), c.hour);
        EXPECT_EQ(back.Minute(), c.minute);
        EXPECT_EQ(back.Second(), c.second);
        EXPECT_EQ(back.Millisecond(), c.millisecond);
    }
    // A millisecond is 10,000 ticks, so 9,999 more after .999 reach the last tick of year 9999.
    EXPECT_EQ(DateTime::FromParts(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9'999, DateTime::MaxTicks);
}

TEST(DateTime, EveryDayOfTheRangeSplitsAndRebuildsAlike) {
    // Walk day by day over whole 400-year cycles at both ends and with a stride through the middle; each
    // day must follow the previous one on the calendar.
    auto check = [](int64_t firstDay, int64_t lastDay, int64_t stride) {
        DateTime previous(firstDay * TimeSpan::TicksPerDay, DateTimeKind::Unspecified);
        for (int64_t day = firstDay; day <= lastDay; day += stride) {
            // Gives each day a different time as well: day 90,000 gets 3,600 seconds, which is
            // 01:00:00. The extra 1234 ticks are less than a millisecond, so the parts cannot
            // carry them and the rebuilt value must be exactly that much smaller.
            const int64_t ticks = day * TimeSpan::TicksPerDay + (day % 86'400) * TimeSpan::TicksPerSecond + 1234;
            const DateTime d(ticks, DateTimeKind::Unspecified);
            const DateTime rebuilt =
                DateTime::FromParts(d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute(), d.Second(), d.Millisecond());
            ASSERT_EQ(rebuilt.Ticks(), ticks - 1234) << "day " << day;
            ASSERT_EQ(d.Date().Ticks(), day * TimeSpan::TicksPerDay);
            // Neighbours can be compared only when no day is skipped, and the first day has none
            // before it.
            if (stride == 1 && day > firstDay) {
                const bool nextInMonth = d.Day() == previous.Day() + 1 && d.Month() == previous.Month();
                // The remainder takes December back to January: 12 % 12 + 1 is 1.
                const bool nextMonth = d.Day() == 1 && (d.Month() == previous.Month() % 12 + 1);
                ASSERT_TRUE(nextInMonth || nextMonth) << "day " << day;
            }
            previous = d;
        }
    };
    // Days are numbered from 0, so the division gives 3,652,058 for 31 December 9999.
    const int64_t lastDay = DateTime::MaxTicks / TimeSpan::TicksPerDay;
    // 146,097 days are 400 Gregorian years, after which the pattern of leap years repeats.
    check(0, 146'097, 1);
    check(lastDay - 146'097, lastDay, 1);
    check(0, lastDay, 97);
}

TEST(DateTime, ImpossibleDatesThrow) {
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
    };
    // Each row breaks one part. 1900 is no leap year because it divides by 100 but not by 400;
    // 2000 divides by both and is accepted below.
    const Case cases[] = {
        {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0},  {0, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},  {2024, 1, 1, 0, 0, 0, 1000},
        {2024, 1, 1, -1, 0, 0, 0}, {2024, 1, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(DateTime::FromParts(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
                     std::out_of_range)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second << "."
            << c.millisecond;
    }
    EXPECT_NO_THROW(DateTime::FromParts(2000, 2, 29));
    EXPECT_NO_THROW(DateTime::FromParts(2024, 2, 29));
}

TEST(DateTime, NetworkTimeStampOf2024) {
    // An SNTP answer of 3913056000 s and a fraction of 2^31 is 3913056000500 ms after 1900.
    const DateTime ntpEpoch = DateTime::FromParts(1900, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    // 3,913,056,000 seconds are 45,290 whole days, which lead from 1 January 1900 to 1 January
    // 2024; the remaining 500 ms must survive the trip through a double.
    const DateTime t = ntpEpoch.AddMilliseconds(3913056000500.0);
    EXPECT_EQ(t.Ticks(), DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500).Ticks());
    EXPECT_EQ(t.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(t.ToIso8601(), "2024-01-01T00:00:00.500Z");
}

TEST(DateTime, ArithmeticAndSpans) {
    const DateTime d = DateTime::FromParts(2024, 2, 28, 23, 0, 0, 0, DateTimeKind::Local);
    // A local value ends with the offset of whatever zone the machine is in, so only the 23
    // characters up to the milliseconds are compared.
    EXPECT_EQ(d.AddHours(1.5).ToIso8601().substr(0, 23), "2024-02-29T00:30:00.000");
    EXPECT_EQ(d.AddDays(1).Day(), 29);
    // 2024 is a leap year, so two days after 28 February is 1 March.
    EXPECT_EQ(d.AddDays(2).Month(), 3);
    // 23:00:00 less a quarter of a second is 22:59:59.750; the borrow has to run through seconds,
    // minutes and hours.
    EXPECT_EQ(d.AddSeconds(-0.25).Millisecond(), 750);
    EXPECT_EQ(d.AddDays(1).Kind(), DateTimeKind::Local);
    EXPECT_EQ((d.AddDays(1) - d).TotalHours(), 24.0);
    EXPECT_EQ((d - d.AddSeconds(90)).TotalSeconds(), -90.0);
    EXPECT_EQ(d.AddMilliseconds(0.00005).Ticks() - d.Ticks(), 1);  // half a tick rounds away from zero
    EXPECT_EQ(d.Date().ToIso8601().substr(0, 23), "2024-02-28T00:00:00.000");

    EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15'000'000);
    EXPECT_EQ(TimeSpan::FromMilliseconds(-2).Ticks(), -20'000);
    EXPECT_EQ(TimeSpan::FromHours(0.5).Ticks(), TimeSpan::TicksPerMinute * 30);
    EXPECT_EQ(TimeSpan::FromDays(2).TotalDays(), 2.0);
    EXPECT_EQ(TimeSpan(5'000).TotalMilliseconds(), 0.5);

    // Leaving the range at either end must throw, not wrap round to a date that looks valid.
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks, DateTimeKind::Utc).AddMilliseconds(1), std::out_of_range);
    // This value fits no 64-bit integer, and casting such a double is undefined in C++, so the
    // range has to be checked before the conversion.
    EXPECT_THROW(TimeSpan::FromDays(1e300), std::out_of_range);
}

TEST(DateTime, LocalConversionFollowsTheZone) {
    struct Case {
        const char* zone;
        DateTime utc;
        const char* local;  // ToIso8601 of the local time
    };
    auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return DateTime::FromParts(y, mo, d, h, mi, s, 0, DateTimeKind::Utc);
    };
    // The instants avoid the repeated hour in autumn. There one local time stands for two UTC
    // instants, and the way back checked below could not be certain to return the first.
    const Case cases[] = {
        {"UTC0", utc(2024, 7, 1, 12, 0, 0), "2024-07-01T12:00:00.000+00:00"},
        {NewYorkRule, utc(2024, 1, 15, 12, 0, 0), "2024-01-15T07:00:00.000-05:00"},
        {NewYorkRule, utc(2024, 7, 1, 12, 0, 0), "2024-07-01T08:00:00.000-04:00"},
        {NewYorkRule, utc(2024, 3, 10, 6, 59, 59), "2024-03-10T01:59:59.000-05:00"},  // just before the jump
        {NewYorkRule, utc(2024, 3, 10, 7, 0, 0), "2024-03-10T03:00:00.000-04:00"},    // just after
        {TokyoRule, utc(2023, 12, 31, 20, 0, 0), "2024-01-01T05:00:00.000+09:00"},
        {"America/New_York", utc(2024, 7, 1, 12, 0, 0), "2024-07-01T08:00:00.000-04:00"},
        {"Asia/Kolkata", utc(2024, 7, 1, 12, 0, 0), "2024-07-01T17:30:00.000+05:30"},
    };
    for (const Case& c : cases) {
        // Without its zone file the C library cannot apply the named zone, and the expected text
        // would be wrong through no fault of the conversion.
        if (!ZoneInstalled(c.zone)) continue;
        SCOPED_TRACE(c.zone);
        // Has to be in force before the first conversion and stay so until the last, since both
        // directions look up the current zone.
        ScopedTimeZone zone(c.zone);
        const DateTime local = c.utc.ToLocalTime();
        EXPECT_EQ(local.Kind(), DateTimeKind::Local);
        EXPECT_EQ(local.ToIso8601(), c.local);
        const DateTime back = local.ToUniversalTime();
        EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
        EXPECT_EQ(back.Ticks(), c.utc.Ticks());
        // Unspecified converts as if it were the other kind.
        EXPECT_EQ(DateTime(c.utc.Ticks(), DateTimeKind::Unspecified).ToLocalTime().Ticks(), local.Ticks());
        // The local ticks are read as local time here and the UTC ticks as UTC above, so an
        // unspecified value takes its meaning from the direction of the call.
        EXPECT_EQ(DateTime(local.Ticks(), DateTimeKind::Unspecified).ToUniversalTime().Ticks(), c.utc.Ticks());
        // Converting to the kind it already has changes nothing.
        EXPECT_EQ(local.ToLocalTime().Ticks(), local.Ticks());
        EXPECT_EQ(c.utc.ToUniversalTime().Ticks(), c.utc.Ticks());
    }
}

TEST(DateTime, BinaryFormKeepsTheKindInTheTopBits) {
    ScopedTimeZone zone(NewYorkRule);
    const int64_t ticks = DateTime::FromParts(2024, 7, 1, 8, 0, 0).Ticks();
    // 08:00 in New York in July is 12:00 UTC. The local binary form must carry these ticks and not
    // the ones on the clock.
    const int64_t utcTicks = DateTime::FromParts(2024, 7, 1, 12, 0, 0).Ticks();
    EXPECT_EQ(DateTime().ToBinary(), 0);
    EXPECT_EQ(DateTime(ticks, DateTimeKind::Unspecified).ToBinary(), ticks);
    // The largest tick count lies below 2^62, which leaves the top two bits free for the kind.
    EXPECT_EQ(DateTime(ticks, DateTimeKind::Utc).ToBinary(), ticks | (int64_t(1) << 62));
    const int64_t local = DateTime(ticks, DateTimeKind::Local).ToBinary();
    EXPECT_LT(local, 0);  // local date-times are negative numbers
    // Compared as unsigned, because bit 63 is the sign bit of the signed type.
    EXPECT_EQ(uint64_t(local), uint64_t(utcTicks) | (uint64_t(1) << 63));
}

TEST(DateTime, BinaryRoundTripsForEveryKindAndZone) {
    const char* zones[] = {"UTC0", NewYorkRule, TokyoRule, "America/New_York", "Asia/Tokyo"};
    // Only the ticks of these are used; the loop below gives them each kind in turn. The extremes
    // matter for the local kind, which is stored as UTC: 03:00 on the first day is 18:00 of the
    // day before in Tokyo, and the last tick falls after year 9999 in New York. Both must still
    // come back unchanged.
    const DateTime samples[] = {
        DateTime(),                                           // the zero date
        DateTime::FromParts(1, 1, 1, 3, 0, 0),                // local early enough to be before year 1 in UTC (Tokyo)
        DateTime::FromParts(2024, 3, 10, 1, 59, 59, 999),     // New York, before the spring jump
        DateTime::FromParts(2024, 3, 10, 3, 0, 0),            // after it
        DateTime::FromParts(2024, 11, 3, 1, 30, 0),           // the repeated hour in autumn
        DateTime::FromParts(2024, 11, 3, 2, 0, 0),
        DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500).Add(TimeSpan(1234)),  // sub-millisecond ticks survive
        DateTime(DateTime::MaxTicks, DateTimeKind::Unspecified),
    };
    for (const char* name : zones) {
        if (!ZoneInstalled(name)) continue;
        ScopedTimeZone zone(name);
        for (const DateTime& sample : samples) {
            for (DateTimeKind kind : {DateTimeKind::Unspecified, DateTimeKind::Utc, DateTimeKind::Local}) {
                // Built while the zone is in force, since a local value is turned into UTC on
                // writing and back on reading.
                const DateTime d(sample.Ticks(), kind);
                const DateTime back = DateTime::FromBinary(d.ToBinary());
                EXPECT_EQ(back.Ticks(), d.Ticks()) << name << " " << d.ToIso8601();
                EXPECT_EQ(back.Kind(), kind) << name << " " << d.ToIso8601();
            }
        }
    }
}

TEST(DateTime, LocalBinaryIsReadInTheCurrentZone) {
    // Saved in New York, read in Tokyo: the same instant, shown on Tokyo's clock.
    int64_t saved;
    {
        // The block ends New York's rule before Tokyo's begins, so the value is written under one
        // zone and read under the other.
        ScopedTimeZone zone(NewYorkRule);
        saved = DateTime::FromParts(2024, 7, 1, 8, 0, 0, 0, DateTimeKind::Local).ToBinary();
    }
    ScopedTimeZone zone(TokyoRule);
    const DateTime read = DateTime::FromBinary(saved);
    EXPECT_EQ(read.Kind(), DateTimeKind::Local);
    EXPECT_EQ(read.ToIso8601(), "2024-07-01T21:00:00.000+09:00");
}

TEST(DateTime, BinaryBeyondTheRangeThrows) {
    // One tick too many still fits below bit 62, so it is the tick count that is refused here and
    // not the kind. The second line repeats this with the UTC bit set.
    EXPECT_THROW(DateTime::FromBinary(DateTime::MaxTicks + 1), std::out_of_range);
    EXPECT_THROW(DateTime::FromBinary((DateTime::MaxTicks + 1) | (int64_t(1) << 62)), std::out_of_range);
}

TEST(DateTime, Iso8601TextRoundTrips) {
    ScopedTimeZone zone(NewYorkRule);
    const DateTime utc = DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc);
    EXPECT_EQ(utc.ToIso8601(), "2024-01-01T00:00:00.500Z");
    EXPECT_EQ(DateTime(utc.Ticks(), DateTimeKind::Unspecified).ToIso8601(), "2024-01-01T00:00:00.500");
    const DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.ToIso8601(), "2023-12-31T19:00:00.500-05:00");

    // The local text ends in -05:00, which is New York's own offset on that date, so parsing gives
    // back the same clock time.
    for (const DateTime& d : {utc, local}) {
        const auto parsed = DateTime::ParseIso8601(d.ToIso8601());
        ASSERT_TRUE(parsed) << d.ToIso8601();
        EXPECT_EQ(parsed->Ticks(), d.Ticks());
        EXPECT_EQ(parsed->Kind(), d.Kind());
    }

    // Text without a zone is local time as written; another zone's offset is converted to ours.
    const auto plain = DateTime::ParseIso8601("2024-06-30T23:15:42.25");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Kind(), DateTimeKind::Local);
    // The digits after the point are a fraction, so .25 means 250 milliseconds and not 25.
    EXPECT_EQ(plain->Ticks(), DateTime::FromParts(2024, 6, 30, 23, 15, 42, 250).Ticks());
    const auto paris = DateTime::ParseIso8601("2024-07-01T14:00:00+02:00");
    ASSERT_TRUE(paris);
    EXPECT_EQ(paris->Kind(), DateTimeKind::Local);
    // 14:00 at +02:00 is 12:00 UTC, which is 08:00 on New York's summer clock.
    EXPECT_EQ(paris->ToIso8601(), "2024-07-01T08:00:00.000-04:00");
    const auto fine = DateTime::ParseIso8601("2024-01-01T00:00:00.1234567Z");
    ASSERT_TRUE(fine);
    // Seven digits are the full resolution, one tick each; the eighth is refused in the next test.
    EXPECT_EQ(fine->Ticks() - DateTime::FromParts(2024, 1, 1).Ticks(), 1'234'567);
}

TEST(DateTime, Iso8601RejectsBadText) {
    // Covers a missing time, wrong separators, short fields, impossible dates and times, a
    // fraction with no digits or with eight, text left over at the end, and malformed offsets. The
    // last one has every separator in place but letters for digits.
    const char* bad[] = {
        "",
        "2024-01-01",
        "2024-01-01 00:00:00",
        "2024-1-01T00:00:00",
        "2024-02-30T00:00:00",
        "2024-13-01T00:00:00Z",
        "2024-01-01T24:00:00Z",
        "2024-01-01T00:60:00Z",
        "2024-01-01T00:00:00.Z",
        "2024-01-01T00:00:00.12345678Z",
        "2024-01-01T00:00:00Zjunk",
        "2024-01-01T00:00:00+0200",
        "2024-01-01T00:00:00+24:00",
        "2024-01-01T00:00:00 ",
        "0000-01-01T00:00:00Z",
        "0001-01-01T00:00:00+01:00",  // before the first representable instant
        "abcd-ef-ghTij:kl:mn",
    };
    // Dates that FromParts would throw for, such as 30 February, must also come back as an empty
    // result here.
    for (const char* text : bad) EXPECT_FALSE(DateTime::ParseIso8601(text)) << '"' << text << '"';
}
