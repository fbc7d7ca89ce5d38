/*
 * Computes calendar dates, zone conversions and text forms from one signed count of 100 ns ticks.
 * Dates go through two inverse day-count functions; conversions between local and universal time
 * ask the C library about the zone and clamp the result to the years 1 to 9999. A local time is
 * stored by its universal instant, so reading it back depends on the zone in force then.
 * Impossible parts and out-of-range sums throw, while bad text gives an empty optional.
 */
#include "engine/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace engine {

namespace {

constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 00:00:00
constexpr int64_t TicksMask = 0x3FFF'FFFF'FFFF'FFFF;
constexpr int64_t UtcFlag = int64_t(1) << 62;
constexpr uint64_t LocalFlag = uint64_t(1) << 63;
// 2^62 is about 4.6e18 and MaxTicks about 3.2e18, so the gap between them leaves room for wrapped
// negative values.
constexpr int64_t TicksCeiling = int64_t(1) << 62;  // the 62-bit field wraps here

// Rounds toward minus infinity where C++ division rounds toward zero: FloorDiv(-1, 400) is -1, so
// moments before an epoch fall in the earlier day, second or era.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 0001-01-01 of a proleptic Gregorian date, and back (era-based, exact for every year).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years here start in March, so that a leap day is the last day of its year; January and
    // February count with the year before.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // From March the months run in fives of 153 days, and the rounding places each start: 0 for
    // March, (153 + 2) / 5 = 31 for April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // day 0 of this count is 0000-03-01; 306 days later is 0001-01-01
}

struct Civil {
    int year, month, day;
};

Civil CivilFromDays(int64_t days) {
    days += 306;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t doe = days - era * 146097;
    // Leap days are taken out before dividing by 365, or the last day of a leap year would count
    // as the next year. Day 146096, the last of the era, gives (146096 - 100 + 4 - 1) / 365 = 399;
    // without the last term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: day 31 gives (155 + 2) / 153 = 1, which is April.
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (month <= 2)), month, day};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::optional<int64_t> TicksFromParts(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before the day, because DaysInMonth indexes its table with it. A leap
    // second (60) is refused.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
           minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond;
}

// value * scale as ticks, rounded to the nearest tick. The whole part is multiplied in integers so that
// large whole amounts (milliseconds since 1900, say) stay exact.
int64_t ScaledTicks(double value, int64_t scale) {
    // Written as a negated less-than so that NaN, which fails the comparison, throws too. The
    // limit keeps the product inside 64 bits, whose largest value is about 9.22e18.
    if (!(std::fabs(value) < 9.2e18 / double(scale))) throw std::out_of_range("time span out of range");
    const double whole = std::trunc(value);
    // 1.5 ms is 1 * 10000 + 5000 = 15000 ticks; the fraction has the sign of the value, so -1.5
    // gives -15000.
    return int64_t(whole) * scale + std::llround((value - whole) * double(scale));
}

// The zone offset, in seconds, at a universal instant.
int64_t OffsetAtUtc(int64_t utcTicks) {
    tzset();  // pick up a changed TZ
    // Floored, so an instant half a second before 1970 is second -1 and not 0.
    const time_t t = time_t(FloorDiv(utcTicks - UnixEpochTicks, TimeSpan::TicksPerSecond));
    tm parts{};
    if (!localtime_r(&t, &parts)) return 0;
    return parts.tm_gmtoff;
}

int64_t UtcToLocalTicks(int64_t utcTicks) { return utcTicks + OffsetAtUtc(utcTicks) * TimeSpan::TicksPerSecond; }

// A local wall-clock reading to universal ticks. mktime picks one side of an ambiguous hour and moves a
// reading inside a skipped hour; the result may lie outside 0..MaxTicks.
int64_t LocalToUtcTicks(int64_t localTicks) {
    const DateTime local(localTicks, DateTimeKind::Local);
    tm parts{};
    parts.tm_year = local.Year() - 1900;
    parts.tm_mon = local.Month() - 1;
    parts.tm_mday = local.Day();
    parts.tm_hour = local.Hour();
    parts.tm_min = local.Minute();
    parts.tm_sec = local.Second();
    // Lets the C library decide whether summer time applied.
    parts.tm_isdst = -1;
    parts.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result, so this tells failure apart
    const time_t t = mktime(&parts);
    // A failed conversion leaves the reading as it is, as if the zone were UTC.
    if (parts.tm_wday == -1) return localTicks;
    // mktime works in whole seconds; the rest is put back afterwards.
    const int64_t subSecond = localTicks - FloorDiv(localTicks, TimeSpan::TicksPerSecond) * TimeSpan::TicksPerSecond;
    return (int64_t(t) * TimeSpan::TicksPerSecond + UnixEpochTicks) + subSecond;
}

int64_t Clamp(int64_t ticks) { return ticks < 0 ? 0 : ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks; }

}  // namespace

TimeSpan TimeSpan::FromSeconds(double seconds) { return TimeSpan(ScaledTicks(seconds, TicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double ms) { return TimeSpan(ScaledTicks(ms, TicksPerMillisecond)); }
TimeSpan TimeSpan::FromHours(double hours) { return TimeSpan(ScaledTicks(hours, TicksPerHour)); }
TimeSpan TimeSpan::FromDays(double days) { return TimeSpan(ScaledTicks(days, TicksPerDay)); }

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int millisecond,
                             DateTimeKind kind) {
    const auto ticks = TicksFromParts(year, month, day, hour, minute, second);
    if (!ticks || millisecond < 0 || millisecond > 999) {
        char text[80];
        std::snprintf(text, sizeof text, "impossible date-time %04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day,
                      hour, minute, second, millisecond);
        throw std::out_of_range(text);
    }
    return DateTime(*ticks + millisecond * TimeSpan::TicksPerMillisecond, kind);
}

int DateTime::Year() const { return CivilFromDays(FloorDiv(_ticks, TimeSpan::TicksPerDay)).year; }
int DateTime::Month() const { return CivilFromDays(FloorDiv(_ticks, TimeSpan::TicksPerDay)).month; }
int DateTime::Day() const { return CivilFromDays(FloorDiv(_ticks, TimeSpan::TicksPerDay)).day; }
// The constructor does not check its ticks, so they may be negative. The floor and the added 24
// keep the result in 0 to 23: tick -1 gives -1 + 24 = 23. The three below work the same way.
int DateTime::Hour() const { return int(FloorDiv(_ticks, TimeSpan::TicksPerHour) % 24 + 24) % 24; }
int DateTime::Minute() const { return int(FloorDiv(_ticks, TimeSpan::TicksPerMinute) % 60 + 60) % 60; }
int DateTime::Second() const { return int(FloorDiv(_ticks, TimeSpan::TicksPerSecond) % 60 + 60) % 60; }
int DateTime::Millisecond() const { return int(FloorDiv(_ticks, TimeSpan::TicksPerMillisecond) % 1000 + 1000) % 1000; }

DateTime DateTime::Date() const {
    return DateTime(FloorDiv(_ticks, TimeSpan::TicksPerDay) * TimeSpan::TicksPerDay, _kind);
}

DateTime DateTime::Add(TimeSpan span) const {
    const int64_t ticks = _ticks + span.Ticks();
    if (ticks < 0 || ticks > MaxTicks) throw std::out_of_range("date-time out of range");
    return DateTime(ticks, _kind);
}

DateTime DateTime::AddMilliseconds(double ms) const { return Add(TimeSpan::FromMilliseconds(ms)); }
DateTime DateTime::AddSeconds(double seconds) const { return Add(TimeSpan::FromSeconds(seconds)); }
DateTime DateTime::AddHours(double hours) const { return Add(TimeSpan::FromHours(hours)); }
DateTime DateTime::AddDays(double days) const { return Add(TimeSpan::FromDays(days)); }

TimeSpan DateTime::operator-(const DateTime& other) const { return TimeSpan(_ticks - other._ticks); }

DateTime DateTime::ToLocalTime() const {
    if (_kind == DateTimeKind::Local) return *this;
    // Near either end of the range the offset could carry the result past it; the clamp stops it
    // there, where Add would throw.
    return DateTime(Clamp(UtcToLocalTicks(_ticks)), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (_kind == DateTimeKind::Utc) return *this;
    return DateTime(Clamp(LocalToUtcTicks(_ticks)), DateTimeKind::Utc);
}

int64_t DateTime::ToBinary() const {
    switch (_kind) {
        case DateTimeKind::Utc:
            return _ticks | UtcFlag;
        case DateTimeKind::Local: {
            // Early local times east of Greenwich have negative universal ticks; masking wraps them
            // into the top of the 62-bit field, and reading turns them back.
            const int64_t utc = LocalToUtcTicks(_ticks);
            // In a zone at +01:00, midnight on 0001-01-01 is -36,000,000,000 universal ticks and
            // is stored as 2^62 - 36,000,000,000 with bit 63 set.
            return int64_t(uint64_t(utc & TicksMask) | LocalFlag);
        }
        default:
            return _ticks;
    }
}

DateTime DateTime::FromBinary(int64_t data) {
    int64_t ticks = data & TicksMask;
    if (uint64_t(data) & LocalFlag) {
        // A value within a day of the ceiling is a wrapped negative one, since zone offsets are
        // shorter than a day and MaxTicks lies far below: 2^62 - 36,000,000,000 becomes
        // -36,000,000,000 again.
        if (ticks > TicksCeiling - TimeSpan::TicksPerDay) ticks -= TicksCeiling;
        return DateTime(Clamp(UtcToLocalTicks(ticks)), DateTimeKind::Local);
    }
    if (ticks > MaxTicks) throw std::out_of_range("date-time binary form out of range");
    return DateTime(ticks, (data & UtcFlag) ? DateTimeKind::Utc : DateTimeKind::Unspecified);
}

std::string DateTime::ToIso8601() const {
    char text[40];
    // Milliseconds are cut, not rounded, and finer ticks are lost on a round trip through text.
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", Year(), Month(), Day(), Hour(),
                          Minute(), Second(), Millisecond());
    if (_kind == DateTimeKind::Utc) {
        std::snprintf(text + n, sizeof text - n, "Z");
    } else if (_kind == DateTimeKind::Local) {
        // The reading minus its universal time is the zone's offset at that moment. The sign is
        // written apart from the magnitude, because -30 minutes has 0 hours, which could not carry
        // it: the text is "-00:30".
        const int64_t offsetMinutes = (_ticks - LocalToUtcTicks(_ticks)) / TimeSpan::TicksPerMinute;
        const int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
        std::snprintf(text + n, sizeof text - n, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', int(magnitude / 60),
                      int(magnitude % 60));
    }
    return text;
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view text) {
    size_t pos = 0;
    // Reads exactly `count` digits.
    auto number = [&](size_t count, int& out) {
        if (pos + count > text.size()) return false;
        out = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = text[pos + i];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        pos += count;
        return true;
    };
    // Moves on only when c is there, so it also tests for optional parts.
    auto literal = [&](char c) {
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    };

    int year, month, day, hour, minute, second;
    if (!number(4, year) || !literal('-') || !number(2, month) || !literal('-') || !number(2, day) ||
        !literal('T') || !number(2, hour) || !literal(':') || !number(2, minute) || !literal(':') ||
        !number(2, second))
        return std::nullopt;
    const auto whole = TicksFromParts(year, month, day, hour, minute, second);
    if (!whole) return std::nullopt;
    int64_t ticks = *whole;

    if (literal('.')) {  // 1 to 7 digits of a second
        int64_t fraction = 0;
        size_t digits = 0;
        // An eighth digit stays unread and then fails as a zone suffix.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 7) {
            fraction = fraction * 10 + (text[pos++] - '0');
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        // Scales to ticks: ".5" is 5 with six zeros added, 5,000,000 ticks.
        for (size_t i = digits; i < 7; ++i) fraction *= 10;
        ticks += fraction;
    }

    if (pos == text.size()) return DateTime(ticks, DateTimeKind::Local);
    if (literal('Z')) {
        if (pos != text.size()) return std::nullopt;
        return DateTime(ticks, DateTimeKind::Utc);
    }
    // Looked at before literal steps past the sign; the end of the text was ruled out above.
    const bool negative = text[pos] == '-';
    int offsetHours, offsetMinutes;
    if (!(literal('+') || literal('-')) || !number(2, offsetHours) || !literal(':') || !number(2, offsetMinutes) ||
        pos != text.size() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const int64_t offset = (offsetHours * 60 + offsetMinutes) * TimeSpan::TicksPerMinute;
    // The suffix says how far local time is ahead of universal: 10:00+02:00 is 08:00Z.
    const int64_t utc = negative ? ticks + offset : ticks - offset;
    if (utc < 0 || utc > MaxTicks) return std::nullopt;
    // The instant is kept but the written offset is not: the result is local time in the process's
    // own zone.
    return DateTime(utc, DateTimeKind::Utc).ToLocalTime();
}

}  // namespace engine
