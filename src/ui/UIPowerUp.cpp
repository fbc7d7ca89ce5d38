/*
 * Keeps one power-up's row in step with its level, its price and the player's gold. Start
 * subscribes to the sources of change; Refresh redraws the row and ends in RefreshGold, which gold
 * updates also call alone, so availability is decided in one place. The marker's visible flag
 * doubles as state: it decides whether a message about availability or purchase is sent. With a
 * null power-up the row can still be bound, and the methods that need one return at once.
 */
#include "ui/UIPowerUp.h"

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/GameController.h"
#include "powerups/PowerUp.h"
#include "ships/Player.h"
#include "ui/PanelColors.h"
#include "ui/WidgetRequire.h"

namespace game {

using namespace engine;

namespace {
using panelcolors::White;
using panelcolors::Disabled;
}  // namespace

UIPowerUp::UIPowerUp(Widget& panel, PowerUp* powerUp, const std::string& source) : powerUp(powerUp), _panel(&panel) {
    nameText = UIShip::Label(RequireWidget<WidgetText>(panel, "nameText", source));
    levelText = UIShip::Label(RequireWidget<WidgetText>(panel, "levelText", source), "Level");
    descriptionText = UIShip::Label(RequireWidget<WidgetText>(panel, "descriptionText", source));
    unlockLevelText = UIShip::Label(RequireWidget<WidgetText>(panel, "unlockLevelText", source), "Unlock");
    buttonText = UIShip::Label(RequireWidget<WidgetText>(panel, "buttonText", source));
    goldText = RequireWidget<WidgetText>(panel, "goldText", source);
    increaseLevelUpText = RequireWidget<WidgetText>(panel, "increaseLevelUpText", source);
    image = RequireWidget<WidgetImage>(panel, "image", source);
    background = RequireWidget<WidgetImage>(panel, "background", source);
    imageNew = RequireWidget<Widget>(panel, "imageNew", source);
    levelUpButton = RequireWidget<WidgetButton>(panel, "levelUpButton", source);
    _buttons.push_back(levelUpButton->onClick.Subscribe(this, &UIPowerUp::LevelUp));
    imageNew->visible = false;
}

UIPowerUp::~UIPowerUp() = default;

// Gives 0 while there is no controller or player, which keeps a power-up with a required level
// above 0 locked.
int UIPowerUp::PlayerLevel() const {
    GameController* gc = GameController::Instance;
    return gc && gc->player ? gc->player->level : 0;
}

void UIPowerUp::Start() {
    if (!powerUp) return;
    // Dropping the old subscriptions first lets Start run again without each handler firing twice.
    _followed.clear();
    _followed.push_back(powerUp->RefreshUI.Subscribe(this, &UIPowerUp::Refresh));
    if (GameController* gc = GameController::Instance) _followed.push_back(gc->GoldUpdateAction.Subscribe(this, &UIPowerUp::RefreshGold));
    unlockLevelText.PostText(std::string(Const::stringSpace) + std::to_string(powerUp->requiredPlayerLevel));
    increaseLevelUpText->SetText(powerUp->increaseValue);
    _followed.push_back(MessageSystem::AttachListener(MessageType::Restart, MessageHandlerDelegate(this, &UIPowerUp::Restart)));
    _followed.push_back(
        MessageSystem::AttachListener(MessageType::NotationChange, MessageHandlerDelegate(this, &UIPowerUp::RefreshMessage)));
    Refresh();
}

void UIPowerUp::Refresh() {
    if (!powerUp) return;
    nameText.Word(powerUp->namePowerUp);
    levelText.PostText(std::string(Const::stringSpace) + std::to_string(powerUp->level));
    goldText->SetText(std::string(Const::gold) + NumberFormatter::Format(powerUp->levelUpCost));
    descriptionText.Word(powerUp->description);
    for (size_t i = 0; i < powerUp->values.size(); ++i) descriptionText.SetValue(i, powerUp->values[i]);
    if (!powerUp->imageSprite.empty()) image->sprite = powerUp->imageSprite;
    // Level 0 means not bought yet: the button offers the unlock and the gain per level stays
    // hidden.
    const bool bought = powerUp->level > 0;
    buttonText.Word(bought ? "LevelUp" : "UnlockSkill");
    background->color = bought ? White : Disabled;
    increaseLevelUpText->visible = bought;
    // A level restored free (a load) changes the price without any gold changing.
    GameController* gc = GameController::Instance;
    RefreshGold(gc ? gc->Gold() : 0);
}

void UIPowerUp::RefreshGold(double gold) {
    if (!powerUp) return;
    // Both limits are inclusive: with a required level of 10 and a cost of 500, level 10 and 500
    // gold are enough. The button follows this at each call, but the marker is only raised here,
    // so gold falling again leaves it up.
    const bool unlocked = PlayerLevel() >= powerUp->requiredPlayerLevel;
    const bool possible = unlocked && powerUp->levelUpCost <= gold;
    if (possible && !imageNew->visible) {
        imageNew->visible = true;
        MessageSystem::SendMessage(MessageType::PowerUpAvailable, nullptr, false);
    }
    levelUpButton->enabled = possible;
    goldText->visible = unlocked;
    unlockLevelText.Text()->visible = !unlocked;
}

void UIPowerUp::LevelUp() {
    if (!powerUp) return;
    // The marker is not lowered until this call returns, so a refresh set off inside it finds a
    // raised marker and sends no second PowerUpAvailable. A later refresh may raise it anew if
    // another level is affordable.
    powerUp->LevelUp(true);
    if (imageNew->visible) {
        imageNew->visible = false;
        MessageSystem::SendMessage(MessageType::PowerUpBought, nullptr, false);
    }
}

// Lowers the marker without sending PowerUpBought, as nothing was bought.
bool UIPowerUp::Restart(BaseMessage*) {
    imageNew->visible = false;
    return false;
}

bool UIPowerUp::RefreshMessage(BaseMessage*) {
    Refresh();
    return false;
}

}  // namespace game
