#include "ui/HidePanelControlController.h"

#include <algorithm>
#include <glm/vec2.hpp>

namespace game {

using engine::Widget;

HidePanelControlController::HidePanelControlController(Widget* top, Widget* left, Widget* right, Widget* bot)
    : topPanel(top), leftPanel(left), rightPanel(right), botPanel(bot) {
    SetHidePanel(-1);
}

Widget* HidePanelControlController::Hand(Widget* panel) const {
    return panel && panel->ChildCount() > 0 ? panel->Child(0) : nullptr;
}

bool HidePanelControlController::Shown() const { return topPanel && topPanel->visible; }

void HidePanelControlController::SetHidePanel(int index) {
    const bool valid = index >= 0 && static_cast<size_t>(index) < targets.size() && targets[static_cast<size_t>(index)];
    _index = valid ? index : -1;
    for (Widget* panel : {topPanel, leftPanel, rightPanel, botPanel})
        if (panel) panel->visible = valid;
    for (Widget* hand : {Hand(leftPanel), Hand(rightPanel)})
        if (hand) hand->visible = false;
    if (valid) Refresh();
}

void HidePanelControlController::SetHand(int position) {
    if (Widget* hand = Hand(position != 0 ? rightPanel : leftPanel)) hand->visible = true;
    Refresh();
}

void HidePanelControlController::Refresh() {
    if (_index < 0) return;
    const Widget* target = targets[static_cast<size_t>(_index)];
    if (!target || !topPanel) return;
    // The target's canvas rect in the units of the panels' group, which the canvas may have moved and
    // scaled to fit a window of another shape or an interface scale.
    glm::vec2 origin{0, 0};
    float scale = topPanel->CanvasScale();
    if (const Widget* group = topPanel->Parent()) origin = {group->CanvasRect().x, group->CanvasRect().y};
    if (!(scale > 0)) scale = 1;
    const engine::Rect r = target->CanvasRect();
    const float L = (r.x - origin.x) / scale, R = std::max(L, (r.x + r.width - origin.x) / scale);
    const float T = (r.y - origin.y) / scale, B = std::max(T, (r.y + r.height - origin.y) / scale);
    _gap = {L, T, R - L, B - T};
    // The panels reach far past the group, so they cover any canvas around it.
    const float E = Reach;
    if (topPanel) topPanel->rect = {-E, -E, 2 * E, T + E};
    if (botPanel) botPanel->rect = {-E, B, 2 * E, E};
    if (leftPanel) leftPanel->rect = {-E, T, L + E, B - T};
    if (rightPanel) rightPanel->rect = {R, T, E, B - T};
    // The hands sit just outside the gap, level with its middle, pointing at it.
    const float middle = (B - T) / 2 - HandSize / 2;
    if (Widget* hand = Hand(leftPanel)) hand->rect = {L + E - HandSize - 8, middle, HandSize, HandSize};
    if (Widget* hand = Hand(rightPanel)) hand->rect = {8, middle, HandSize, HandSize};
}

}  // namespace game
