#pragma once
// The restart window: what a restart pays now, as relic gold from the pre-relic gold the bosses gave,
// from the level reached and from the ships' levels, and the question. The amounts are worked out when
// the window opens and paid as they were then. Confirming restarts at once while network time is known;
// without it the prompt asks first, since such a run cannot count for the level-100 race.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIShip.h"
#include "ui/Window.h"

namespace engine {
class WidgetButton;
class WidgetText;
}  // namespace engine

namespace game {

class UIRestart : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/Restart";
    // Ship levels per relic gold.
    static constexpr int levelsPerRelicGold = 200;
    static UIRestart* Instance;

    // Binds to a window built from "UI/Restart"; throws naming the source and the widget when one is
    // missing.
    UIRestart(engine::Widget& root, const std::string& sourceName);
    ~UIRestart() override;

    engine::WidgetText* relicGoldFromBosses = nullptr;
    engine::WidgetText* relicGoldFromStage = nullptr;
    engine::WidgetText* relicGoldFromLevels = nullptr;
    engine::WidgetText* relicGoldTotal = nullptr;
    UIShip::Label restartPrompt;
    UIShip::Label preRelicGoldFromBoss;
    engine::WidgetButton* restartButton = nullptr;
    engine::WidgetButton* closeButton = nullptr;

    double bossRelicGold = 0;
    double stageRelicGold = 0;
    double levelsRelicGold = 0;
    double totalRelicGold = 0;

    // Opens the window with the amounts a restart pays now (nothing without a game controller).
    void Show() override;
    // The confirm button.
    void Restart();
    // Restarts with the amounts shown, clears them and closes.
    void DoRestart();

    // The parts, from the figures of the run (for the window and the console).
    struct Offer {
        double boss = 0, stage = 0, levels = 0, total = 0;
    };
    static Offer Compute(double preRelicGold, float relicGoldFromPRGMultiplier, int stageRelicGold, float relicGoldStageMultiplier,
                         int shipLevels);
    // What the window would offer now.
    static Offer Current();

private:
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
