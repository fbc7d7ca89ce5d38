/*
 * Keeps one row of widgets in step with the restart power-up. The constructor binds the widgets,
 * Start subscribes to the power-up's RefreshUI and draws the row once, and Refresh redraws it
 * whenever that list fires. The "new" marker and its bus listener go together: Refresh sets up
 * both, and the Restart handler takes both down when the message arrives.
 */
#include "ui/UIRestartButton.h"

#include "common/MessageSystem.h"
#include "core/Const.h"
#include "core/GameController.h"
#include "powerups/Restart.h"
#include "ships/Player.h"
#include "ui/PanelColors.h"
#include "ui/WidgetRequire.h"

namespace game {

using namespace engine;

namespace {
using panelcolors::White;
using panelcolors::Disabled;
}  // namespace

// The widgets bound through RequireWidget must be in the layout, while the three that are only
// hidden are looked up with a null check, so a layout without them still works.
UIRestartButton::UIRestartButton(Widget& panel, game::Restart* powerUp, const std::string& source) : powerUp(powerUp), _panel(&panel) {
    nameText = UIShip::Label(RequireWidget<WidgetText>(panel, "nameText", source));
    descriptionText = UIShip::Label(RequireWidget<WidgetText>(panel, "descriptionText", source));
    unlockLevelText = UIShip::Label(RequireWidget<WidgetText>(panel, "unlockLevelText", source), "Unlock");
    buttonText = UIShip::Label(RequireWidget<WidgetText>(panel, "buttonText", source), "Restart");
    image = RequireWidget<WidgetImage>(panel, "image", source);
    background = RequireWidget<WidgetImage>(panel, "background", source);
    imageNew = RequireWidget<Widget>(panel, "imageNew", source);
    levelUpButton = RequireWidget<WidgetButton>(panel, "levelUpButton", source);
    // The slot has no level, price or gain to show.
    for (const char* unused : {"levelText", "goldText", "increaseLevelUpText"})
        if (Widget* w = panel.FindByName(unused)) w->visible = false;
    _buttons.push_back(levelUpButton->onClick.Subscribe(this, &UIRestartButton::LevelUp));
    // Has to start hidden, because Refresh reads this flag to tell whether the marker has already
    // been put up.
    imageNew->visible = false;
}

UIRestartButton::~UIRestartButton() = default;

void UIRestartButton::Start() {
    if (!powerUp) return;
    // Dropping the earlier subscription first keeps a second Start from making each RefreshUI
    // redraw the row twice.
    _followed.clear();
    _followed.push_back(powerUp->RefreshUI.Subscribe(this, &UIRestartButton::Refresh));
    unlockLevelText.PostText(std::string(Const::stringSpace) + std::to_string(powerUp->requiredPlayerLevel));
    Refresh();
}

void UIRestartButton::Refresh() {
    if (!powerUp) return;
    nameText.Word(powerUp->namePowerUp);
    descriptionText.Word(powerUp->description);
    if (!powerUp->imageSprite.empty()) image->sprite = powerUp->imageSprite;
    buttonText.Refresh();
    GameController* gc = GameController::Instance;
    // Without a game or a player the level counts as 0, which locks the row for any required level
    // above 0.
    const int shipLevel = gc && gc->player ? gc->player->level : 0;
    // With a required level of 200, level 199 takes this locked branch and 200 goes past it. Both
    // branches set the same three properties, so a row can go from one look to the other and back.
    if (shipLevel < powerUp->requiredPlayerLevel) {
        background->color = Disabled;
        levelUpButton->enabled = false;
        unlockLevelText.Text()->visible = true;
        return;
    }
    levelUpButton->enabled = true;
    background->color = White;
    unlockLevelText.Text()->visible = false;
    // The visibility test makes this happen once per marker: later refreshes find it shown and
    // neither attach another listener nor send PowerUpAvailable again.
    if (gc && gc->state != GameState::starting && gc->stats.restarts == 0 && !imageNew->visible) {
        _restartMessage = MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &UIRestartButton::Restart));
        imageNew->visible = true;
        MessageSystem::SendMessage(MessageType::PowerUpAvailable, nullptr, false);
    }
}

bool UIRestartButton::Restart(BaseMessage*) {
    imageNew->visible = false;
    _restartMessage = {};
    return false;
}

void UIRestartButton::LevelUp() {
    if (powerUp) powerUp->LevelUp(true);
}

}  // namespace game
