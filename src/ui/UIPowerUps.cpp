/*
 * Builds the widgets for a set of power-ups and owns the logic objects behind them. The concrete
 * type decides what each one gets: an AutoFinger drives the HUD's indicator, a Restart gets a list
 * row with its own panel, and the others get a list row plus a HUD button. Construction binds the
 * widgets, and Init then starts everything. CheckLayouts tries the same bindings without any
 * power-up, so a layout can be checked by itself.
 */
#include "ui/UIPowerUps.h"

#include <stdexcept>

#include "engine/Resources.h"
#include "engine/Widget.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"
#include "powerups/AutoFinger.h"
#include "powerups/PowerUp.h"
#include "powerups/Restart.h"
#include "ui/UIAutoFinger.h"
#include "ui/UIPowerUp.h"
#include "ui/UIPowerUpButton.h"
#include "ui/UIRestartButton.h"

namespace game {

using engine::Widget;

UIPowerUps::UIPowerUps(Widget& hud, const std::string& hudSource, engine::WidgetScrollArea& list,
                       const std::vector<PowerUp*>& powerUps)
    : _list(&list) {
    Widget* slots = hud.FindByName(ButtonsName);
    if (!slots) throw std::runtime_error(hudSource + ": " + hud.Path() + ": missing the widget \"" + std::string(ButtonsName) + "\"");
    Widget* indicator = hud.FindByName(AutoFingerName);
    const std::string rowSource = engine::Resources::ResolveFile(UIPowerUp::LayoutPath).value_or(std::string(UIPowerUp::LayoutPath));
    for (PowerUp* powerUp : powerUps) {
        const std::string kind(powerUp->KindName());
        if (auto* finger = dynamic_cast<AutoFinger*>(powerUp)) {
            // The indicator is required only once an AutoFinger turns up; without one, a HUD
            // lacking it is accepted here.
            if (!indicator)
                throw std::runtime_error(hudSource + ": " + hud.Path() + ": missing the widget \"" + std::string(AutoFingerName) + "\"");
            _autoFinger = std::make_unique<UIAutoFinger>(*indicator, finger, hudSource);
            continue;
        }
        std::unique_ptr<Widget> row = engine::WidgetLayout::Load(UIPowerUp::LayoutPath);
        row->SetName(kind);
        Widget* placed = list.AddChild(std::move(row));
        _rowWidgets.push_back(placed);
        if (auto* restart = dynamic_cast<game::Restart*>(powerUp)) {
            _restartRow = std::make_unique<UIRestartButton>(*placed, restart, rowSource);
            continue;
        }
        _rows.push_back(std::make_unique<UIPowerUp>(*placed, powerUp, rowSource));
        // The slot must carry the name KindName gives, which is also the row's name.
        Widget* slot = slots->Find(kind);
        if (!slot) throw std::runtime_error(hudSource + ": " + slots->Path() + ": missing the power-up button \"" + kind + "\"");
        _buttons.push_back(std::make_unique<UIPowerUpButton>(*slot, powerUp, hudSource));
    }
}

// The panels go before the widgets they point into. The widgets of the buttons and the indicator
// are left alone, as they belong to the HUD.
UIPowerUps::~UIPowerUps() {
    // The rows leave the list with their panels' logic.
    _rows.clear();
    _restartRow.reset();
    for (Widget* w : _rowWidgets)
        if (w->Parent()) w->Parent()->DestroyChild(w);
}

void UIPowerUps::CheckLayouts(const Widget& hud, const std::string& hudSource) {
    Widget* slots = hud.FindByName(ButtonsName);
    if (!slots) throw std::runtime_error(hudSource + ": " + hud.Path() + ": missing the widget \"" + std::string(ButtonsName) + "\"");
    for (std::string_view kind : ButtonKinds) {
        Widget* slot = slots->Find(kind);
        if (!slot)
            throw std::runtime_error(hudSource + ": " + slots->Path() + ": missing the power-up button \"" + std::string(kind) + "\"");
        // Constructing it is the check: a missing widget throws, and the object goes at the end of
        // the loop body, its click subscription with it.
        UIPowerUpButton check(*slot, nullptr, hudSource);
    }
    Widget* indicator = hud.FindByName(AutoFingerName);
    if (!indicator) throw std::runtime_error(hudSource + ": " + hud.Path() + ": missing the widget \"" + std::string(AutoFingerName) + "\"");
    UIAutoFinger finger(*indicator, nullptr, hudSource);
    const std::string rowSource = engine::Resources::ResolveFile(UIPowerUp::LayoutPath).value_or(std::string(UIPowerUp::LayoutPath));
    std::unique_ptr<Widget> row = engine::WidgetLayout::Load(UIPowerUp::LayoutPath);
    // One row serves both panels, since the restart row uses the same layout; it never joins a
    // list and is freed on return.
    UIPowerUp powerUpRow(*row, nullptr, rowSource);
    UIRestartButton restartRow(*row, nullptr, rowSource);
}

void UIPowerUps::Init() {
    for (Widget* w : _rowWidgets) {
        // DetachChild hands the widget over and AddChild takes it back, so the widget lives on and
        // the panels' pointers into it stay valid. The rows are moved in the order the power-ups
        // were given.
        if (Widget* parent = w->Parent()) parent->AddChild(parent->DetachChild(w));
    }
    for (auto& button : _buttons) button->Start();
    for (auto& row : _rows) row->Start();
    if (_restartRow) _restartRow->Start();
    if (_autoFinger) _autoFinger->Start();
}

}  // namespace game
