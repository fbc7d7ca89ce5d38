#pragma once
// Writes saves on a thread of its own, so that flushing the file and its folder to disk (which can take
// tens of milliseconds on a busy disk) never stalls a frame. The newest save wins: a save submitted while
// another waits replaces it. Flush waits for everything submitted; the destructor flushes, so the save
// made on quit is on disk before the process ends.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace game {

class SaveStore;

class SaveWriter {
public:
    struct Result {
        bool ok = false;
        size_t bytes = 0;
        std::string error;
        uint64_t sequence = 0;  // of the submission written (0: none yet)
    };

    explicit SaveWriter(SaveStore& store);
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Queues text for writing; returns its sequence number.
    uint64_t Submit(std::string text);
    // Waits until nothing is queued or being written; the result of the last write.
    Result Flush();
    // The last write's result without waiting.
    Result Last() const;

private:
    void Run();

    SaveStore& _store;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::optional<std::string> _pending;
    uint64_t _pendingSequence = 0;
    uint64_t _submitted = 0;
    bool _writing = false;
    bool _stop = false;
    Result _last;
    std::thread _thread;  // last: starts after every member it uses exists
};

}  // namespace game
