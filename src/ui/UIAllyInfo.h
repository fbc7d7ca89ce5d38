#pragma once
// An ally's detail window: its name, level, picture and DPS, and one row per skill with the price or
// the level that unlocks it and the buy button. It opens from the picture on the ally's panel and
// follows the ally while open (its level, its damage, skills bought from elsewhere, the skills
// rebuilt by a restart or load, and the number notation).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIShip.h"
#include "ui/UISkill.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
class WidgetScrollArea;
}  // namespace engine

namespace game {

class Ally;
class BaseMessage;

class UIAllyInfo {
public:
    static constexpr std::string_view LayoutPath = "UI/AllyInfo";
    // The row in the layout that every skill row is made from.
    static constexpr std::string_view RowTemplateName = "SkillRow";
    static constexpr float RowGap = 12;

    // The window that is open or can be opened (there is one per HUD).
    static UIAllyInfo* Instance;

    // Builds the window from the layout: the row template is taken out of it and copied once per
    // skill ("Skill0" to "Skill9"), stacked in the scroll area that held it. sourceName receives the
    // layout's file for messages. Throws std::runtime_error naming the file and the entry on a missing
    // or malformed layout.
    static std::unique_ptr<engine::Widget> BuildWindow(std::string& sourceName);
    static std::unique_ptr<engine::Widget> BuildWindow(const nlohmann::ordered_json& layout, const std::string& sourceName);

    // Binds to a window made by BuildWindow; it starts closed.
    UIAllyInfo(engine::Widget& window, const std::string& sourceName);
    ~UIAllyInfo();
    UIAllyInfo(const UIAllyInfo&) = delete;
    UIAllyInfo& operator=(const UIAllyInfo&) = delete;

    UIShip::Label nameText, levelText, damageText;
    engine::WidgetImage* image = nullptr;
    engine::WidgetScrollArea* scrollbar = nullptr;
    engine::WidgetButton* closeButton = nullptr;
    Ally* ally = nullptr;
    std::vector<std::unique_ptr<UISkill>> UISkills;

    engine::Widget& Window() const { return *_window; }
    bool IsOpen() const { return _window->visible; }

    void Show(Ally* ally);
    void Refresh();
    void Close();
    // Bus handler: a notation change redraws the open window's amounts.
    bool RefreshMessage(BaseMessage* message);

private:
    void InitRows();
    void Follow(Ally* ally);
    void Unfollow();

    engine::Widget* _window;
    Ally* _followedAlly = nullptr;
    engine::Connection _closeClick;
    engine::Connection _allyRefresh;
    engine::Connection _allySkills;
    engine::Connection _notation;
};

}  // namespace game
