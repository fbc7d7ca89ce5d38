/*
 * Runs the automatic finger in one of two ways, chosen by userExecuted. A free run is left to the
 * base class's Using, while a user run has its own loop here that measures the network time since
 * lastUse. Load restarts a saved user run by passing the seconds that are left to Use. SkillStart
 * and SkillEnd switch the player's flag together with active and then refresh the shop's buttons.
 */
#include "powerups/AutoFinger.h"

#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/Log.h"
#include "ships/Player.h"
#include "shop/ShopController.h"

namespace game {

AutoFinger* AutoFinger::Instance = nullptr;

namespace {

Player* ThePlayer() { return GameController::Instance ? GameController::Instance->player : nullptr; }

int64_t NetworkMillisecondsSince(const engine::DateTime& since) {
    return (CustomDateTime::Now() - since).Ticks() / engine::TimeSpan::TicksPerMillisecond;
}

}  // namespace

void AutoFinger::Awake() {
    PowerUp::Awake();
    cooldown = 0;
    duration = baseDuration = Const::powerUpDuration;
    active = false;
    Instance = this;
}

void AutoFinger::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AutoFinger::Initialize() {
    baseCooldown = cooldown = 0;
    baseDuration = duration = Const::powerUpDuration;
    requiredPlayerLevel = 0;
    imageSprite = "TexturesPack/PowerUps/AutoFinger";
}

void AutoFinger::LevelUp(bool) {}
void AutoFinger::RefreshDescription() {}

void AutoFinger::Use(bool userExecute, int customDuration) {
    if (userExecute && !CustomDateTime::IsAvailable()) {
        // A user run is timed on the network clock; without it there is nothing to time it by.
        engine::Log::Warning("AutoFinger: a user run needs the network time, which is not known yet");
        return;
    }
    // A free run that lengthens a user run keeps the user run's timing.
    const bool userRunGoingOn = userExecuted && state == StateName::Using;
    // Overwrites the flag that userRunGoingOn was read from, so that read has to come first. A
    // flag left over from a finished user run does not count, because state is no longer Using by
    // then.
    userExecuted = userExecute || userRunGoingOn;
    PowerUp::Use(userExecute, customDuration);
    // A user run lasts exactly customDuration, whatever the base call left in currentDuration.
    if (userExecute) currentDuration = customDuration;
    // A new grant during a user run times the run afresh from now, on the run's own (network) clock.
    if (userExecute && userRunGoingOn) lastUse = CustomDateTime::Now();
}

engine::Task AutoFinger::Using() {
    if (!userExecuted) {
        co_await PowerUp::Using();
        co_return;
    }
    co_await UserRun();
}

engine::Task AutoFinger::UserRun() {
    lastUse = CustomDateTime::Now();
    state = StateName::Using;
    SkillStart();
    // Both lastUse and currentDuration are read again on each turn, so a change Use makes during
    // the run counts from the next check. A run of 3600 seconds ends once 3,600,000 milliseconds
    // have passed; the 64-bit product leaves room for long grants.
    while (NetworkMillisecondsSince(lastUse) < static_cast<int64_t>(currentDuration) * 1000)
        co_await engine::WaitForSeconds{SkillTick()};
    SkillEnd();
    state = StateName::Unavailable;
    _usingTask = {};
}

float AutoFinger::ElapsedTime() {
    if (state == StateName::Using) {
        if (!userExecuted) return static_cast<float>(stopwatch.ElapsedMilliseconds()) / 1000.0f;
        // UserRun and Use take lastUse from this same network clock, so the difference is the true
        // running time.
        return static_cast<float>((CustomDateTime::Now() - lastUse).TotalSeconds());
    }
    return static_cast<float>((CustomDateTime::NowLocal() - lastUse).TotalSeconds());
}

void AutoFinger::SkillStart() {
    active = true;
    if (Player* p = ThePlayer()) p->autoFingerActive = true;
    // The shop's automatic-finger entry is locked while it runs.
    if (ShopController::Instance) ShopController::Instance->RefreshButtons();
}

void AutoFinger::SkillEnd() {
    active = false;
    if (Player* p = ThePlayer()) {
        p->autoFingerActive = false;
        p->StopAutoFinger();
    }
    if (ShopController::Instance) ShopController::Instance->RefreshButtons();
}

void AutoFinger::Load(engine::DateTime savedLastUse, int32_t lastDuration) {
    if (!CustomDateTime::IsAvailable()) return;
    const double seconds = (CustomDateTime::Now() - savedLastUse).TotalSeconds();
    // The cast drops the fraction: with 3600 seconds saved and 1000.7 gone, 2600 are left. A run
    // that passes the test has at least one second left, and one whose time is exactly up is not
    // restarted.
    if (seconds < lastDuration) Use(true, lastDuration - static_cast<int32_t>(seconds));
}

}  // namespace game
