#pragma once
// The button that buys at once every skill that can be bought: for each active ally in list order it
// walks the skills in order, stopping at the first one the ally's level or the gold does not reach,
// and buys those on the way that are still to buy. It is usable exactly when a press would buy at
// least one skill.
#include "engine/Connection.h"

namespace engine {
class WidgetButton;
}

namespace game {

class AlliesController;
class GameController;

class UIUnlockSkills {
public:
    UIUnlockSkills(engine::WidgetButton& button, AlliesController* alliesController);
    ~UIUnlockSkills();
    UIUnlockSkills(const UIUnlockSkills&) = delete;
    UIUnlockSkills& operator=(const UIUnlockSkills&) = delete;

    engine::WidgetButton& Button() const { return *_button; }

    // Follows the game controller's gold and shows whether a press would buy anything.
    void Start();
    void UnlockSkills();
    void RefreshGold(double gold);

    // Whether some active ally has a skill still to buy that it and every skill before it are
    // unlocked by the ally's level and each cost no more than gold.
    static bool CanUnlockAny(const AlliesController& allies, double gold);

private:
    engine::WidgetButton* _button;
    AlliesController* _allies;
    GameController* _followed = nullptr;
    // The button stays with the page for the next game controller's unlock-all.
    engine::Connection _click;
    engine::Connection _gold;
};

}  // namespace game
