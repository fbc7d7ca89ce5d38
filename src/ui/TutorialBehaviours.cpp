/*
 * Does the work of the tutorial's states beyond their calls: shows a text, waits for one button
 * press, watches for a boss, copies game values into the machine's parameters, or ends the
 * tutorial. The machine calls these hooks, and a trigger or parameter they set on it is tested
 * when it next looks for a transition.
 */
#include "ui/TutorialBehaviours.h"

#include <cmath>
#include <limits>

#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "powerups/AutoShooter.h"
#include "ships/Player.h"
#include "ui/TutorialObjects.h"

namespace game {

namespace {

// Amounts as the machine's whole-number parameters: truncated, held inside the 64-bit range.
int64_t Whole(double amount) {
    // Written as a negated test so that NaN gives 0 too, like zero and negative amounts; 2.9
    // becomes 2.
    if (!(amount > 0)) return 0;
    // Casting a double too large for int64_t is undefined, so anything from 9.0e18 up, a little
    // under the type's limit, becomes the maximum.
    if (amount >= 9.0e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(amount);
}

}  // namespace

void TutorialSetText::OnStateEnter(TutorialMachine&) {
    text = word;
    if (TutorialObjects* objects = TutorialObjects::Instance) objects->ShowText(word);
}

void TutorialCheckClick::OnStateEnter(TutorialMachine& machine) {
    anim = &machine;
    button = TutorialObjects::Instance ? TutorialObjects::Instance->Button(buttonIndex) : nullptr;
    _press.Disconnect();
    if (button) _press = button->onClick.Subscribe(this, &TutorialCheckClick::OnClick);
}

void TutorialCheckClick::Cancel() {
    _press.Disconnect();
    button = nullptr;
}

void TutorialCheckClick::OnClick() {
    // Heard once: a second press before the machine moves on fires nothing more.
    _press.Disconnect();
    if (anim) anim->SetTrigger(trigger);
}

void TutorialCheckEnemy::OnStateUpdate(TutorialMachine& machine) {
    GameController* gc = GameController::Instance;
    if (!gc) return;
    if (const Enemy* enemy = gc->enemy(); enemy && enemy->isBoss) machine.SetTrigger(TutorialMachine::BossFightTrigger);
}

void TutorialReadParameters::Read(TutorialMachine& machine) {
    GameController* gc = GameController::Instance;
    if (!gc) return;
    using P = TutorialMachine::Parameter;
    machine.SetParameter(P::Gold, Whole(gc->Gold()));
    machine.SetParameter(P::PreRelicGold, Whole(gc->PreRelicGold()));
    machine.SetParameter(P::Level, gc->level);
    machine.SetParameter(P::PlayerLevel, gc->player ? gc->player->level : 0);
    machine.SetParameter(P::HasAutoShooter, AutoShooter::Instance && AutoShooter::Instance->level > 0);
    machine.SetParameter(P::HasAlly, gc->alliesController.totalDps > 0);
    const TutorialObjects* objects = TutorialObjects::Instance;
    auto shown = [](const engine::Widget* w) { return w && w->VisibleInHierarchy(); };
    machine.SetParameter(P::PlayerTab, objects && shown(objects->playerTabPanel));
    machine.SetParameter(P::BossButton, objects && shown(objects->bossButton));
    machine.SetParameter(P::RewardPanel, objects && shown(objects->rewardPanel));
}

void TutorialFinished::OnStateExit(TutorialMachine& machine) {
    // This ends the machine's hop loop, but the move under way still completes: the next state's
    // calls and OnStateEnter hooks run.
    machine.enabled = false;
    // Finish sets the part to -1 itself; the direct write serves a machine running without
    // TutorialObjects.
    if (TutorialObjects* objects = TutorialObjects::Instance) objects->Finish();
    else if (GameController* gc = GameController::Instance) gc->tutorialPart = -1;
}

}  // namespace game
