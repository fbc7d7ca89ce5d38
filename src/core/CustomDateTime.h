#pragma once
// The game's own clock. The device's clock can be set by the player, so rewards for time away use
// network time taken once at start-up plus a monotonic stopwatch (Now), and everything else uses the
// device's time taken once at start-up plus the same stopwatch (NowLocal), which is immune to clock
// changes made while the game runs. All readings are local date-times.
//
// Init starts one network query; a failure arms a one-shot retry timer whose handler starts the next
// query, until one succeeds. The first retries come after 6 seconds (a network that comes up just after
// start-up is found at once); from then on each wait doubles up to a few minutes, so a game left
// offline for hours does not keep a query thread busy. At most one query runs at a time, and nothing ever waits for one
// (quitting included). Answers arrive on the main thread through PendingAction. The
// stopwatch and the device time come from engine::TimeSource, so the headless virtual clock moves the
// readings and the retry timer together. Class-wide state; main thread only unless noted.
#include <string>

#include "core/NtpClient.h"
#include "engine/DateTime.h"
#include "engine/Event.h"

namespace game {

class CustomDateTime {
public:
    static constexpr int RetryMilliseconds = 6000;
    static constexpr int QuickRetries = 3;  // failures answered after RetryMilliseconds
    static constexpr int MaxRetryMilliseconds = 192000;
    // The wait before the next query after this many failures in a row (1 or more): RetryMilliseconds
    // for the first QuickRetries, then twice the one before, at most MaxRetryMilliseconds.
    static int RetryDelayMilliseconds(int failures);
    static constexpr const char* ServerKey = "NtpServer";
    static constexpr const char* DefaultServer = "pool.ntp.org:123";

    // Starts the clock; only the first call acts (later scenes call it again).
    static void Init();

    static bool IsAvailable();  // network time has arrived (any thread)
    // Network time now; throws std::runtime_error("DateTime not available") before it has arrived.
    static engine::DateTime Now();
    // Device time at Init plus the stopwatch; before Init the zero date-time.
    static engine::DateTime NowLocal();
    // The network time at which the stopwatch read zero; throws like Now.
    static engine::DateTime StartTime();

    // Invoked once, on the main thread, when network time arrives; a subscriber stays while it holds its
    // connection.
    static engine::Event<> OnGetTime;

    // A query's answer (main thread): a failure arms the retry timer for RetryDelayMilliseconds of the
    // failures so far, a success makes Now available.
    static void UpdateTime(bool success, engine::DateTime time);
    // The retry timer's handler (timer thread): starts the next query.
    static void ElapsedHandler();

    // The time server, "host:port"; by default the settings value ServerKey, else DefaultServer.
    // Meant for before Init (the command line); later it applies from the next retry on.
    static void SetServer(std::string server);
    static std::string Server();
    // Network queries started since Init (diagnostics).
    static int QueryCount();
    // A query has been started and has no result yet (any thread).
    static bool QueryInFlight();
    // Runs this in place of the network query from the next query on (tests stand in for a server or a
    // name lookup that never answers); ResetForTests goes back to the network.
    static void SetQueryForTests(NtpClient::Work work);

    // Stops the retry timer and cancels a running query without waiting for it, so the process can exit
    // at once. The readings keep working; Init does not start the clock again.
    static void Shutdown();
    // Shutdown, then back to "not started": no server override, no subscribers, stale answers ignored.
    static void ResetForTests();
};

}  // namespace game
