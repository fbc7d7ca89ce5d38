#pragma once
// One SNTP query for the trusted clock. The player can set the device's clock, so rewards for time away
// are measured against a time server instead. Each query is independent and runs on its own thread; its
// answer reaches the game only through the main thread's pending-action slot.
//
// The query thread is never joined: name resolution cannot be interrupted and can take seconds without a
// network, and quitting must not wait for it. The thread owns what it uses (shared with its Request
// handle), so it can finish safely whenever it finishes; a cancelled query hands nothing over.
//
// The answer is checked before it is believed: it must be at least 48 bytes, come from the server's
// address and port, be in server mode, echo the random transmit stamp of our request as its origin stamp,
// come from a synchronised server (leap indicator not 3, stratum 1 to 15: stratum 0 is a refusal) of
// version 1 to 4, and carry a non-zero transmit stamp no earlier than EarliestTime. A datagram that fails a check is ignored and the query keeps
// waiting for a good one until the receive time-out, so a stray or forged packet cannot end a query that
// the real server would still answer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "engine/DateTime.h"

namespace game {

class NtpClient {
public:
    // success false comes with the zero date-time; on success the time is the device's local time.
    using Callback = std::function<void(bool success, engine::DateTime time)>;

    struct Result {
        bool success = false;
        engine::DateTime time;  // local time on success, the zero date-time otherwise
        std::string error;      // why the query failed (for the log)
    };

    static constexpr int ReceiveTimeoutMilliseconds = 2000;
    static constexpr const char* DefaultPort = "123";

    // What a query thread runs: Query, or a stand-in in tests (a resolver that hangs, say). It should
    // look at the stop token where it can.
    using Work = std::function<Result(std::stop_token stop)>;

    // The handle of one running query. Destroying it cancels the query; neither waits for the thread.
    class Request {
    public:
        Request() = default;
        Request(Request&& other) noexcept = default;
        Request& operator=(Request&& other) noexcept;  // cancels the query this handle had
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        // Once this returns the query hands nothing over; its thread ends on its own.
        void Cancel();
        // The query is still resolving, sending or waiting for its answer; false once it has its result
        // (before that result is handed over) and for an empty handle.
        bool InFlight() const;

        struct State;

    private:
        friend class NtpClient;
        explicit Request(std::shared_ptr<State> state) : _state(std::move(state)) {}
        std::shared_ptr<State> _state;
    };

    // Starts one query of server ("host:port", "[v6-address]:port"; the port defaults to 123) on a new
    // thread. The callback is handed to the main thread through PendingAction.
    [[nodiscard]] static Request GetNetworkTime(std::string server, Callback callback);
    // The same with other work in place of the query; server only names it in the log.
    [[nodiscard]] static Request Start(std::string server, Work work, Callback callback);

    // The query itself, on the calling thread. Checks the stop token a few times a second.
    static Result Query(const std::string& server, int timeoutMilliseconds = ReceiveTimeoutMilliseconds,
                        std::stop_token stop = {});

    // Seconds below this belong to the era that starts in 2036, at or above it to the one from 1900.
    static constexpr uint32_t EraSplitSeconds = 0x80000000u;

    // Network time of an NTP timestamp (seconds and 2^-32 fractions since the start of its era: 1900-01-01,
    // or 2036-02-07 06:28:16 when the top bit of the seconds is clear), universal time, whole milliseconds
    // (the fraction is truncated).
    static engine::DateTime TimeFromTimestamp(uint32_t seconds, uint32_t fraction);

    // No answer before this is believed (2024-01-01 UTC, before the game existed).
    static engine::DateTime EarliestTime();

    // Host and port of a server string; empty when it is malformed.
    static std::optional<std::pair<std::string, std::string>> SplitServer(std::string_view server);
};

}  // namespace game
