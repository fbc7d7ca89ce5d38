#include "engine/Task.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "engine/Log.h"

namespace engine {

namespace {

// Free lists of coroutine frames by 64-byte size class; frames above the largest class use the heap.
// A class that runs dry gets a block of frames at once: one allocation for the next several frames,
// so a game that starts a few more tasks of a kind than ever before (two warps' fades at once) does
// not allocate each time it beats its record.
constexpr std::size_t FrameClass = 64;
constexpr std::size_t FrameClasses = 64;  // up to 4 KiB
constexpr std::size_t FramesPerBlock = 32;

struct FreeFrame { FreeFrame* next; };

struct FramePool {
    FreeFrame* lists[FrameClasses] = {};
    // Every block, chained through its first bytes (a header as aligned as the frames after it), so
    // that they stay reachable from here until the process ends.
    void* blocks = nullptr;
    static constexpr std::size_t BlockHeader = alignof(std::max_align_t);

    FreeFrame* Refill(std::size_t cls) {
        const std::size_t frameSize = cls * FrameClass;
        auto* block = static_cast<unsigned char*>(::operator new(BlockHeader + frameSize * FramesPerBlock));
        *reinterpret_cast<void**>(block) = blocks;
        blocks = block;
        for (std::size_t i = FramesPerBlock; i-- > 0;) {
            auto* frame = reinterpret_cast<FreeFrame*>(block + BlockHeader + i * frameSize);
            frame->next = lists[cls];
            lists[cls] = frame;
        }
        return lists[cls];
    }
};

FramePool& Frames() {
    // Never destroyed, like the scheduler: tasks may end during static destruction, and their frames
    // go back here.
    static FramePool* pool = new FramePool;
    return *pool;
}

enum WaitKind { WaitNone = 0, WaitGame = 1, WaitReal = 2, WaitNextFrame = 3, WaitEndOfFrame = 4 };

}  // namespace

void* Task::promise_type::operator new(std::size_t size) {
    std::size_t cls = (size + FrameClass - 1) / FrameClass;
    if (cls < FrameClasses) {
        FramePool& pool = Frames();
        FreeFrame* frame = pool.lists[cls] ? pool.lists[cls] : pool.Refill(cls);
        pool.lists[cls] = frame->next;
        return frame;
    }
    return ::operator new(size);
}

void Task::promise_type::operator delete(void* pointer, std::size_t size) {
    std::size_t cls = (size + FrameClass - 1) / FrameClass;
    if (cls < FrameClasses) {
        auto* frame = static_cast<FreeFrame*>(pointer);
        frame->next = Frames().lists[cls];
        Frames().lists[cls] = frame;
        return;
    }
    ::operator delete(pointer);
}

struct TaskScheduler::Record {
    uint32_t generation = 0;
    bool used = false;
    TaskHost* host = nullptr;
    Task::Handle root;
    std::coroutine_handle<> current;
    int wait = WaitNone;
    double deadline = 0;
    uint64_t readyFrame = 0;
    int executing = 0;
    bool stopRequested = false;
    uint32_t hostSlot = 0;  // where the host lists this task, while it does
};

// A waiting task as the phases find it: its record, the record's generation when it began to wait,
// and for timed waits the deadline. An entry whose record has moved on (resumed, stopped, reused) is
// stale and dropped when it comes up.
struct Waiter {
    double deadline;
    uint32_t index : 29;  // far more records than a game runs tasks
    uint32_t kind : 3;
    uint32_t generation;
};
static_assert(sizeof(Waiter) == 16, "a waiter fits four to a cache line");

// Timed waits sorted by deadline, latest first, with the earliest deadline kept beside it: a frame
// before it looks at none of them, and a frame after it takes only those that fell due off the end.
// In the late game a couple of waits fall due per frame among a few dozen: walking them all each
// frame cost more than a sorted insertion (a binary search and a short move), and a heap's sifting
// more than both. The phase resumes what fell due in record order anyway.
struct Timers {
    std::vector<Waiter> entries;
    double earliest = std::numeric_limits<double>::infinity();
    std::vector<Waiter> held;  // due by the clock but not yet runnable, put back after a take
};

namespace {
// The timers' order: the latest deadline first.
bool LaterDeadline(const Waiter& a, const Waiter& b) { return a.deadline > b.deadline; }

void InsertTimer(std::vector<Waiter>& entries, const Waiter& w) {
    entries.insert(std::upper_bound(entries.begin(), entries.end(), w, LaterDeadline), w);
}
}  // namespace

struct TaskScheduler::Impl {
    // Room for this many tasks at once from the start, in every container below: a game that runs
    // more than its busiest stretch so far would otherwise allocate the first time it does, in play.
    static constexpr size_t InitialRoom = 512;

    Impl() {
        records.reserve(InitialRoom);
        freeSlots.reserve(InitialRoom);
        for (auto* list : {&gameTimers.entries, &realTimers.entries, &gameTimers.held, &realTimers.held, &nextFrame, &endOfFrame, &due})
            list->reserve(InitialRoom);
    }

    // Indexed by the handles; a record is only ever reached through its index, so the vector may move.
    std::vector<Record> records;
    // A min-heap: a new task takes the lowest free slot, so tasks started one after another run in the
    // order they were started, whatever slots the tasks before them left free.
    std::vector<uint32_t> freeSlots;
    uint64_t frame = 0;
    double gameTime = 0;
    double realTime = 0;
    bool inEndOfFrame = false;
    size_t running = 0;
    // Who waits for what; every container keeps its room, so a frame allocates nothing once the game
    // has run its largest number of tasks.
    Timers gameTimers;
    Timers realTimers;
    std::vector<Waiter> nextFrame;
    std::vector<Waiter> endOfFrame;
    std::vector<Waiter> due;          // what a phase resumes, in record order

    // Whether the entry's record still waits as the entry says.
    bool Waiting(const Waiter& w) const;
    void PushTimer(Timers& timers, const Waiter& w);
    // Moves the entries that fell due (and may run in this frame) to due.
    void TakeDueTimers(Timers& timers, double now);
    void TakeDue(std::vector<Waiter>& waiting);
};

TaskScheduler& TaskScheduler::Instance() {
    // Never destroyed: hosts that outlive static destruction (the scene, a component stopping its tasks
    // on the way out) may still reach it.
    static TaskScheduler* scheduler = new TaskScheduler;
    return *scheduler;
}

TaskScheduler::TaskScheduler() : _impl(new Impl) {}
TaskScheduler::~TaskScheduler() {
    StopAll();
    delete _impl;
}

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    if (h.promise().continuation) return h.promise().continuation;
    return std::noop_coroutine();
}

void Task::promise_type::WaitAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    TaskScheduler::Instance().Wait(h.promise().record, h, kind, seconds);
}

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (_handle) _handle.destroy();
        _handle = o._handle;
        o._handle = {};
    }
    return *this;
}

Task::~Task() {
    if (_handle) _handle.destroy();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
    _handle.promise().record = parent.promise().record;
    _handle.promise().continuation = parent;
    return _handle;
}

void Task::await_resume() {
    if (_handle && _handle.promise().exception) std::rethrow_exception(_handle.promise().exception);
}

bool TaskHandle::IsRunning() const { return TaskScheduler::Instance().IsRunning(*this); }
void TaskHandle::Stop() { TaskScheduler::Instance().Stop(*this); }

TaskHost::~TaskHost() { StopAllTasks(); }

TaskHandle TaskHost::StartTask(Task task) {
    if (!task.Valid()) return {};
    if (!CanRunTasks()) {
        Log::Warning("Task not started: its host is inactive");
        return {};
    }
    return TaskScheduler::Instance().Start(this, std::move(task));
}

void TaskHost::StopAllTasks() {
    // Stopping a task takes it off this list at once (also one that is running right now).
    while (!_tasks.empty()) _tasks.back().Stop();
}

size_t TaskHost::RunningTaskCount() const { return _tasks.size(); }

TaskScheduler::Record* TaskScheduler::Find(TaskHandle handle) const {
    if (handle._index >= _impl->records.size()) return nullptr;
    Record& r = _impl->records[handle._index];
    if (!r.used || r.generation != handle._generation) return nullptr;
    return &r;
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
    Record* r = Find(handle);
    return r && !r->stopRequested;
}

TaskHandle TaskScheduler::Start(TaskHost* host, Task task) {
    uint32_t index;
    if (!_impl->freeSlots.empty()) {
        std::pop_heap(_impl->freeSlots.begin(), _impl->freeSlots.end(), std::greater<>{});
        index = _impl->freeSlots.back();
        _impl->freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(_impl->records.size());
        _impl->records.emplace_back();
        // Every record may be free at once: the free list grows with the records, not later in Finish.
        _impl->freeSlots.reserve(_impl->records.capacity());
    }
    Record& r = _impl->records[index];
    r.used = true;
    r.host = host;
    r.root = task.Release();
    r.root.promise().record = index;
    r.current = r.root;
    r.wait = WaitNone;
    r.stopRequested = false;
    r.executing = 0;
    ++_impl->running;
    TaskHandle handle(index, r.generation);
    r.hostSlot = static_cast<uint32_t>(host->_tasks.size());
    host->_tasks.push_back(handle);
    Resume(index);
    return handle;
}

void TaskScheduler::Wait(uint32_t index, std::coroutine_handle<> current, int kind, double seconds) {
    Record& r = _impl->records[index];
    r.current = current;
    r.wait = kind;
    r.readyFrame = _impl->frame + 1;
    if (kind == WaitGame) r.deadline = _impl->gameTime + seconds;
    else if (kind == WaitReal) r.deadline = _impl->realTime + seconds;
    else if (kind == WaitEndOfFrame && !_impl->inEndOfFrame) r.readyFrame = _impl->frame;
    const Waiter w{r.deadline, index, static_cast<uint32_t>(kind), r.generation};
    switch (kind) {
        case WaitGame: _impl->PushTimer(_impl->gameTimers, w); break;
        case WaitReal: _impl->PushTimer(_impl->realTimers, w); break;
        case WaitNextFrame: _impl->nextFrame.push_back(w); break;
        case WaitEndOfFrame: _impl->endOfFrame.push_back(w); break;
        default: break;
    }
}

bool TaskScheduler::Impl::Waiting(const Waiter& w) const {
    const Record& r = records[w.index];
    if (!r.used || r.generation != w.generation || r.wait != w.kind) return false;
    return (w.kind != WaitGame && w.kind != WaitReal) || r.deadline == w.deadline;
}

void TaskScheduler::Impl::PushTimer(Timers& timers, const Waiter& w) {
    // Stopped tasks leave stale entries until their deadlines pass; sweep them when they pile up, and
    // before the list would grow, so that it grows only for waits that are really there.
    std::vector<Waiter>& entries = timers.entries;
    if ((entries.size() >= 64 && entries.size() > 2 * running) || entries.size() == entries.capacity()) {
        std::erase_if(entries, [&](const Waiter& t) { return !Waiting(t); });  // keeps the order
    }
    InsertTimer(entries, w);
    timers.earliest = entries.back().deadline;
}

void TaskScheduler::Impl::TakeDueTimers(Timers& timers, double now) {
    constexpr double Epsilon = 1e-9;
    const double limit = now + Epsilon;
    if (!(timers.earliest <= limit)) return;  // nothing fell due
    // Off the end while due: stale ones are dropped, runnable ones go to due, and those that may run
    // only from a later frame are held and put back.
    std::vector<Waiter>& entries = timers.entries;
    while (!entries.empty() && entries.back().deadline <= limit) {
        const Waiter w = entries.back();
        entries.pop_back();
        if (!Waiting(w)) continue;
        if (records[w.index].readyFrame <= frame) due.push_back(w);
        else timers.held.push_back(w);
    }
    for (const Waiter& w : timers.held) InsertTimer(entries, w);
    timers.held.clear();
    timers.earliest = entries.empty() ? std::numeric_limits<double>::infinity() : entries.back().deadline;
}

void TaskScheduler::Impl::TakeDue(std::vector<Waiter>& waiting) {
    // Those that may run only from a later frame stay, in order; stale ones go.
    size_t kept = 0;
    for (const Waiter& w : waiting) {
        if (!Waiting(w)) continue;
        if (records[w.index].readyFrame > frame) waiting[kept++] = w;
        else due.push_back(w);
    }
    waiting.resize(kept);
}

void TaskScheduler::ResumeDue() {
    // In record order, as a walk over all the records would: the order in which tasks of one frame
    // run (and draw random numbers) does not depend on how they were found.
    auto& due = _impl->due;
    std::sort(due.begin(), due.end(), [](const Waiter& a, const Waiter& b) { return a.index < b.index; });
    for (size_t i = 0; i < due.size(); ++i) {
        const Waiter w = due[i];
        const Record& r = _impl->records[w.index];
        if (_impl->Waiting(w) && !r.stopRequested && !r.executing) Resume(w.index);
    }
    due.clear();
}

void TaskScheduler::Resume(uint32_t index) {
    Record* r = &_impl->records[index];
    r->wait = WaitNone;
    ++r->executing;
    r->current.resume();
    r = &_impl->records[index];  // the task may have started others, and the records moved
    --r->executing;
    if (r->root.done()) {
        if (r->root.promise().exception) {
            try {
                std::rethrow_exception(r->root.promise().exception);
            } catch (const std::exception& e) {
                Log::Error(std::string("Task ended by an exception: ") + e.what());
            } catch (...) {
                Log::Error("Task ended by an unknown exception");
            }
        }
        Finish(index);
    } else if (r->stopRequested && r->executing == 0) {
        Finish(index);
    }
}

void TaskScheduler::Detach(uint32_t index) {
    // The host's list holds running tasks only: the last entry takes the leaving one's place.
    Record& r = _impl->records[index];
    if (!r.host) return;
    std::vector<TaskHandle>& tasks = r.host->_tasks;
    const TaskHandle moved = tasks.back();
    tasks[r.hostSlot] = moved;
    _impl->records[moved._index].hostSlot = r.hostSlot;
    tasks.pop_back();
    r.host = nullptr;
}

void TaskScheduler::Finish(uint32_t index) {
    Detach(index);
    Record& r = _impl->records[index];
    Task::Handle root = r.root;
    r.root = {};
    r.current = {};
    r.used = false;
    r.host = nullptr;
    ++r.generation;
    --_impl->running;
    _impl->freeSlots.push_back(index);
    std::push_heap(_impl->freeSlots.begin(), _impl->freeSlots.end(), std::greater<>{});
    if (root) root.destroy();  // destroys the awaited children with it
}

void TaskScheduler::Stop(TaskHandle handle) {
    Record* r = Find(handle);
    if (!r || r->stopRequested) return;
    r->stopRequested = true;
    Detach(handle._index);
    if (r->executing == 0) Finish(handle._index);
}

void TaskScheduler::BeginFrame(uint64_t frame, double gameTime, double realTime) {
    _impl->frame = frame;
    _impl->gameTime = gameTime;
    _impl->realTime = realTime;
}

void TaskScheduler::ResumeTaskPhase() {
    _impl->inEndOfFrame = false;
    _impl->due.clear();
    _impl->TakeDue(_impl->nextFrame);
    _impl->TakeDueTimers(_impl->gameTimers, _impl->gameTime);
    _impl->TakeDueTimers(_impl->realTimers, _impl->realTime);
    ResumeDue();
}

void TaskScheduler::ResumeEndOfFramePhase() {
    _impl->inEndOfFrame = true;
    _impl->due.clear();
    _impl->TakeDue(_impl->endOfFrame);
    ResumeDue();
    _impl->inEndOfFrame = false;
}

size_t TaskScheduler::RunningCount() const { return _impl->running; }

std::vector<const TaskHost*> TaskScheduler::RunningHosts() const {
    std::vector<const TaskHost*> hosts;
    for (const Record& r : _impl->records)
        if (r.used && !r.stopRequested) hosts.push_back(r.host);
    return hosts;
}

void TaskScheduler::StopAll() {
    for (uint32_t i = 0; i < _impl->records.size(); ++i) {
        Record& r = _impl->records[i];
        if (r.used && r.executing == 0) {
            Finish(i);
        } else if (r.used) {
            r.stopRequested = true;
            Detach(i);
        }
    }
}

}  // namespace engine
