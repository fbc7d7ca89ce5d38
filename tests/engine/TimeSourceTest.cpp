/*
 * Checks the clock in its two modes: virtual, where time is a start date plus whatever was
 * advanced, and real, where it follows the machine. The mode is static state shared by all tests,
 * so each sets it first, through the fixture or by a direct call. Fixed time zones make the
 * expected offsets the same on every machine.
 */
#include "engine/TimeSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ScopedTimeZone.h"

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSource;
using engine::TimeSpan;

namespace {

struct VirtualTimeSource : testing::Test {
    // UTC-5 in winter and UTC-4 from the second Sunday of March, which is 10 March in 2024, the
    // day after the start. Declared before it, so the zone is set up first.
    ScopedTimeZone zone{"EST5EDT,M3.2.0,M11.1.0"};
    const DateTime start = DateTime::FromParts(2024, 3, 9, 12, 0, 0, 0, DateTimeKind::Local);
    void SetUp() override { TimeSource::UseVirtual(start); }
};

}  // namespace

TEST_F(VirtualTimeSource, StartsAtZeroAndMovesOnlyWhenAdvanced) {
    EXPECT_TRUE(TimeSource::IsVirtual());
    EXPECT_EQ(TimeSource::MonotonicTicks(), 0);
    EXPECT_EQ(TimeSource::LocalNow().Ticks(), start.Ticks());
    EXPECT_EQ(TimeSource::LocalNow().Kind(), DateTimeKind::Local);

    TimeSource::Advance(TimeSpan::TicksPerHour);
    TimeSource::Advance(-TimeSpan::TicksPerDay);  // never backwards
    EXPECT_EQ(TimeSource::MonotonicTicks(), TimeSpan::TicksPerHour);
    EXPECT_EQ(TimeSource::LocalNow().ToIso8601(), "2024-03-09T13:00:00.000-05:00");
    EXPECT_EQ(TimeSource::UtcNow().ToIso8601(), "2024-03-09T18:00:00.000Z");
}

TEST_F(VirtualTimeSource, LocalTimeRunsThroughTheDaylightSavingJump) {
    // The virtual device clock is its local start plus the elapsed time, read on the wall clock (as the
    // game's own clock computes local time), so a day later it shows the same hour, now in summer time.
    TimeSource::Advance(TimeSpan::TicksPerDay);
    // Only 23 real hours lie between the two noons: 17:00 UTC on the 9th and 16:00 UTC on the
    // 10th.
    EXPECT_EQ(TimeSource::LocalNow().ToIso8601(), "2024-03-10T12:00:00.000-04:00");
    EXPECT_EQ(TimeSource::UtcNow().ToIso8601(), "2024-03-10T16:00:00.000Z");
}

TEST_F(VirtualTimeSource, UniversalStartIsTakenAsTheSameInstant) {
    TimeSource::UseVirtual(DateTime::FromParts(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(TimeSource::LocalNow().ToIso8601(), "2024-07-01T08:00:00.000-04:00");
    EXPECT_EQ(TimeSource::MonotonicTicks(), 0);
}

TEST_F(VirtualTimeSource, OtherThreadsSeeTheAdvancedClock) {
    TimeSource::Advance(5 * TimeSpan::TicksPerSecond);
    int64_t seen = -1;
    // Joining before the check means the write to the local has finished when it is read.
    std::thread([&] { seen = TimeSource::MonotonicTicks(); }).join();
    EXPECT_EQ(seen, 5 * TimeSpan::TicksPerSecond);
}

TEST(RealTimeSource, FollowsTheMachineClocks) {
    // POSIX zone strings count westwards, so -9 means nine hours ahead of UTC.
    ScopedTimeZone zone("JST-9");
    TimeSource::UseReal();
    EXPECT_FALSE(TimeSource::IsVirtual());
    TimeSource::Advance(TimeSpan::TicksPerHour);  // no effect on the real clock

    const int64_t a = TimeSource::MonotonicTicks();
    const int64_t b = TimeSource::MonotonicTicks();
    EXPECT_LE(a, b);

    const DateTime utc = TimeSource::UtcNow();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    const auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    const DateTime unixEpoch = DateTime::FromParts(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    const DateTime expected = unixEpoch.AddSeconds(double(unixSeconds));
    // The two clock reads happen at different moments and one is cut to whole seconds, hence the
    // minute of slack; the hour advanced above would still exceed it.
    EXPECT_LT(std::llabs((utc - expected).Ticks()), 60 * TimeSpan::TicksPerSecond);

    const DateTime local = TimeSource::LocalNow();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_LT(std::llabs((local - utc).Ticks() - 9 * TimeSpan::TicksPerHour), 60 * TimeSpan::TicksPerSecond);
}
