/*
 * Ties one button to the buying of skills: gold updates from the game controller switch it on or
 * off, and a click walks the active allies and buys. Both walks leave an ally's list at the first
 * skill out of reach, which keeps the button's state and the effect of a press in agreement. The
 * button starts disabled, and Start has to run once a game controller exists for it to follow the
 * gold.
 */
#include "ui/UIUnlockSkills.h"

#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "ships/Ally.h"
#include "ships/AlliesController.h"
#include "ships/Skill.h"

namespace game {

UIUnlockSkills::UIUnlockSkills(engine::WidgetButton& button, AlliesController* alliesController)
    : _button(&button), _allies(alliesController) {
    _click = _button->onClick.Subscribe(this, &UIUnlockSkills::UnlockSkills);
    _button->enabled = false;
}

UIUnlockSkills::~UIUnlockSkills() = default;

void UIUnlockSkills::Start() {
    GameController* gc = GameController::Instance;
    // A repeated call for the same controller does nothing; a different one replaces the gold
    // connection.
    if (!gc || gc == _followed) return;
    _followed = gc;
    _gold = gc->GoldUpdateAction.Subscribe(this, &UIUnlockSkills::RefreshGold);
    RefreshGold(gc->Gold());
}

void UIUnlockSkills::UnlockSkills() {
    GameController* gc = GameController::Instance;
    if (!_allies || !gc) return;
    for (Ally* ally : _allies->allies) {
        if (!ally->Active()) continue;
        for (auto& skill : ally->skills) {
            // The gold falls with every purchase, so each next skill is measured against what is left.
            if (!skill->InReach(gc->Gold())) break;
            skill->Buy();
        }
    }
}

void UIUnlockSkills::RefreshGold(double gold) { _button->enabled = _allies && CanUnlockAny(*_allies, gold); }

bool UIUnlockSkills::CanUnlockAny(const AlliesController& allies, double gold) {
    for (const Ally* ally : allies.allies) {
        if (!ally->Active()) continue;
        for (const auto& skill : ally->skills) {
            if (!skill->InReach(gold)) break;
            if (!skill->applied) return true;
        }
    }
    return false;
}

}  // namespace game
