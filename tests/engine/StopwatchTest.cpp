/*
 * Checks the stopwatch against a virtual clock, so that elapsed times are exact and no test has to
 * sleep. The fixture sets the clock to a fixed date before each test, and the tests move it by
 * hand between calls to the watch. Because it stands still otherwise, readings can be compared for
 * equality.
 */
#include "engine/Stopwatch.h"

#include <gtest/gtest.h>

#include "engine/TimeSource.h"

using engine::DateTime;
using engine::Stopwatch;
using engine::TimeSource;
using engine::TimeSpan;

namespace {

struct StopwatchOnVirtualClock : testing::Test {
    void SetUp() override { TimeSource::UseVirtual(DateTime::FromParts(2024, 1, 1)); }
    static void Pass(double seconds) { TimeSource::Advance(TimeSpan::FromSeconds(seconds).Ticks()); }
};

}  // namespace

TEST_F(StopwatchOnVirtualClock, CountsOnlyWhileRunning) {
    Stopwatch watch;
    EXPECT_FALSE(watch.IsRunning());
    Pass(1);
    EXPECT_EQ(watch.ElapsedTicks(), 0);

    watch.Start();
    Pass(1.5);
    EXPECT_EQ(watch.ElapsedMilliseconds(), 1500);
    watch.Start();  // already running: keeps counting from the first start
    Pass(0.5);
    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
    Pass(10);
    EXPECT_EQ(watch.ElapsedMilliseconds(), 2000);

    watch.Start();  // resumes, adding to what was measured
    Pass(0.25);
    // 1.5 + 0.5 + 0.25 s; the 10 s that passed while stopped are left out.
    EXPECT_EQ(watch.Elapsed().Ticks(), TimeSpan::FromSeconds(2.25).Ticks());
    EXPECT_TRUE(watch.IsRunning());
}

TEST_F(StopwatchOnVirtualClock, ResetAndRestart) {
    Stopwatch watch = Stopwatch::StartNew();
    EXPECT_TRUE(watch.IsRunning());
    Pass(3);
    watch.Reset();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.ElapsedTicks(), 0);
    Pass(3);
    EXPECT_EQ(watch.ElapsedTicks(), 0);

    watch.Start();
    Pass(2);
    // Two seconds are on the watch here, so a restart that kept them would read 2001 ms below
    // instead of 1.
    watch.Restart();
    EXPECT_TRUE(watch.IsRunning());
    Pass(0.001);
    EXPECT_EQ(watch.ElapsedTicks(), TimeSpan::TicksPerMillisecond);
}

TEST_F(StopwatchOnVirtualClock, AnHourPassesInOneAdvance) {
    Stopwatch watch = Stopwatch::StartNew();
    Pass(3600);
    EXPECT_EQ(watch.Elapsed().TotalHours(), 1.0);
}
