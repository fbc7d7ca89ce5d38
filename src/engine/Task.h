#pragma once
// Resumable per-frame tasks as C++20 coroutines. A task belongs to a host (usually a node): stopping the
// host, deactivating or destroying its node ends its tasks. A task waits with
//   co_await WaitForSeconds{s};          // game time: frozen while the time scale is 0
//   co_await WaitForSecondsRealtime{s};  // real time: ignores the time scale
//   co_await NextFrame{};                // the next frame's task phase
//   co_await EndOfFrame{};               // the end of this frame (after the task phase)
//   co_await OtherTask();                // runs it to its end inside this task
// Every wait lasts at least until the next frame. Starting a task runs it at once up to its first wait.
// Coroutine frames come from free lists refilled a block of many frames at a time (through operator
// new, so allocation counters see them), so a steady stream of short tasks does not allocate.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <vector>

namespace engine {

struct WaitForSeconds { float seconds; };
struct WaitForSecondsRealtime { float seconds; };
struct NextFrame {};
struct EndOfFrame {};

class TaskScheduler;

class Task {
public:
    struct promise_type {
        uint32_t record = UINT32_MAX;  // the scheduler record of the chain this frame runs in
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        struct WaitAwaiter {
            int kind;
            double seconds;
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        WaitAwaiter await_transform(WaitForSeconds w) { return {1, w.seconds}; }
        WaitAwaiter await_transform(WaitForSecondsRealtime w) { return {2, w.seconds}; }
        WaitAwaiter await_transform(NextFrame) { return {3, 0}; }
        WaitAwaiter await_transform(EndOfFrame) { return {4, 0}; }
        Task&& await_transform(Task&& child) { return static_cast<Task&&>(child); }

        static void* operator new(std::size_t size);
        static void operator delete(void* pointer, std::size_t size);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : _handle(h) {}
    Task(Task&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    ~Task();

    // Awaiting a task runs it as part of the awaiting task's chain.
    bool await_ready() const noexcept { return !_handle || _handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

    Handle Release() { Handle h = _handle; _handle = {}; return h; }
    bool Valid() const { return static_cast<bool>(_handle); }

private:
    Handle _handle;
};

// Refers to a started task; stays safe to use after the task has ended.
class TaskHandle {
public:
    TaskHandle() = default;
    bool IsRunning() const;
    void Stop();  // ends the task (at once, or as soon as it suspends if it is running right now)
    explicit operator bool() const { return IsRunning(); }

private:
    friend class TaskScheduler;
    TaskHandle(uint32_t index, uint32_t generation) : _index(index), _generation(generation) {}
    uint32_t _index = UINT32_MAX;
    uint32_t _generation = 0;
};

class TaskHost {
public:
    TaskHost() = default;
    TaskHost(const TaskHost&) = delete;
    TaskHost& operator=(const TaskHost&) = delete;
    virtual ~TaskHost();

    // Starts the task and runs it up to its first wait. A host that cannot run tasks now (an inactive
    // node) logs a warning and returns a handle that is not running.
    TaskHandle StartTask(Task task);
    void StopAllTasks();
    size_t RunningTaskCount() const;
    // Room for this many running tasks, so that a host built ahead of its use (a pooled node) starts
    // them allocating nothing.
    void ReserveTasks(size_t count) { _tasks.reserve(count); }
    virtual bool CanRunTasks() const { return true; }

private:
    friend class TaskScheduler;
    std::vector<TaskHandle> _tasks;
};

// Runs the tasks; the frame loop drives it. One per process (main thread only).
class TaskScheduler {
public:
    static TaskScheduler& Instance();

    // Called by the frame loop: the clocks of this frame, then the two phases.
    void BeginFrame(uint64_t frame, double gameTime, double realTime);
    void ResumeTaskPhase();
    void ResumeEndOfFramePhase();

    size_t RunningCount() const;
    // The host of every running task, in start-slot order (a host appears once per task); for naming
    // what outlived its test.
    std::vector<const TaskHost*> RunningHosts() const;
    // Stops every task of every host (used between tests and at shutdown).
    void StopAll();

private:
    friend class Task;
    friend class TaskHandle;
    friend class TaskHost;
    struct Record;
    TaskScheduler();
    ~TaskScheduler();
    TaskHandle Start(TaskHost* host, Task task);
    void Stop(TaskHandle handle);
    bool IsRunning(TaskHandle handle) const;
    Record* Find(TaskHandle handle) const;
    void Resume(uint32_t index);
    void Finish(uint32_t index);
    void Detach(uint32_t index);  // off its host's list
    void Wait(uint32_t record, std::coroutine_handle<> current, int kind, double seconds);
    // Resumes, in record order, the tasks that the phase found due.
    void ResumeDue();

    struct Impl;
    Impl* _impl;
};

}  // namespace engine
