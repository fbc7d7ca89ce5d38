#pragma once
// The achievements window: one row per type, built when it opens (so it shows the levels of that
// moment) and destroyed when it closes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIAchievement.h"
#include "ui/Window.h"

namespace engine {
class WidgetScrollArea;
}

namespace game {

class UIAchievements : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/Achievements";
    static constexpr float RowGap = 12;

    // Binds to a window built from "UI/Achievements" and reads the row layout; throws naming the file
    // and the widget at fault.
    UIAchievements(engine::Widget& root, const std::string& sourceName);
    ~UIAchievements() override;

    engine::WidgetScrollArea* contentArea = nullptr;

    // Needs a game controller (whose levels it lists); nothing happens without one.
    void Show() override;
    void Close() override;
    const std::vector<std::unique_ptr<UIAchievement>>& Rows() const { return _rows; }

private:
    std::string _rowSource;
    std::string _rowLayout;
    std::vector<std::unique_ptr<UIAchievement>> _rows;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
