/*
 * Flies pickups across the view and turns a tap on one into a reward. Awake picks a path, enters
 * the pickup in a shared live list and starts the Fly task; TapAt searches that list and sends a
 * hit through GrantBonus, which draws the reward and offers it on the panel. The panel's answer
 * runs Pay, by which time the pickup itself may be gone. A pickup ends when tapped, at the end of
 * its flight or on a Restart message, in each case through Destroy.
 */
#include "bonuses/TimedBonus.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/FrameLoop.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "powerups/AlliesDamage.h"
#include "powerups/AutoFinger.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"
#include "ui/UIAdBonus.h"
#include "ui/UIInfoController.h"

namespace game {

bool TimedBonus::canHit = true;
// Goes up when a pickup is tapped, not when one appears, and is shared by all pickups, so the
// diamond rhythm in DrawReward runs across them.
int32_t TimedBonus::bonusGenerated = 0;

namespace {

// Holds plain pointers and owns nothing: Awake adds a pickup, and Destroy or OnDestroy must take
// it out before the object goes away.
std::vector<TimedBonus*>& LiveList() {
    static std::vector<TimedBonus*> live;
    return live;
}

void Forget(TimedBonus* bonus) {
    auto& live = LiveList();
    live.erase(std::remove(live.begin(), live.end(), bonus), live.end());
}

}  // namespace

const std::vector<TimedBonus*>& TimedBonus::Live() { return LiveList(); }

TimedBonus::TimedBonus() {
    auto& live = LiveList();
    if (live.capacity() < 4) live.reserve(4);
}

void TimedBonus::Awake() {
    const GameController* gc = GameController::Instance;
    // Tutorial part 6 always gets path 0, the high flight from left to right; otherwise the path
    // is random.
    path = gc && gc->tutorialPart == 6 ? 0 : engine::Random::Range(0, PathCount);
    pathName = "Movement " + std::to_string(path + 1);
    flightTime = 0;
    _gone = false;
    LiveList().push_back(this);
    _restart = MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &TimedBonus::Restart));
    // Placed before the task starts, because Fly waits a frame before its first move and the
    // pickup would stand elsewhere until then.
    node->SetLocalPosition(PathPosition(path, 0));
    node->StartTask(Fly());
}

glm::vec3 TimedBonus::PathPosition(int path, float t) {
    // In the view's own space (+Z ahead), about 28 units out: each path enters beyond one side of the
    // screen and leaves beyond the other, above the tab pages and below the top bar.
    const float s = std::clamp(t / FlightSeconds, 0.0f, 1.0f);
    const float turn = glm::two_pi<float>() * s;
    switch (path) {
        case 1:  // right to left, low, drifting nearer
            return {glm::mix(14.0f, -14.0f, s), 3.5f + 1.2f * std::sin(turn * 2), glm::mix(30.0f, 25.0f, s)};
        case 2:  // a dive from the upper left to the lower right
            return {glm::mix(-14.0f, 14.0f, s), glm::mix(10.5f, 2.5f, s) + 1.5f * std::sin(turn), 27};
        default:  // left to right, high, bobbing
            return {glm::mix(-14.0f, 14.0f, s), 8 + std::sin(turn * 1.5f), 28};
    }
}

engine::Task TimedBonus::Fly() {
    while (flightTime < FlightSeconds) {
        co_await engine::NextFrame{};
        // Summing frame times makes the flight last FlightSeconds at any frame rate.
        flightTime += engine::FrameLoop::Instance().DeltaTime();
        node->SetLocalPosition(PathPosition(path, flightTime));
        // The pickup turns as it flies, so it catches the eye.
        node->SetLocalRotation(glm::angleAxis(flightTime * 2.2f, glm::vec3(0, 0, 1)));
    }
    Destroy();
}

bool TimedBonus::TapAt(glm::vec2 canvasPoint, const std::function<std::optional<glm::vec2>(const glm::vec3&)>& project) {
    // While canHit is off, taps pass through as misses, though the pickups go on flying.
    if (!canHit) return false;
    for (TimedBonus* bonus : LiveList()) {
        if (bonus->_gone || !bonus->node) continue;
        const std::optional<glm::vec2> at = project(bonus->node->WorldPosition());
        if (!at) continue;
        const glm::vec2 d = *at - canvasPoint;
        // Compares squares, which spares the root; a tap exactly on the radius still counts.
        if (d.x * d.x + d.y * d.y <= HitRadius * HitRadius) {
            bonus->GrantBonus();
            // Must return at once: GrantBonus ends in Destroy, which erases the pickup from the
            // list this loop is walking. It also means that one tap takes one pickup, the earliest
            // in the list when several overlap.
            return true;
        }
    }
    return false;
}

double TimedBonus::GoldAmount(int level, float goldMultiplier, float extraGoldChance, float extraGoldMultiplier) {
    // The same average as in DailyBonusController::GetGoldReward; with the factor 20 below, a
    // pickup is worth what that method gives for factor 2.
    const double average = double(1.0f - extraGoldChance) + double(extraGoldChance) * 10.0 * double(extraGoldMultiplier);
    return Enemy::GetMaxHP(level) * double(Const::goldMaxPercent) * 20 * double(goldMultiplier) * average;
}

int TimedBonus::Extension(int32_t duration, bool enhanced) {
    // Enhanced is five times the normal half duration, but each is cut to whole seconds by itself:
    // 30 gives 15 and 75, while 15 gives 7 and 37.
    return static_cast<int>((enhanced ? 2.5f : 0.5f) * static_cast<float>(duration));
}

// Null for gold, diamonds and any other type without a power-up, and also while the power-up's
// Instance is not set, so callers have to check.
PowerUp* TimedBonus::PowerUpFor(TimedBonusType type) {
    switch (type) {
        case TimedBonusType::AutoShooter: return AutoShooter::Instance;
        case TimedBonusType::AlliesDamage: return AlliesDamage::Instance;
        case TimedBonusType::AlliesSpeed: return IncreaseAlliesSpeed::Instance;
        case TimedBonusType::Critical: return IncreaseCritical::Instance;
        case TimedBonusType::PlayerDamage: return PlayerDamage::Instance;
        case TimedBonusType::IncreaseGold: return IncreaseGold::Instance;
        case TimedBonusType::Autofinger: return AutoFinger::Instance;
        default: return nullptr;
    }
}

TimedBonus::Reward TimedBonus::DrawReward(int32_t bonusNumber, int32_t excluded) {
    TimedBonusType type = TimedBonusType::Gold;
    // About half of the draws stay gold. Excluding types shortens the range from its upper end, so
    // the types with the highest numbers drop out first.
    if (engine::Random::Value() < 0.5f) type = TimedBonusType(engine::Random::Range(1, TimedBonusTypeCount - excluded));
    // Comes last so that it overrides the draw: pickups 4, 8, 12 and so on are diamonds whatever
    // was drawn.
    if (bonusNumber % 4 == 0) type = TimedBonusType::Diamond;
    return MakeReward(type);
}

// Fixes the amounts and the panel text together, so Pay hands out what was shown even if the level
// changes while the offer is open. Without a game it reckons with level 1 and multiplier 1.
TimedBonus::Reward TimedBonus::MakeReward(TimedBonusType type) {
    Reward reward;
    reward.type = type;
    const GameController* gc = GameController::Instance;
    switch (type) {
        case TimedBonusType::Gold:
            reward.gold = GoldAmount(gc ? gc->level : 1, gc ? gc->goldMultiplier : 1, Enemy::extraGoldChance,
                                     Enemy::extraGoldMultiplier);
            reward.word = "RewardGold";
            reward.value = "<color=#25FF3AFF>" + NumberFormatter::Format(reward.gold) + "</color>";
            break;
        case TimedBonusType::Diamond:
            reward.diamonds = 1;
            reward.word = "RewardDiamond";
            reward.value = "<color=#FF2474FF>1</color>";
            break;
        default: {
            // Indexed by the enum's number, so the order has to follow TimedBonusType from 1 to 7;
            // a number outside that gets an empty word.
            static constexpr const char* Words[] = {"",
                                                    "RewardAutoshooter",
                                                    "RewardAlliesDamage",
                                                    "RewardAlliesSpeed",
                                                    "RewardCritical",
                                                    "RewardPlayerDamage",
                                                    "RewardIncreaseGold",
                                                    "RewardAutofinger"};
            const int index = static_cast<int>(type);
            reward.word = index > 0 && index < 8 ? Words[index] : "";
            reward.powerUp = PowerUpFor(type);
            // A missing power-up counts as duration 0, which makes both extensions 0, and Pay then
            // skips it.
            const int32_t duration = reward.powerUp ? reward.powerUp->duration : 0;
            reward.extension = Extension(duration, false);
            reward.extensionEnhanced = Extension(duration, true);
            // Shows the normal extension, half the duration; the enhanced one is not part of the
            // text.
            reward.value = NumberFormatter::FormatTime(static_cast<int>(static_cast<float>(duration) * 0.5f), false, false);
            // Under a minute the timer text is bare seconds ("15"): say so.
            if (reward.value.find(':') == std::string::npos) reward.value += "s";
            break;
        }
    }
    return reward;
}

void TimedBonus::Pay(const Reward& reward, bool enhanced) {
    GameController* gc = GameController::Instance;
    if (!gc) return;
    switch (reward.type) {
        case TimedBonusType::Gold: {
            // Gold and diamonds are multiplied by five here, while power-ups use the longer
            // extension already worked out in MakeReward.
            const double paid = enhanced ? reward.gold * 5 : reward.gold;
            gc->Gold(gc->Gold() + paid);
            if (gc->uiInfoController) gc->uiInfoController->ShowGold(paid, 2);
            break;
        }
        case TimedBonusType::Diamond: {
            const int paid = enhanced ? reward.diamonds * 5 : reward.diamonds;
            gc->Diamond(gc->Diamond() + paid);
            if (gc->uiInfoController) gc->uiInfoController->ShowDiamond(paid);
            break;
        }
        default:
            if (reward.powerUp) reward.powerUp->Use(false, enhanced ? reward.extensionEnhanced : reward.extension);
            break;
    }
    // Raised before the check, so the achievement sees a total that includes this bonus.
    gc->stats.timedBonus += 1;
    gc->achievementsController.CheckAchievement(gc->stats.timedBonus, AchievementType::timedBonus);
}

void TimedBonus::GrantBonus() {
    if (_gone) return;
    bonusGenerated += 1;
    // The counter was raised just before, so the first pickup draws as number 1 and the fourth is
    // the first diamond.
    const Reward reward = DrawReward(bonusGenerated, excludedBonusesAmount);
    if (UIAdBonus* panel = UIAdBonus::Instance) {
        // The callback holds its own copy of the reward and no pointer to the pickup, because
        // Destroy below runs without waiting for the player's answer.
        panel->Show(reward.type, "SuperRewards", reward.word, reward.value,
                    [reward](bool enhanced) { Pay(reward, enhanced); });
    } else {
        engine::Log::Warning("Timed bonus: no reward panel; the normal reward is paid");
        Pay(reward, false);
    }
    Destroy();
}

void TimedBonus::Destroy() {
    if (_gone) return;
    // Set before anything is torn down, so a second call, or a tap in the same frame, finds the
    // pickup gone and does nothing.
    _gone = true;
    _restart = {};
    // Leaves the live list before the node is destroyed, so TapAt cannot come upon a pickup whose
    // node is on its way out.
    Forget(this);
    engine::Node::Destroy(node);
}

bool TimedBonus::Restart(BaseMessage*) {
    Destroy();
    return false;
}

// Repeats the cleanup for a node that is destroyed without going through Destroy. After Destroy it
// changes nothing, as Forget finds no entry to erase.
void TimedBonus::OnDestroy() {
    _gone = true;
    _restart = {};
    Forget(this);
}

}  // namespace game
