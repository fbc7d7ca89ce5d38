#pragma once
// Floating combat text: the short-lived numbers that rise from the action (the damage of the player's
// taps, the gold an enemy pays, pre-relic gold, relics and diamonds). Each number is a pooled
// UIDamageText; one task moves and fades all of them at a fixed 0.02 s step, and diamond rewards are
// queued and shown half a second apart so that several granted at once stay readable.
//
// For the front end: draw ActiveTexts() in list order (later texts on top), each at CanvasPosition(text)
// on the 1080 x 1920 canvas (the centre of the text, x right, y down), at text.fontSize canvas units, in
// text.color including its alpha. Texts with text.enabled false are not drawn. Nothing here allocates
// once the pool has warmed up.
#include <cstdint>
#include <deque>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

#include "common/Pool.h"
#include "engine/DateTime.h"
#include "engine/Node.h"
#include "engine/Task.h"
#include "ui/UIDamageText.h"

namespace game {

class UIInfoController : public engine::Component {
public:
    using Clock = engine::DateTime (*)();

    static constexpr float AnimationStep = 0.02f;     // seconds of game time between animation steps
    static constexpr float FadePerStep = 0.07f;       // alpha lost per step above the fade height
    static constexpr float DiamondInterval = 0.5f;    // seconds between queued diamond rewards
    static constexpr double DamageThrottleMs = 50;    // damage numbers closer than this are dropped
    static constexpr int InitialPoolSize = 10;
    // Where anchored (0, 0) of the canvas lies: its centre, in canvas units from the top-left corner.
    static constexpr glm::vec2 CanvasCentre{540, 960};

    // The template every text is copied from (its font size is the damage number's size).
    UIDamageText uiDamageText;
    // The camera rig: its local height moves the whole text layer. May stay null (the layer then sits
    // at its resting height).
    engine::Node* camera = nullptr;
    // The trusted local clock the damage throttle reads; tests put their own.
    Clock clock;
    // The layer's own anchored position (y up, from the canvas centre); the animation task keeps it at
    // (0, 460 - 40 x the camera rig's local height).
    glm::vec2 anchoredPosition{0, 460};

    UIInfoController();

    // Creates the pool and starts the animation task. Showing a number before Start starts it then.
    void Start();

    // A tap's damage, above the enemy; more than 50 ms after the previous one or not at all.
    void ShowDamage(double damage, bool isCritical);
    // Gold paid by an enemy (scale 1, bigger for an extra-gold enemy) or by a bonus (scale 2).
    void ShowGold(double gold, float scale);
    void ShowPreRelicGold(double prg);
    void ShowRelics(double relics);
    // Queues a diamond reward; queued rewards appear one by one, 0.5 s apart.
    void ShowDiamond(int diamond);

    // Takes a text from the pool, puts it on top, places it at relativePos plus a random horizontal
    // offset within +-xDisplacement, shows it and adds it to the live texts.
    UIDamageText* GetText(glm::vec2 relativePos, float xDisplacement);

    // The live texts in the order they were shown (drawing order).
    const std::vector<UIDamageText*>& ActiveTexts() const { return _texts; }
    // The canvas point (x right, y down, from the top-left corner) a text is centred on.
    glm::vec2 CanvasPosition(const UIDamageText& text) const;

    bool Started() const { return static_cast<bool>(_pool); }
    size_t PooledCount() const { return _pool ? _pool->Count() : 0; }
    size_t CreatedCount() const { return _created.size(); }
    size_t QueuedDiamonds() const { return _diamondsToShow.size(); }
    bool DiamondTaskRunning() const { return _diamondTask.IsRunning(); }
    // Texts shown since creation (the console reports it).
    uint64_t ShownCount() const { return _shown; }

private:
    void DisplayDiamonds(int diamond);
    void AnimateStep();
    engine::Task Animate();
    engine::Task ShowDiamonds();

    std::unique_ptr<Pool<UIDamageText>> _pool;
    std::vector<std::unique_ptr<UIDamageText>> _created;  // every text ever made; the pool hands them out
    std::vector<UIDamageText*> _texts;
    std::vector<size_t> _marked;  // faded texts of the current step, lowest index first
    engine::DateTime _lastShow = engine::DateTime::MinValue();
    std::deque<int32_t> _diamondsToShow;
    engine::TaskHandle _diamondTask;
    engine::TaskHandle _animation;
    uint64_t _shown = 0;
};

}  // namespace game
