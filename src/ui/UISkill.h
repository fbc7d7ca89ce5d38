#pragma once
// One skill row of an ally's detail window: the skill's name, its description with the percentage,
// its icon, its price (grey while the gold does not pay for it), the level that unlocks it while the
// ally is below it, and the buy button. The row follows the gold only while its skill is still to buy,
// so the button is usable exactly when the ally has the level and the gold suffices.
#include <string>

#include "engine/Connection.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
class WidgetText;
}  // namespace engine

namespace game {

class Skill;

class UISkill {
public:
    // Binds to a row of the "UI/AllyInfo" layout; throws std::runtime_error naming the source and the
    // widget when one is missing or of the wrong type.
    UISkill(engine::Widget& row, const std::string& sourceName);
    ~UISkill();
    UISkill(const UISkill&) = delete;
    UISkill& operator=(const UISkill&) = delete;

    UIShip::Label textName, textDescription, textLevelUnlock;
    engine::WidgetImage* image = nullptr;
    engine::WidgetText* textGold = nullptr;
    engine::WidgetButton* buttonUnlock = nullptr;
    engine::WidgetText* textBought = nullptr;  // shown in place of the button once bought
    Skill* skill = nullptr;

    engine::Widget& Row() const { return *_row; }
    bool Registered() const { return _gold.Connected(); }

    // Shows the skill; a skill still to buy follows the gold from now on.
    void Init(Skill* skill);
    void Refresh();
    void RefreshGold(double gold);
    // The buy button's handler: buys the skill and stops following the gold.
    void UnlockSkill();
    void UnRegister();

    // "5", "2.5", "12.5": the skill's value as a percentage, in the shortest form that reads back.
    static std::string Percentage(float value);

private:
    // The unlocking level shows while the ally is below it.
    void RefreshUnlock();

    engine::Widget* _row;
    engine::Connection _unlockClick;
    engine::Connection _gold;  // while the skill is still to buy
};

}  // namespace game
