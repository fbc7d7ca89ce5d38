#include "ui/HidePanelControlController.h"

#include <algorithm>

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
    if (!target) return;
    const engine::Rect r = target->CanvasRect();
    const float W = Widget::CanvasWidth, H = Widget::CanvasHeight;
    // The gap's edges, kept on the canvas so no panel gets a negative size.
    const float L = std::clamp(r.x, 0.0f, W), R = std::clamp(r.x + r.width, L, W);
    const float T = std::clamp(r.y, 0.0f, H), B = std::clamp(r.y + r.height, T, H);
    _gap = {L, T, R - L, B - T};
    if (topPanel) topPanel->rect = {0, 0, W, T};
    if (botPanel) botPanel->rect = {0, B, W, H - B};
    if (leftPanel) leftPanel->rect = {0, T, L, B - T};
    if (rightPanel) rightPanel->rect = {R, T, W - R, B - T};
    // The hands sit just outside the gap, level with its middle, pointing at it.
    const float middle = (B - T) / 2 - HandSize / 2;
    if (Widget* hand = Hand(leftPanel)) hand->rect = {L - HandSize - 8, middle, HandSize, HandSize};
    if (Widget* hand = Hand(rightPanel)) hand->rect = {8, middle, HandSize, HandSize};
}

}  // namespace game
