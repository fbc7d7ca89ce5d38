#pragma once
// A stand-in for a network-time query stuck where it cannot be interrupted (a name lookup without a
// network): it ignores its stop token and returns only once the test opens the gate (or after a safety
// limit, so a fault shows as a failed check and not as a hung test). Its state is shared with the query
// threads, which may outlive the test's handle on them.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/NtpClient.h"

namespace game::test {

class HangingQuery {
public:
    static constexpr std::chrono::seconds SafetyLimit{10};

    HangingQuery();

    // The work to hand to NtpClient::Start or CustomDateTime::SetQueryForTests; it fails with
    // "stand-in lookup" once let go.
    NtpClient::Work Work() const;

    bool WaitStarted(int count, std::chrono::milliseconds limit) const;
    void Open();
    int Started() const;
    int Finished() const;
    // The most queries that were stuck at the same time.
    int MostAtOnce() const;
    // A share of the state, for a callback to carry: a hand-over still pending keeps it alive.
    std::shared_ptr<void> Token() const;
    // Waits until this object alone holds the state: every query thread has ended and no pending
    // hand-over carries a token. False after the limit.
    bool WaitExpired(std::chrono::milliseconds limit);

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace game::test
