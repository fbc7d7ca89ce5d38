#include "core/CustomDateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/PendingAction.h"
#include "engine/Settings.h"
#include "engine/TimeSource.h"
#include "support/HangingQuery.h"
#include "support/SntpResponder.h"

namespace game {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;
using test::SntpResponder;

constexpr uint32_t NewYear2024 = 3913056000u;
constexpr uint32_t HalfSecond = 0x80000000u;

// The query threads use real sockets, so waiting for their answers takes real time: frames are pumped
// (pending actions run) until one arrives or a few seconds have passed.
bool RunPendingWithin(std::chrono::seconds limit = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (PendingAction::RunPending()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class CustomDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::TimeSource::UseVirtual(DeviceStart()); }

    static DateTime DeviceStart() { return DateTime::FromParts(2030, 5, 6, 7, 8, 9, 0, DateTimeKind::Local); }
    static DateTime ServedTime() {
        return DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc).ToLocalTime();
    }

    // Virtual time since Init, which is what the clock's stopwatch reads.
    void Advance(TimeSpan span) {
        engine::TimeSource::Advance(span.Ticks());
        _elapsed = _elapsed + span;
    }
    TimeSpan Elapsed() const { return _elapsed; }

private:
    TimeSpan _elapsed;
};

TEST_F(CustomDateTimeTest, TrustedReadingsFailUntilNetworkTimeArrives) {
    CustomDateTime::SetServer("127.0.0.1:" + std::to_string(SntpResponder::ClosedPort()));
    CustomDateTime::Init();
    ASSERT_TRUE(RunPendingWithin());  // the failed query's answer

    EXPECT_FALSE(CustomDateTime::IsAvailable());
    for (auto reading : {&CustomDateTime::Now, &CustomDateTime::StartTime}) {
        try {
            reading();
            ADD_FAILURE() << "a trusted reading worked without network time";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "DateTime not available");
        }
    }
    // The device-based reading works all along and follows the virtual clock.
    EXPECT_EQ(CustomDateTime::NowLocal().Ticks(), DeviceStart().Ticks());
    Advance(TimeSpan::FromSeconds(90));
    EXPECT_EQ(CustomDateTime::NowLocal().Ticks(), (DeviceStart() + TimeSpan::FromSeconds(90)).Ticks());
    EXPECT_EQ(CustomDateTime::NowLocal().Kind(), DateTimeKind::Local);

    // The retry timer is armed now (90 s after the failure it has fired once already, so re-arm it);
    // an answer that arrives meanwhile disarms it.
    CustomDateTime::UpdateTime(false, DateTime());
    CustomDateTime::UpdateTime(true, ServedTime());
    ASSERT_TRUE(CustomDateTime::IsAvailable());
    EXPECT_EQ(CustomDateTime::StartTime().Ticks(), (ServedTime() - TimeSpan::FromSeconds(90)).Ticks());
    const int queries = CustomDateTime::QueryCount();
    Advance(TimeSpan::FromSeconds(10));
    EXPECT_EQ(CustomDateTime::QueryCount(), queries);
}

TEST_F(CustomDateTimeTest, RetriesEverySixSecondsUntilAServerAnswers) {
    // First no server at all: the port is closed, so each query fails at once.
    const uint16_t port = SntpResponder::ClosedPort();
    CustomDateTime::SetServer("127.0.0.1:" + std::to_string(port));
    int answersOnTime = 0;
    std::thread::id answeredOn;
    engine::Connection onTime = CustomDateTime::OnGetTime.Subscribe([&] {
        ++answersOnTime;
        answeredOn = std::this_thread::get_id();
    });

    CustomDateTime::Init();
    EXPECT_EQ(CustomDateTime::QueryCount(), 1);
    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(RunPendingWithin());
        EXPECT_FALSE(CustomDateTime::IsAvailable());
        Advance(TimeSpan::FromMilliseconds(5990));
        EXPECT_EQ(CustomDateTime::QueryCount(), failure) << "retried before the 6 seconds were over";
        Advance(TimeSpan::FromMilliseconds(20));
        EXPECT_EQ(CustomDateTime::QueryCount(), failure + 1);
    }

    // The third query has started against the closed port; a server appears there for the fourth.
    ASSERT_TRUE(RunPendingWithin());
    SntpResponder responder(SntpResponder::Family::Ipv4, port);
    responder.SetTransmitTime(NewYear2024, HalfSecond);
    Advance(TimeSpan::FromMilliseconds(6010));
    EXPECT_EQ(CustomDateTime::QueryCount(), 4);
    ASSERT_TRUE(RunPendingWithin());

    ASSERT_TRUE(CustomDateTime::IsAvailable());
    EXPECT_EQ(answersOnTime, 1);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_EQ(responder.Requests(), 1);
    // The answer came in at Elapsed() on the stopwatch, and no virtual time has passed since.
    EXPECT_EQ(CustomDateTime::Now().Ticks(), ServedTime().Ticks());
    EXPECT_EQ(CustomDateTime::Now().Kind(), DateTimeKind::Local);
    EXPECT_EQ(CustomDateTime::StartTime().Ticks(), (ServedTime() - Elapsed()).Ticks());

    Advance(TimeSpan::FromHours(1));
    EXPECT_EQ(CustomDateTime::Now().Ticks(), (ServedTime() + TimeSpan::FromHours(1)).Ticks());
    EXPECT_EQ(CustomDateTime::NowLocal().Ticks(), (DeviceStart() + Elapsed()).Ticks());

    // Once available the retry timer is off: no more queries, no more answers.
    Advance(TimeSpan::FromSeconds(60));
    EXPECT_EQ(CustomDateTime::QueryCount(), 4);
    EXPECT_FALSE(PendingAction::HasPending());
    EXPECT_EQ(answersOnTime, 1);
}

TEST_F(CustomDateTimeTest, RetryWaitsDoubleAfterTheQuickOnesUpToTheCap) {
    const int quick = CustomDateTime::RetryMilliseconds;
    const int cap = CustomDateTime::MaxRetryMilliseconds;
    const struct { int failures; int delay; } cases[] = {
        {1, quick}, {CustomDateTime::QuickRetries, quick}, {CustomDateTime::QuickRetries + 1, 2 * quick},
        {CustomDateTime::QuickRetries + 2, 4 * quick}, {CustomDateTime::QuickRetries + 5, 32 * quick},
        {CustomDateTime::QuickRetries + 6, cap}, {1000, cap}, {1 << 30, cap},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomDateTime::RetryDelayMilliseconds(c.failures), c.delay) << c.failures;
    EXPECT_EQ(32 * quick, cap) << "the cap is reached by doubling";
}

// Offline for good (a closed port refuses every query at once): the retries come at the growing waits
// of the virtual clock, one query at a time, and a server that appears later is still found.
TEST_F(CustomDateTimeTest, OfflineRetriesBackOff) {
    const uint16_t port = SntpResponder::ClosedPort();
    CustomDateTime::SetServer("127.0.0.1:" + std::to_string(port));
    CustomDateTime::Init();
    const int failuresOffline = CustomDateTime::QuickRetries + 7;
    for (int failure = 1; failure <= failuresOffline; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(RunPendingWithin());
        EXPECT_FALSE(CustomDateTime::QueryInFlight());
        const int delay = CustomDateTime::RetryDelayMilliseconds(failure);
        Advance(TimeSpan::FromMilliseconds(delay - 10));
        EXPECT_EQ(CustomDateTime::QueryCount(), failure) << "retried before " << delay << " ms";
        Advance(TimeSpan::FromMilliseconds(20));
        EXPECT_EQ(CustomDateTime::QueryCount(), failure + 1);
    }
    ASSERT_TRUE(RunPendingWithin());  // the last one failed too: the next wait is the longest
    SntpResponder responder(SntpResponder::Family::Ipv4, port);
    responder.SetTransmitTime(NewYear2024, HalfSecond);
    Advance(TimeSpan::FromMilliseconds(CustomDateTime::MaxRetryMilliseconds + 10));
    EXPECT_EQ(CustomDateTime::QueryCount(), failuresOffline + 2);
    ASSERT_TRUE(RunPendingWithin());
    EXPECT_TRUE(CustomDateTime::IsAvailable());
    EXPECT_EQ(responder.Requests(), 1);
}

TEST_F(CustomDateTimeTest, ServerComesFromTheSettingsAndOnlyTheFirstInitActs) {
    SntpResponder responder;
    responder.SetTransmitTime(NewYear2024, HalfSecond);
    engine::Settings::Shared().SetString(CustomDateTime::ServerKey, responder.Server());
    struct KeyGuard {
        ~KeyGuard() { engine::Settings::Shared().DeleteKey(CustomDateTime::ServerKey); }
    } keyGuard;
    int answers = 0;
    engine::Connection onTime = CustomDateTime::OnGetTime.Subscribe([&] { ++answers; });

    EXPECT_EQ(CustomDateTime::Server(), responder.Server());
    CustomDateTime::Init();
    ASSERT_TRUE(RunPendingWithin());
    ASSERT_TRUE(CustomDateTime::IsAvailable());
    Advance(TimeSpan::FromSeconds(30));

    CustomDateTime::Init();  // a later scene
    EXPECT_TRUE(CustomDateTime::IsAvailable());
    EXPECT_EQ(CustomDateTime::QueryCount(), 1);
    EXPECT_EQ(responder.Requests(), 1);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(CustomDateTime::Now().Ticks(), (ServedTime() + TimeSpan::FromSeconds(30)).Ticks());
    EXPECT_EQ(CustomDateTime::NowLocal().Ticks(), (DeviceStart() + TimeSpan::FromSeconds(30)).Ticks());
}

// A settings value that can never be asked would only be retried for ever: the default stands in.
TEST_F(CustomDateTimeTest, ASettingThatNamesNoServerGivesTheDefault) {
    struct KeyGuard {
        ~KeyGuard() { engine::Settings::Shared().DeleteKey(CustomDateTime::ServerKey); }
    } keyGuard;
    for (const char* bad : {":", "host:", "host:0", "host:65536", "[::1", ""}) {
        SCOPED_TRACE(bad);
        engine::Settings::Shared().SetString(CustomDateTime::ServerKey, bad);
        EXPECT_EQ(CustomDateTime::Server(), CustomDateTime::DefaultServer);
    }
    engine::Settings::Shared().SetString(CustomDateTime::ServerKey, "time.example:4123");
    EXPECT_EQ(CustomDateTime::Server(), "time.example:4123");
}

TEST_F(CustomDateTimeTest, DefaultServerWithoutSettingOrOverride) {
    engine::Settings::Shared().DeleteKey(CustomDateTime::ServerKey);
    EXPECT_EQ(CustomDateTime::Server(), "pool.ntp.org:123");
    CustomDateTime::SetServer("127.0.0.1:1234");
    EXPECT_EQ(CustomDateTime::Server(), "127.0.0.1:1234");
}

TEST_F(CustomDateTimeTest, ShutdownCancelsTheQueryAndStopsRetrying) {
    SntpResponder responder;
    responder.SetBehaviour(SntpResponder::Behaviour::Silent);
    CustomDateTime::SetServer(responder.Server());
    CustomDateTime::Init();
    ASSERT_TRUE(responder.WaitForRequests(1, std::chrono::seconds(5)));

    CustomDateTime::Shutdown();  // returns without waiting out the 2-second time-out's answer
    EXPECT_FALSE(PendingAction::HasPending());
    CustomDateTime::UpdateTime(false, DateTime());  // a failure now arms nothing
    Advance(TimeSpan::FromSeconds(30));
    CustomDateTime::Init();
    EXPECT_EQ(CustomDateTime::QueryCount(), 1);
    EXPECT_FALSE(CustomDateTime::IsAvailable());
    EXPECT_EQ(CustomDateTime::NowLocal().Ticks(), (DeviceStart() + TimeSpan::FromSeconds(30)).Ticks());
}

// Quitting while the query is stuck in a name lookup (no network): Shutdown returns at once, and the
// lookup that comes back later hands nothing over.
TEST_F(CustomDateTimeTest, ShutdownDoesNotWaitForAQueryStuckInItsLookup) {
    test::HangingQuery lookup;
    CustomDateTime::SetQueryForTests(lookup.Work());
    CustomDateTime::Init();
    ASSERT_TRUE(lookup.WaitStarted(1, std::chrono::seconds(5)));
    EXPECT_TRUE(CustomDateTime::QueryInFlight());

    CustomDateTime::Shutdown();
    EXPECT_EQ(lookup.Finished(), 0) << "Shutdown waited for the stuck lookup";
    CustomDateTime::SetQueryForTests(nullptr);  // the clock's own share of the stand-in
    lookup.Open();
    ASSERT_TRUE(lookup.WaitExpired(std::chrono::seconds(5))) << "the query thread did not end";
    EXPECT_FALSE(PendingAction::HasPending());
    EXPECT_EQ(CustomDateTime::QueryCount(), 1);
}

// A fast-forward runs the retry timer many times in a fraction of a real second. However often it fires
// while a query still runs, no second query starts beside it, and the main thread does not wait for the
// running one either; once that one fails, the retry after it starts the next.
TEST_F(CustomDateTimeTest, RetryTicksWhileAQueryRunsStartNoSecondOne) {
    test::HangingQuery lookup;
    CustomDateTime::SetQueryForTests(lookup.Work());
    CustomDateTime::Init();
    ASSERT_TRUE(lookup.WaitStarted(1, std::chrono::seconds(5)));

    for (int tick = 0; tick < 100; ++tick) {
        CustomDateTime::UpdateTime(false, DateTime());  // arms the retry timer, as a failure would
        Advance(TimeSpan::FromMilliseconds(CustomDateTime::RetryMilliseconds + 1000));
        CustomDateTime::ElapsedHandler();  // and the handler called directly
    }
    EXPECT_EQ(lookup.Finished(), 0) << "a retry waited for the running query";
    EXPECT_EQ(CustomDateTime::QueryCount(), 1);
    EXPECT_EQ(lookup.Started(), 1);
    EXPECT_TRUE(CustomDateTime::QueryInFlight());

    lookup.Open();  // the lookup fails at last
    ASSERT_TRUE(RunPendingWithin());
    EXPECT_FALSE(CustomDateTime::QueryInFlight());
    // After a hundred failures the retry waits its longest.
    Advance(TimeSpan::FromMilliseconds(CustomDateTime::MaxRetryMilliseconds - 10));
    EXPECT_EQ(CustomDateTime::QueryCount(), 1);
    Advance(TimeSpan::FromMilliseconds(10));
    EXPECT_EQ(CustomDateTime::QueryCount(), 2);
    ASSERT_TRUE(RunPendingWithin());
    EXPECT_EQ(lookup.Started(), 2);
    EXPECT_EQ(lookup.MostAtOnce(), 1);
    EXPECT_FALSE(CustomDateTime::IsAvailable());
}

TEST_F(CustomDateTimeTest, AnAnswerFromBeforeAResetIsIgnored) {
    SntpResponder responder;
    CustomDateTime::SetServer(responder.Server());
    CustomDateTime::Init();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!PendingAction::HasPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(PendingAction::HasPending());

    CustomDateTime::ResetForTests();
    EXPECT_TRUE(PendingAction::RunPending());
    EXPECT_FALSE(CustomDateTime::IsAvailable());
}

}  // namespace
}  // namespace game
