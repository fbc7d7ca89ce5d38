/*
 * Writes saves on its own thread, so that submitting does not wait for the disk. A submitted text
 * replaces one not yet taken; Run takes it, writes it with the mutex released and records the
 * result under the mutex. Flush and the destructor wait until nothing is pending or being written.
 */
#include "core/SaveWriter.h"

#include "core/SaveStore.h"
#include "engine/Log.h"

namespace game {

SaveWriter::SaveWriter(SaveStore& store) : _store(store), _thread([this] { Run(); }) {}

SaveWriter::~SaveWriter() {
    {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return !_pending && !_writing; });
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

uint64_t SaveWriter::Submit(std::string text) {
    uint64_t sequence;
    {
        std::lock_guard lock(_mutex);
        sequence = ++_submitted;
        _pending = std::move(text);
        _pendingSequence = sequence;
    }
    _wake.notify_one();
    return sequence;
}

SaveWriter::Result SaveWriter::Flush() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return !_pending && !_writing; });
    return _last;
}

SaveWriter::Result SaveWriter::Last() const {
    std::lock_guard lock(_mutex);
    return _last;
}

void SaveWriter::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || _pending; });
        if (!_pending) return;  // stopping with nothing left
        std::string text = std::move(*_pending);
        const uint64_t sequence = _pendingSequence;
        _pending.reset();
        // Set before unlocking, so a waiter that finds the slot empty still waits for this write.
        _writing = true;
        lock.unlock();

        Result result;
        result.sequence = sequence;
        result.ok = _store.Write(text, result.error);
        result.bytes = result.ok ? text.size() : 0;
        if (!result.ok) engine::Log::Error("Save: cannot write " + _store.Path() + ": " + result.error);

        lock.lock();
        _last = std::move(result);
        _writing = false;
        // A text submitted meanwhile is written first, so waiters get the result of the newest.
        if (!_pending) _idle.notify_all();
    }
}

}  // namespace game
