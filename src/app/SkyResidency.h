#pragma once
// Which skies stay in memory at full size. A sky cube map is several megabytes, and only the one on
// screen (two during a warp's cross-fade) is ever drawn, so the renderer keeps those and, while a warp
// is near, the one after (the next warp's, which the zones take in order), and lets the rest go once
// nothing has needed them for a while. A sky let go is generated again when it is wanted. The skies
// shown are always made; a sky that is only next waits while the room for full skies is taken (during
// a warp, by the two cross-faded skies and then by the old one's grace time), so a warp never holds
// three. Plain bookkeeping, no GL, so the policy is tested on its own; GlSkyboxes carries it out.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

class SkyResidency {
public:
    // count skies; a sky nothing needs stays this many frames before it is let go, so a frame that draws
    // no sky (loading, a camera that is not there yet) or a quick flick between slots costs no upload.
    // A sky only needed as the next one is made while fewer than room skies are resident or being made.
    SkyResidency(size_t count, int graceFrames, size_t room = 2) : _skies(count), _grace(graceFrames), _room(room) {}

    size_t Count() const { return _skies.size(); }

    // Whether a warp is near enough for the next zone's sky to be made: a sky takes about half a second
    // on its worker and a warp cross-fades into it from its first frame, so it is asked for this many
    // kills before the boss and kept through the boss's stages (fought, or waiting to be called again).
    static constexpr int NextSkyLeadKills = 3;
    static bool WarpNear(int enemiesKilled, int enemiesPerLevel, bool bossStage) {
        return bossStage || enemiesKilled + NextSkyLeadKills >= enemiesPerLevel;
    }

    // The frame shows this sky: it is needed, and with withNext the one after it too (a warp is near).
    // Out-of-range indices are ignored.
    void Show(size_t sky, bool withNext = true) {
        if (sky >= _skies.size()) return;
        _lastShowFrame = _frame;
        _skies[sky].lastShown = _frame;
        _skies[sky].lastNeeded = _frame;
        if (withNext) _skies[(sky + 1) % _skies.size()].lastNeeded = _frame;
    }

    struct Plan {
        std::vector<size_t> release;  // resident skies nothing needed for the grace time
        std::vector<size_t> make;     // needed skies neither resident nor being made; shown ones first
    };
    // Ends the frame's Show calls and says what to do; what it lists counts as done (releases) or
    // under way (makes) from then on.
    Plan EndFrame() {
        Plan plan;
        for (size_t i = 0; i < _skies.size(); ++i) {
            Sky& s = _skies[i];
            if (s.resident && !Needed(s)) {
                s.resident = false;
                plan.release.push_back(i);
            }
        }
        size_t taken = 0;
        for (const Sky& s : _skies) taken += s.resident || s.making ? 1 : 0;
        for (int shownPass = 1; shownPass >= 0; --shownPass) {
            for (size_t i = 0; i < _skies.size(); ++i) {
                Sky& s = _skies[i];
                if (s.resident || s.making || s.lastNeeded != _frame) continue;
                if ((s.lastShown == _frame) != (shownPass == 1)) continue;
                if (shownPass == 0 && taken >= _room) continue;
                s.making = true;
                ++taken;
                plan.make.push_back(i);
            }
        }
        ++_frame;
        return plan;
    }

    // A sky made by the worker arrived (told before the EndFrame that covers the frame's Show calls):
    // true when it is still needed and should be uploaded (it is then resident), false to drop it.
    bool Arrived(size_t sky) {
        if (sky >= _skies.size()) return false;
        Sky& s = _skies[sky];
        s.making = false;
        s.resident = Needed(s);
        return s.resident;
    }

    bool Resident(size_t sky) const { return sky < _skies.size() && _skies[sky].resident; }
    size_t ResidentCount() const {
        size_t n = 0;
        for (const Sky& s : _skies) n += s.resident ? 1 : 0;
        return n;
    }
    // True when every sky shown by the latest frame that showed any is resident (also when none was
    // ever shown).
    bool ShownResident() const {
        for (const Sky& s : _skies)
            if (s.lastShown >= 0 && s.lastShown == _lastShowFrame && !s.resident) return false;
        return true;
    }

private:
    struct Sky {
        int64_t lastShown = -1, lastNeeded = -1;
        bool resident = false, making = false;
    };
    bool Needed(const Sky& s) const { return s.lastNeeded >= 0 && _frame - s.lastNeeded <= _grace; }

    std::vector<Sky> _skies;
    int64_t _grace;
    size_t _room;
    int64_t _frame = 0;
    int64_t _lastShowFrame = -1;
};

}  // namespace app
