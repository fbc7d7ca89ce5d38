#include "ui/UISkill.h"

#include <charconv>
#include <stdexcept>

#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "core/GameController.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "ships/Ally.h"
#include "ships/Skill.h"
#include "ui/PanelColors.h"

namespace game {

using namespace engine;

namespace {

using panelcolors::White;
constexpr engine::Color Dimmed = panelcolors::Disabled;
constexpr engine::Color GoldColor{Const::colorGold.r, Const::colorGold.g, Const::colorGold.b, 1};

template <class T>
T* RequireIn(Widget& row, const char* name, WidgetKind kind, const std::string& source) {
    Widget* w = row.FindByName(name);
    if (!w) throw std::runtime_error(source + ": " + row.Path() + ": missing the widget \"" + name + "\"");
    T* typed = dynamic_cast<T*>(w);
    if (!typed || w->Kind() != kind)
        throw std::runtime_error(source + ": " + w->Path() + ": must be a " + std::string(Widget::KindName(kind)));
    return typed;
}

}  // namespace

UISkill::UISkill(Widget& row, const std::string& source) : _row(&row) {
    textName = UIShip::Label(RequireIn<WidgetText>(row, "textName", WidgetKind::Text, source));
    textDescription = UIShip::Label(RequireIn<WidgetText>(row, "textDescription", WidgetKind::Text, source));
    textLevelUnlock = UIShip::Label(RequireIn<WidgetText>(row, "textLevelUnlock", WidgetKind::Text, source), "Unlock");
    image = RequireIn<WidgetImage>(row, "image", WidgetKind::Image, source);
    textGold = RequireIn<WidgetText>(row, "textGold", WidgetKind::Text, source);
    buttonUnlock = RequireIn<WidgetButton>(row, "buttonUnlock", WidgetKind::Button, source);
    textBought = RequireIn<WidgetText>(row, "textBought", WidgetKind::Text, source);
    _unlockClick = buttonUnlock->onClick.Subscribe(this, &UISkill::UnlockSkill);
}

UISkill::~UISkill() = default;

std::string UISkill::Percentage(float value) {
    const float percent = value * 100.0f;
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), percent);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

void UISkill::Init(Skill* newSkill) {
    UnRegister();
    skill = newSkill;
    if (!skill) {
        _row->visible = false;
        return;
    }
    _row->visible = true;
    GameController* gc = GameController::Instance;
    if (!skill->applied && gc) _gold = gc->GoldUpdateAction.Subscribe(this, &UISkill::RefreshGold);
    Refresh();
    RefreshUnlock();
    buttonUnlock->visible = !skill->applied;
    textBought->visible = skill->applied;
    RefreshGold(gc ? gc->Gold() : 0);
}

void UISkill::Refresh() {
    if (!skill) return;
    textName.Word(skill->name);
    textDescription.SetValue(0, Percentage(skill->value));
    textDescription.Word(skill->description);
    image->sprite = skill->ImageName();
    image->color = skill->applied ? White : Dimmed;  // as on the ship's panel
    textLevelUnlock.PostText(std::string(Const::stringSpace) + std::to_string(skill->levelRequired));
    textGold->SetText(std::string(Const::gold) + NumberFormatter::Format(skill->cost));
}

void UISkill::RefreshUnlock() {
    // The ally may have levelled since the row was opened: the unlock level shows until it has. The
    // price always shows, so the player knows what a locked skill will cost.
    textGold->visible = true;
    textLevelUnlock.Text()->visible = !skill->Unlocked();
}

void UISkill::RefreshGold(double gold) {
    if (!skill) return;
    RefreshUnlock();
    // Priced like the ship panels: grey while the gold does not pay for a skill still to buy.
    textGold->color = skill->applied || skill->Affordable(gold) ? GoldColor : Dimmed;
    buttonUnlock->enabled = skill->InReach(gold);
}

void UISkill::UnlockSkill() {
    if (!skill) return;
    // Another control (the unlock-all button) may have bought it meanwhile: it is never paid twice. A
    // purchase the rules refuse leaves the row as it was.
    if (!skill->applied && !skill->Buy()) return;
    buttonUnlock->visible = false;
    image->sprite = skill->ImageName();
    image->color = White;
    textBought->visible = true;
    UnRegister();
}

void UISkill::UnRegister() { _gold.Disconnect(); }

}  // namespace game
