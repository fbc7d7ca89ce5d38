#pragma once
// The tutorial's mask: four dark panels stretched over the canvas that leave one control uncovered, so
// a step can only be answered where it points, with a pointing hand beside the gap. The panels take
// the presses that land on them; the uncovered control takes its own. The targets are live widgets, so
// the gap follows a control that slides in with its tab or scrolls with its list.
#include <vector>

#include "engine/Widget.h"

namespace game {

class HidePanelControlController {
public:
    // The four panels and their hands (the first child of the left and of the right panel).
    HidePanelControlController(engine::Widget* topPanel, engine::Widget* leftPanel, engine::Widget* rightPanel,
                               engine::Widget* botPanel);

    // Uncovers targets[index] (hiding both hands); -1 or an index without a widget takes the mask away.
    void SetHidePanel(int index);
    // Shows the hand of the right panel (pointing left, at the gap) when position is not 0, else of the left.
    void SetHand(int position);
    // Lays the panels out again around the target's current rect (every frame while a mask shows).
    void Refresh();
    bool Shown() const;
    // The uncovered rect, in the units of the panels' group (on the reference canvas, the canvas's own);
    // only meaningful while Shown.
    engine::Rect Gap() const { return _gap; }
    int Index() const { return _index; }

    engine::Widget* topPanel;
    engine::Widget* leftPanel;
    engine::Widget* rightPanel;
    engine::Widget* botPanel;
    std::vector<engine::Widget*> targets;  // may hold null for a control not built yet

    static constexpr float HandSize = 120;
    // How far the panels reach past the gap: beyond any canvas.
    static constexpr float Reach = 20000;

private:
    engine::Widget* Hand(engine::Widget* panel) const;
    int _index = -1;
    engine::Rect _gap;
};

}  // namespace game
