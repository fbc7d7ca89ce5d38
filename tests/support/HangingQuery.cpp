/*
 * Provides lookups that block until Open is called and then return an error, so a test can hold
 * them in flight and count them. The counters live in a shared State under one lock, and each
 * change wakes the waiting side.
 */
#include "support/HangingQuery.h"

#include <algorithm>
#include <thread>

namespace game::test {

struct HangingQuery::State {
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    bool open = false;
    int started = 0;
    int finished = 0;
    int running = 0;
    int mostAtOnce = 0;
};

HangingQuery::HangingQuery() : _state(std::make_shared<State>()) {}

NtpClient::Work HangingQuery::Work() const {
    // The copied pointer keeps State alive when the work outlives this object. The stop token is
    // ignored, so a stop request does not end the wait.
    return [state = _state](std::stop_token) {
        std::unique_lock guard(state->lock);
        ++state->started;
        state->mostAtOnce = std::max(state->mostAtOnce, ++state->running);
        state->changed.notify_all();
        // The lock is released while waiting, so further lookups can enter and be counted;
        // SafetyLimit ends the wait if Open never comes.
        state->changed.wait_for(guard, SafetyLimit, [&] { return state->open; });
        --state->running;
        ++state->finished;
        state->changed.notify_all();
        NtpClient::Result result;
        result.error = "stand-in lookup";
        return result;
    };
}

bool HangingQuery::WaitStarted(int count, std::chrono::milliseconds limit) const {
    std::unique_lock guard(_state->lock);
    return _state->changed.wait_for(guard, limit, [&] { return _state->started >= count; });
}

void HangingQuery::Open() {
    std::lock_guard guard(_state->lock);
    _state->open = true;
    _state->changed.notify_all();
}

int HangingQuery::Started() const {
    std::lock_guard guard(_state->lock);
    return _state->started;
}

int HangingQuery::Finished() const {
    std::lock_guard guard(_state->lock);
    return _state->finished;
}

int HangingQuery::MostAtOnce() const {
    std::lock_guard guard(_state->lock);
    return _state->mostAtOnce;
}

std::shared_ptr<void> HangingQuery::Token() const { return _state; }

bool HangingQuery::WaitExpired(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // One owner is this object itself; running work, stored work and a held Token each add
    // another.
    while (_state.use_count() > 1) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace game::test
