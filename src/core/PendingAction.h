#pragma once
// The single slot through which another thread hands one action to the main thread. Storing replaces
// an action still pending; the main thread takes and clears the slot at the start of each frame. Both
// are one atomic exchange.
#include <functional>

namespace game {

class PendingAction {
public:
    static void Store(std::function<void()> action);
    // Runs the pending action, if any; true if one ran. Main thread only.
    static bool RunPending();
    static bool HasPending();
    static void Clear();
};

}  // namespace game
