#include "core/CustomDateTime.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/NtpClient.h"
#include "engine/Log.h"
#include "engine/OneShotTimer.h"
#include "engine/Settings.h"
#include "engine/Stopwatch.h"
#include "engine/TimeSource.h"

namespace game {

engine::Event<> CustomDateTime::OnGetTime;

namespace {

struct ClockState {
    // Main thread.
    bool inited = false;
    engine::DateTime localTime;
    engine::DateTime _startTime;
    engine::Stopwatch stopWatch;
    std::unique_ptr<engine::OneShotTimer> timer;
    std::atomic<bool> _isAvailable{false};
    int failures = 0;  // failed queries in a row, for the retry's back-off

    // Shared with the retry timer's thread.
    std::mutex queryMutex;
    std::optional<std::string> serverOverride;
    std::string server;
    NtpClient::Work queryOverride;  // tests
    NtpClient::Request query;
    bool shuttingDown = false;
    std::atomic<int> queryCount{0};
    // Answers of queries started before the last reset are dropped.
    std::atomic<uint64_t> generation{0};
};

// Never destroyed: a timer or query thread must not outlive the state it uses at process exit.
// Shutdown is what ends them.
ClockState& State() {
    static ClockState* state = new ClockState();
    return *state;
}

// The command line's server, else the settings' when it can be asked at all, else the default.
std::string ResolveServer(const ClockState& state, bool warn = false) {
    if (state.serverOverride) return *state.serverOverride;
    std::string server = engine::Settings::Shared().GetString(CustomDateTime::ServerKey, CustomDateTime::DefaultServer);
    if (NtpClient::SplitServer(server)) return server;
    if (warn)
        engine::Log::Warning("Settings: " + std::string(CustomDateTime::ServerKey) + " \"" + server +
                             "\" is no HOST:PORT with a port from 1 to 65535; using " + CustomDateTime::DefaultServer);
    return CustomDateTime::DefaultServer;
}

void StartQuery() {
    ClockState& state = State();
    std::lock_guard lock(state.queryMutex);
    if (state.shuttingDown) return;
    // One query at a time: a retry that comes while one still runs (a slow name lookup in a fast-forward)
    // starts nothing, and that query's own failure arms the next retry. Nothing here waits for it.
    if (state.query.InFlight()) return;
    uint64_t generation = state.generation.load();
    state.queryCount.fetch_add(1);
    auto answer = [generation](bool success, engine::DateTime time) {
        if (State().generation.load() == generation) CustomDateTime::UpdateTime(success, time);
    };
    state.query = state.queryOverride ? NtpClient::Start(state.server, state.queryOverride, answer)
                                      : NtpClient::GetNetworkTime(state.server, answer);
}

void RequireAvailable() {
    if (!State()._isAvailable.load()) throw std::runtime_error("DateTime not available");
}

}  // namespace

void CustomDateTime::Init() {
    ClockState& state = State();
    if (state.inited) return;
    state.inited = true;
    state.stopWatch.Restart();
    state._isAvailable = false;
    state.localTime = engine::TimeSource::LocalNow();
    {
        std::lock_guard lock(state.queryMutex);
        state.shuttingDown = false;
        state.server = ResolveServer(state, true);
    }
    // Made before the first query so an answer can never find it missing; armed only after a failure.
    state.timer = std::make_unique<engine::OneShotTimer>(RetryMilliseconds, &CustomDateTime::ElapsedHandler);
    StartQuery();
}

bool CustomDateTime::IsAvailable() { return State()._isAvailable.load(); }

engine::DateTime CustomDateTime::Now() {
    RequireAvailable();
    ClockState& state = State();
    return state._startTime + state.stopWatch.Elapsed();
}

engine::DateTime CustomDateTime::NowLocal() {
    ClockState& state = State();
    return state.localTime + state.stopWatch.Elapsed();
}

engine::DateTime CustomDateTime::StartTime() {
    RequireAvailable();
    return State()._startTime;
}

void CustomDateTime::UpdateTime(bool success, engine::DateTime time) {
    ClockState& state = State();
    if (state._isAvailable) return;  // the first network time is final
    if (!success) {
        ++state.failures;
        if (state.timer) state.timer->Start(RetryDelayMilliseconds(state.failures));
        return;
    }
    state._startTime = time - state.stopWatch.Elapsed();
    state._isAvailable = true;
    if (state.timer) state.timer->Stop();
    OnGetTime.Invoke();
}

int CustomDateTime::RetryDelayMilliseconds(int failures) {
    int delay = RetryMilliseconds;
    for (int i = QuickRetries; i < failures && delay < MaxRetryMilliseconds; ++i) delay *= 2;
    return std::min(delay, MaxRetryMilliseconds);
}

void CustomDateTime::ElapsedHandler() { StartQuery(); }

void CustomDateTime::SetServer(std::string server) {
    ClockState& state = State();
    std::lock_guard lock(state.queryMutex);
    state.serverOverride = server;
    if (state.inited) state.server = std::move(server);
}

std::string CustomDateTime::Server() {
    ClockState& state = State();
    std::lock_guard lock(state.queryMutex);
    return state.inited ? state.server : ResolveServer(state);
}

int CustomDateTime::QueryCount() { return State().queryCount.load(); }

bool CustomDateTime::QueryInFlight() {
    ClockState& state = State();
    std::lock_guard lock(state.queryMutex);
    return state.query.InFlight();
}

void CustomDateTime::SetQueryForTests(NtpClient::Work work) {
    ClockState& state = State();
    std::lock_guard lock(state.queryMutex);
    state.queryOverride = std::move(work);
}

void CustomDateTime::Shutdown() {
    ClockState& state = State();
    {
        std::lock_guard lock(state.queryMutex);
        state.shuttingDown = true;  // a retry that fires now starts nothing
    }
    state.timer.reset();  // waits for a handler that is already running (it only starts a thread)
    std::lock_guard lock(state.queryMutex);
    // Cancelled, not joined: a query stuck in name resolution finishes on its own, handing nothing over.
    state.query.Cancel();
    state.query = NtpClient::Request();
}

void CustomDateTime::ResetForTests() {
    Shutdown();
    ClockState& state = State();
    state.generation.fetch_add(1);
    state.inited = false;
    state._isAvailable = false;
    state.localTime = engine::DateTime();
    state._startTime = engine::DateTime();
    state.stopWatch.Reset();
    state.queryCount = 0;
    state.failures = 0;
    {
        std::lock_guard lock(state.queryMutex);
        state.serverOverride.reset();
        state.queryOverride = nullptr;
        state.server.clear();
        state.shuttingDown = false;
    }
    OnGetTime.Clear();
}

}  // namespace game
