/*
 * Tests the SNTP client from its pure helpers up to whole queries against a responder on loopback.
 * The first tests convert timestamps and split server strings. The next ones call Query, which
 * blocks and returns a Result, and check the packet sent and the answers refused. The last ones
 * start queries on another thread, whose outcome waits as a pending action until the test thread
 * calls RunPending. They also check that a query that was let go hands nothing over, even when its
 * lookup ends later.
 */
#include "core/NtpClient.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/PendingAction.h"
#include "support/HangingQuery.h"
#include "support/SntpResponder.h"

namespace game {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using test::SntpResponder;
using Behaviour = SntpResponder::Behaviour;

constexpr uint32_t NewYear2024 = 3913056000u;  // 2024-01-01 00:00:00 UTC in NTP seconds
// 2040-01-01 00:00:00 UTC in NTP seconds of the era that starts in 2036 (4417977600 - 2^32).
constexpr uint32_t NewYear2040 = 123010304u;
// Half of 2^32, so as a timestamp fraction it stands for 500 ms.
constexpr uint32_t HalfSecond = 0x80000000u;
// Short enough to keep the rejection cases quick; every answer on loopback comes within microseconds.
constexpr int ShortTimeout = 300;

// Pins the process time zone so the local conversion is visible (UTC-5, no daylight saving).
class PinnedZone {
public:
    explicit PinnedZone(const char* zone) {
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ for the local conversions that follow.
        tzset();
    }
    ~PinnedZone() {
        // A variable that was not set before is removed again rather than left empty, so later
        // tests see the environment they would have had without this one.
        if (_old) setenv("TZ", _old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from TZ set to an empty string.
    std::optional<std::string> _old;
};

TEST(NtpClientTest, TimestampConvertsToWholeMillisecondsInEitherEra) {
    struct Case {
        uint32_t seconds, fraction;
        DateTime expected;
    };
    // The top bit of the seconds picks the era: set means counting from 1900, clear means counting
    // from the wrap in 2036. For the fraction, 4294968 * 1000 is just above 2^32 and gives 1 ms,
    // while 4294967 * 1000 is just below it and gives 0.
    const Case cases[] = {
        // The era from 1900: stamps with the top bit set, 1968-01-20 03:14:08 to 2036-02-07 06:28:15.
        {0x80000000u, 0, DateTime::FromParts(1968, 1, 20, 3, 14, 8, 0, DateTimeKind::Utc)},
        {NewYear2024, HalfSecond, DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc)},
        // The fraction is truncated, and f * 1000 needs 64 bits.
        {NewYear2024, 0xFFFFFFFFu, DateTime::FromParts(2024, 1, 1, 0, 0, 0, 999, DateTimeKind::Utc)},
        {NewYear2024, 4294968u, DateTime::FromParts(2024, 1, 1, 0, 0, 0, 1, DateTimeKind::Utc)},
        {NewYear2024, 4294967u, DateTime::FromParts(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)},
        // s * 1000 needs 64 bits too: the last second of the first era.
        {0xFFFFFFFFu, 0, DateTime::FromParts(2036, 2, 7, 6, 28, 15, 0, DateTimeKind::Utc)},
        // The next era: the seconds wrap to 0 on 2036-02-07 06:28:16 and count on from there.
        {0, 0, DateTime::FromParts(2036, 2, 7, 6, 28, 16, 0, DateTimeKind::Utc)},
        {0, HalfSecond, DateTime::FromParts(2036, 2, 7, 6, 28, 16, 500, DateTimeKind::Utc)},
        {NewYear2040, 0, DateTime::FromParts(2040, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)},
        {0x7FFFFFFFu, 0xFFFFFFFFu, DateTime::FromParts(2104, 2, 26, 9, 42, 23, 999, DateTimeKind::Utc)},
    };
    for (const Case& c : cases) {
        DateTime time = NtpClient::TimeFromTimestamp(c.seconds, c.fraction);
        // Ticks are compared apart from the kind, which has its own check below.
        EXPECT_EQ(time.Ticks(), c.expected.Ticks()) << c.seconds << " s + " << c.fraction << " / 2^32: got "
                                                    << time.ToIso8601() << ", expected " << c.expected.ToIso8601();
        EXPECT_EQ(time.Kind(), DateTimeKind::Utc);
    }
}

TEST(NtpClientTest, ServerStringsSplitIntoHostAndPort) {
    using Split = std::optional<std::pair<std::string, std::string>>;
    struct Case {
        const char* server;
        Split expected;
    };
    // A missing port becomes 123, and a given one must be a plain number from 1 to 65535.
    // "host:0065535" is refused although its value is in range. Brackets must be closed, hold
    // something and be followed by nothing or by a colon and port.
    const Case cases[] = {
        {"pool.ntp.org:123", Split{{"pool.ntp.org", "123"}}},
        {"127.0.0.1:40123", Split{{"127.0.0.1", "40123"}}},
        {"[::1]:123", Split{{"::1", "123"}}},
        {"[fe80::1]", Split{{"fe80::1", "123"}}},
        {"time.example", Split{{"time.example", "123"}}},
        {"::1", Split{{"::1", "123"}}},  // without brackets an IPv6 address has no port
        {"host:0065535", std::nullopt},
        {"host:65535", Split{{"host", "65535"}}},
        {"host:65536", std::nullopt},
        {"host:0", std::nullopt},
        {"host:", std::nullopt},
        {"host:12a", std::nullopt},
        {"host:-1", std::nullopt},
        {":123", std::nullopt},
        {"", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]123", std::nullopt},
        {"[]:123", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(NtpClient::SplitServer(c.server), c.expected) << c.server;
}

TEST(NtpClientTest, QueryReturnsTheServersTransmitTimeInLocalTime) {
    // EST5 is five hours behind UTC, so half a second past midnight on 1 January becomes
    // 19:00:00.500 on 31 December.
    PinnedZone zone("EST5");
    SntpResponder responder;
    responder.SetTransmitTime(NewYear2024, HalfSecond);

    NtpClient::Result result = NtpClient::Query(responder.Server());

    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.time.Kind(), DateTimeKind::Local);
    EXPECT_EQ(result.time.ToIso8601(), "2023-12-31T19:00:00.500-05:00");
    EXPECT_EQ(result.time.Ticks(),
              DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc).ToLocalTime().Ticks());
    // One query sends one packet; there is no second try behind a success.
    EXPECT_EQ(responder.Requests(), 1);
}

TEST(NtpClientTest, RequestIsAVersion3ClientPacketWithARandomTransmitStamp) {
    SntpResponder responder;
    // Two requests are kept so that their transmit stamps can be compared with each other.
    std::array<unsigned char, 48> requests[2];
    for (auto& request : requests) {
        ASSERT_TRUE(NtpClient::Query(responder.Server()).success);
        auto last = responder.LastRequest();
        ASSERT_TRUE(last.has_value());
        request = *last;
    }
    for (const auto& request : requests) {
        // 0x1B is 00 011 011 in bits: leap indicator 0, version 3, mode 3 (client).
        EXPECT_EQ(request[0], 0x1B);
        for (int i = 1; i < 40; ++i) EXPECT_EQ(request[i], 0) << "byte " << i;
    }
    // Bytes 40 to 47 are the transmit timestamp. A server echoes it as the origin timestamp, so a
    // stamp that changes with each request lets the client tell its own answer from a stale or
    // foreign one.
    EXPECT_NE(std::vector<unsigned char>(requests[0].begin() + 40, requests[0].end()),
              std::vector<unsigned char>(requests[1].begin() + 40, requests[1].end()));
}

TEST(NtpClientTest, BadAnswersAreRejectedButAGoodOneAfterThemIsTaken) {
    struct Case {
        Behaviour behaviour;
        const char* reason;  // expected in the error; the client keeps waiting, so it ends in the time-out
    };
    // The reason for a refused packet has to survive until the time-out and appear in the final
    // error. ShortReply is one byte under the 48 of a full packet. The last two rows expect only
    // the general time-out text, since no packet reaches the client to be judged.
    const Case cases[] = {
        {Behaviour::WrongOrigin, "origin timestamp does not match"},
        {Behaviour::ClientMode, "not in server mode (mode 3)"},
        {Behaviour::ZeroTransmit, "transmit timestamp is zero"},
        {Behaviour::ShortReply, "too short (47 bytes)"},
        {Behaviour::Unsynchronised, "not synchronised (leap indicator 3)"},
        {Behaviour::Stratum16, "not synchronised (stratum 16)"},
        {Behaviour::KissOfDeath, "refusal (stratum 0, kiss code RATE)"},
        {Behaviour::Version0, "unknown version 0"},
        {Behaviour::BeforeTheGame, "before 2024-01-01: 2000-01-01T00:00:00"},
        // The kernel drops datagrams from another port on a connected socket: nothing arrives at all.
        {Behaviour::WrongPort, "no valid answer within 300 ms"},
        {Behaviour::Silent, "no valid answer within 300 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SntpResponder responder;
        responder.SetTransmitTime(NewYear2024, HalfSecond);
        responder.SetBehaviour(c.behaviour);

        NtpClient::Result rejected = NtpClient::Query(responder.Server(), ShortTimeout);
        EXPECT_FALSE(rejected.success);
        EXPECT_NE(rejected.error.find(c.reason), std::string::npos) << rejected.error;
        // A failed result carries a time of zero ticks, not the time from the refused packet.
        EXPECT_EQ(rejected.time.Ticks(), 0);
        EXPECT_EQ(responder.Requests(), 1);

        // A silent responder sends no bad reply, so there is nothing for a good one to follow.
        if (c.behaviour == Behaviour::Silent) continue;
        // From here the responder follows its bad reply with a good one, and the same query must
        // skip the first and take the second.
        responder.SetAnswerAfterBadReply(true);
        NtpClient::Result accepted = NtpClient::Query(responder.Server(), ShortTimeout);
        EXPECT_TRUE(accepted.success) << accepted.error;
        EXPECT_EQ(accepted.time.ToUniversalTime().Ticks(),
                  DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc).Ticks());
    }
}

TEST(NtpClientTest, UnusableServersFailWithoutWaitingForTheTimeOut) {
    struct Case {
        std::string server;
        const char* reason;
    };
    const Case cases[] = {
        // Loopback reports a closed port at once, long before the 2-second time-out.
        {"127.0.0.1:" + std::to_string(SntpResponder::ClosedPort()), "refused"},
        {"127.0.0.1:notaport", "malformed server"},
        {"", "malformed server"},
    };
    for (const Case& c : cases) {
        // Uses the default time-out, unlike the rejection cases above.
        NtpClient::Result result = NtpClient::Query(c.server);
        EXPECT_FALSE(result.success) << c.server;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.server << ": " << result.error;
        EXPECT_EQ(result.time.Ticks(), 0);
    }
}

TEST(NtpClientTest, QueriesAnIpv6Server) {
    // Optional, so that construction can fail inside the try block while the responder stays
    // usable after it.
    std::optional<SntpResponder> responder;
    try {
        responder.emplace(SntpResponder::Family::Ipv6);
    } catch (const std::runtime_error& e) {
        // A machine without IPv6 on loopback skips the test instead of failing it.
        GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
    }
    responder->SetTransmitTime(NewYear2024, HalfSecond);
    NtpClient::Result result = NtpClient::Query(responder->Server());
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.time.ToUniversalTime().Ticks(),
              DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc).Ticks());
}

// Runs pending actions until one has run, for at most a few seconds of real time.
bool RunPendingWithin(std::chrono::seconds limit) {
    // The steady clock is not moved by changes to the system time, so the limit holds.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (PendingAction::RunPending()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Giving up returns false, so a lost answer fails the caller's assertion instead of hanging
    // the test run.
    return false;
}

TEST(NtpClientTest, GetNetworkTimeHandsTheAnswerToTheMainThread) {
    SntpResponder responder;
    responder.SetTransmitTime(NewYear2024, HalfSecond);
    struct Case {
        std::string server;
        bool success;
        int64_t utcTicks;
    };
    const Case cases[] = {
        {responder.Server(), true, DateTime::FromParts(2024, 1, 1, 0, 0, 0, 500, DateTimeKind::Utc).Ticks()},
        {"127.0.0.1:" + std::to_string(SntpResponder::ClosedPort()), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        int calls = 0;
        // Starts as the opposite of the expected value, and the time below starts as a non-zero
        // one, so a callback that leaves them alone cannot pass.
        bool success = !c.success;
        DateTime time = DateTime::FromParts(2000, 1, 1);
        std::thread::id caller;
        // The handle has to be kept until the answer has run, because destroying it cancels the
        // query.
        NtpClient::Request query = NtpClient::GetNetworkTime(c.server, [&](bool ok, DateTime t) {
            ++calls;
            success = ok;
            time = t;
            caller = std::this_thread::get_id();
        });
        ASSERT_TRUE(RunPendingWithin(std::chrono::seconds(5)));
        EXPECT_FALSE(query.InFlight());
        EXPECT_EQ(calls, 1);
        // The callback runs on the thread that calls RunPending, not on the one that did the
        // query, so it may touch main-thread state without locking.
        EXPECT_EQ(caller, std::this_thread::get_id());
        EXPECT_EQ(success, c.success);
        // A failure hands over zero ticks, compared without conversion because a shift to UTC
        // could change them.
        EXPECT_EQ(c.success ? time.ToUniversalTime().Ticks() : time.Ticks(), c.utcTicks);
        if (c.success) {
            EXPECT_EQ(time.Kind(), DateTimeKind::Local);
        }
    }
}

TEST(NtpClientTest, ACancelledQueryHandsNothingOver) {
    SntpResponder responder;
    responder.SetBehaviour(Behaviour::Silent);
    bool called = false;
    NtpClient::Request query = NtpClient::GetNetworkTime(responder.Server(), [&](bool, DateTime) { called = true; });
    // Waiting for the request to arrive makes sure the cancel hits a query already waiting for its
    // answer, not one that has yet to send.
    ASSERT_TRUE(responder.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_TRUE(query.InFlight());
    query.Cancel();
    // The receive loop sees the stop at once and ends long before the 2-second time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (query.InFlight() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Tells a query that ended from a loop above that ran out of time.
    EXPECT_FALSE(query.InFlight());
    EXPECT_FALSE(PendingAction::HasPending());
    // Run even though nothing should be queued, so a callback that slipped through would set the
    // flag.
    PendingAction::RunPending();
    EXPECT_FALSE(called);
}

// A lookup that cannot be interrupted must not hold up whoever lets go of the query (the game quitting):
// cancelling returns while the lookup is still stuck, and when it comes back at last nothing is handed
// over.
TEST(NtpClientTest, LettingGoOfAStuckQueryDoesNotWaitForIt) {
    // The three ways a handle can give up its query: an explicit cancel, its destructor, and
    // assignment of an empty handle over it.
    enum class LetGo { Cancel, Destroy, Replace };
    for (LetGo how : {LetGo::Cancel, LetGo::Destroy, LetGo::Replace}) {
        SCOPED_TRACE(static_cast<int>(how));
        test::HangingQuery lookup;
        // Shared with the callback, which lives on with the stuck query after the handle is gone.
        auto called = std::make_shared<bool>(false);
        {
            // The callback's copy of the token lives exactly as long as the callback, so the
            // token's expiry shows that the query has dropped it.
            NtpClient::Request query = NtpClient::Start("hanging.example:123", lookup.Work(),
                                                        [called, token = lookup.Token()](bool, DateTime) { *called = true; });
            // Without this wait the handle could be let go before the lookup had begun, and the
            // stuck case would not be tested.
            ASSERT_TRUE(lookup.WaitStarted(1, std::chrono::seconds(5)));
            EXPECT_TRUE(query.InFlight());
            if (how == LetGo::Cancel) query.Cancel();
            if (how == LetGo::Replace) query = NtpClient::Request();
            // Destroy: the handle goes at the end of this block.
        }
        // The lookup is still blocked here, as Open comes only afterwards. A count of 1 would mean
        // it ended without being released.
        EXPECT_EQ(lookup.Finished(), 0) << "letting go waited for the stuck lookup";
        lookup.Open();
        // Only after the query has let go of its callback is it certain that nothing more can be
        // queued, so the checks below must follow this wait.
        ASSERT_TRUE(lookup.WaitExpired(std::chrono::seconds(5))) << "the query thread did not end";
        EXPECT_EQ(lookup.Finished(), 1);
        EXPECT_FALSE(PendingAction::HasPending());
        PendingAction::RunPending();
        EXPECT_FALSE(*called);
    }
}

// The same stand-in left alone: its failure is handed over like a real query's, once it has stopped
// counting as in flight.
TEST(NtpClientTest, AStandInQueryHandsItsFailureOverAfterItEnds) {
    test::HangingQuery lookup;
    lookup.Open();
    // Starts true so that only a callback that ran and saw the query ended can clear it.
    bool inFlightAtAnswer = true;
    int calls = 0;
    // Declared before the start because the callback reads it by reference. The assignment is
    // complete by then, as the callback runs only inside RunPendingWithin on this thread.
    NtpClient::Request query;
    query = NtpClient::Start("hanging.example:123", lookup.Work(), [&](bool success, DateTime time) {
        ++calls;
        inFlightAtAnswer = query.InFlight();
        EXPECT_FALSE(success);
        EXPECT_EQ(time.Ticks(), 0);
    });
    ASSERT_TRUE(RunPendingWithin(std::chrono::seconds(5)));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(inFlightAtAnswer);
}

}  // namespace
}  // namespace game
