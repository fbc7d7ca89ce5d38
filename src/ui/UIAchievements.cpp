/*
 * Builds the list of achievement rows afresh at each opening and drops it on closing. The
 * constructor reads the row layout's text once and tries it out; Show then parses that kept text
 * for each type, stacks the rows and fills them from the game controller.
 */
#include "ui/UIAchievements.h"

#include <stdexcept>

#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetLayout.h"
#include "engine/WidgetScrollArea.h"

namespace game {

using namespace engine;

UIAchievements::UIAchievements(Widget& root, const std::string& source) : Window(root) {
    contentArea = Require<WidgetScrollArea>(root, "contentArea", WidgetKind::ScrollArea, source);
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(close->onClick.Subscribe([this] { Close(); }));
    // The resolved file name is kept for error messages; when it cannot be resolved, the layout
    // path stands in.
    _rowSource = Resources::ResolveFile(UIAchievement::LayoutPath).value_or(std::string(UIAchievement::LayoutPath));
    auto text = Resources::LoadText(UIAchievement::LayoutPath);
    if (!text) throw std::runtime_error(std::string(UIAchievement::LayoutPath) + ": layout not found");
    _rowLayout = std::move(*text);
    // A row is bound once here, so a broken row layout fails at start and not at the first opening.
    std::unique_ptr<Widget> probe = WidgetLayout::Parse(_rowLayout, _rowSource);
    // An empty controller is enough, since the probe only binds widgets and never calls Init; all
    // three objects end with the constructor.
    AchievementsController check;
    UIAchievement row(*probe, check, _rowSource);
}

UIAchievements::~UIAchievements() { _rows.clear(); }

void UIAchievements::Show() {
    GameController* gc = GameController::Instance;
    if (!gc) return;
    Window::Show();
    // The row objects point into the widgets, so they go before the widgets are destroyed. Close
    // keeps the same order.
    _rows.clear();
    contentArea->DestroyChildren();
    // With rows 100 high and a gap of 12, they start at 12, 124, 236 and so on. After the loop y
    // already includes a gap below the last row, so it serves as the content height.
    float y = RowGap;
    for (int i = 0; i < AchievementTypeCount; ++i) {
        Widget* row = contentArea->AddChild(WidgetLayout::Parse(_rowLayout, _rowSource));
        row->SetName(std::string(AchievementTypeName(AchievementType(i))));
        row->rect.y = y;
        y += row->rect.height + RowGap;
        _rows.push_back(std::make_unique<UIAchievement>(*row, gc->achievementsController, _rowSource));
        _rows.back()->Init(AchievementType(i));
    }
    contentArea->contentSize = {contentArea->rect.width, y};
    contentArea->SetContentOffset({0, 0});
}

void UIAchievements::Close() {
    Window::Close();
    _rows.clear();
    contentArea->DestroyChildren();
}

}  // namespace game
