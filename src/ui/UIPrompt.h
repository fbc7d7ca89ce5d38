#pragma once
// The question or notice shown over everything: a title, a description and either a yes/no question
// or a single OK button, each answer running the action it was given. It is not one of the back key's
// windows. There is one per HUD (Instance).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UIShip.h"

namespace engine {
class Widget;
class WidgetButton;
class WidgetImage;
}  // namespace engine

namespace game {

class UIPrompt {
public:
    static constexpr std::string_view LayoutPath = "UI/Prompt";
    static constexpr engine::Color shadowColor{0, 0, 0, 0.55f};
    static UIPrompt* Instance;

    // Binds to a prompt built from "UI/Prompt"; it starts hidden. Throws naming the source and the
    // widget when one is missing.
    UIPrompt(engine::Widget& root, const std::string& sourceName);
    ~UIPrompt();
    UIPrompt(const UIPrompt&) = delete;
    UIPrompt& operator=(const UIPrompt&) = delete;

    UIShip::Label titleText, descriptionText, questionText;
    engine::Widget* panelYesNo = nullptr;
    engine::Widget* panelOk = nullptr;
    engine::WidgetImage* backgroundShadow = nullptr;
    std::function<void()> yesAction, noAction;

    // A question: the three words, what yes and no do (either may be empty), and whether the screen
    // behind darkens.
    void Show(std::string_view title, std::string_view description, std::string_view question, std::function<void()> yes,
              std::function<void()> no, bool showShadow);
    // A notice with one OK button, which runs dismissAction (may be empty).
    void ShowInfo(std::string_view title, std::string_view description, std::function<void()> dismissAction, bool showShadow);
    void Yes();
    void No();
    bool IsShown() const;
    engine::Widget& Root() const { return *_root; }

private:
    void Shadow(bool shown);
    engine::Widget* _root;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
