#pragma once
// Calendar date-times with 100 ns ticks since 0001-01-01 and a kind, plus the 64-bit binary form that
// saves use (ticks in the low 62 bits, the kind in the top two). Local times convert through the
// process's time zone (TZ), so tests can pin it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

// A signed span of 100 ns ticks.
class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : _ticks(ticks) {}
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromDays(double days);

    constexpr int64_t Ticks() const { return _ticks; }
    // Inline: the panels compare click times every refresh.
    double TotalMilliseconds() const { return double(_ticks) / TicksPerMillisecond; }
    double TotalSeconds() const { return double(_ticks) / TicksPerSecond; }
    double TotalHours() const { return double(_ticks) / TicksPerHour; }
    double TotalDays() const { return double(_ticks) / TicksPerDay; }

    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(_ticks + o._ticks); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(_ticks - o._ticks); }
    constexpr TimeSpan operator-() const { return TimeSpan(-_ticks); }
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    int64_t _ticks = 0;
};

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;  // 0001-01-01 00:00:00, unspecified kind: the "minimum date"
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind) {}
    // Throws std::out_of_range for an impossible date.
    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    static constexpr DateTime MinValue() { return DateTime(); }

    constexpr int64_t Ticks() const { return _ticks; }
    constexpr DateTimeKind Kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    DateTime Date() const;  // midnight of the same day, same kind

    // Adding throws std::out_of_range when the result falls outside 0001-01-01 .. MaxTicks.
    DateTime Add(TimeSpan span) const;
    DateTime AddMilliseconds(double ms) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    TimeSpan operator-(const DateTime& other) const;  // ticks difference, kinds ignored
    DateTime operator+(TimeSpan span) const { return Add(span); }
    DateTime operator-(TimeSpan span) const { return Add(-span); }
    bool operator<(const DateTime& o) const { return _ticks < o._ticks; }
    bool operator<=(const DateTime& o) const { return _ticks <= o._ticks; }
    bool operator>(const DateTime& o) const { return _ticks > o._ticks; }
    bool operator>=(const DateTime& o) const { return _ticks >= o._ticks; }
    bool operator==(const DateTime& o) const { return _ticks == o._ticks; }  // kinds ignored, as ticks compare

    // Local <-> universal through the process time zone. Unspecified converts as if it were the other kind.
    // Results are clamped to the representable range.
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    // The 64-bit form: unspecified = ticks; universal = ticks | bit 62; local = universal ticks | bit 63.
    // Reading a local value converts with the current zone; other values beyond MaxTicks throw
    // std::out_of_range.
    int64_t ToBinary() const;
    static DateTime FromBinary(int64_t data);

    // "YYYY-MM-DDTHH:MM:SS.mmm", then "Z" for universal times and "+HH:MM"/"-HH:MM" for local ones.
    std::string ToIso8601() const;
    // Accepts the form above; without a zone suffix the text is read as local time. Empty on bad text.
    static std::optional<DateTime> ParseIso8601(std::string_view text);

private:
    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

}  // namespace engine
