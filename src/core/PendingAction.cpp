/*
 * An exchange on one atomic pointer hands the action over, so whoever takes a pointer out alone
 * owns and deletes it.
 */
#include "core/PendingAction.h"

#include <atomic>

namespace game {

namespace {
std::atomic<std::function<void()>*> slot{nullptr};
}

void PendingAction::Store(std::function<void()> action) {
    auto* fresh = new std::function<void()>(std::move(action));
    delete slot.exchange(fresh);
}

bool PendingAction::RunPending() {
    if (!slot.load(std::memory_order_relaxed)) return false;
    // Emptied before the call, so an action stored during it waits for the next run.
    std::function<void()>* action = slot.exchange(nullptr);
    if (!action) return false;
    (*action)();
    delete action;
    return true;
}

bool PendingAction::HasPending() { return slot.load() != nullptr; }

void PendingAction::Clear() { delete slot.exchange(nullptr); }

}  // namespace game
