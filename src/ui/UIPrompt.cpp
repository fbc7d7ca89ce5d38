/*
 * Runs the modal prompt: Show and ShowInfo fill in the words, store the answer's actions and make
 * the root visible, and a button then hides it and runs the matching action. The question and the
 * notice share one set of widgets and one pair of actions, so a new prompt replaces the one on
 * screen, and the old actions are dropped without running.
 */
#include "ui/UIPrompt.h"

#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "ui/Window.h"

namespace game {

using namespace engine;

UIPrompt* UIPrompt::Instance = nullptr;

UIPrompt::UIPrompt(Widget& root, const std::string& source) : _root(&root) {
    titleText = UIShip::Label(Window::Require<WidgetText>(root, "titleText", WidgetKind::Text, source));
    descriptionText = UIShip::Label(Window::Require<WidgetText>(root, "descriptionText", WidgetKind::Text, source));
    questionText = UIShip::Label(Window::Require<WidgetText>(root, "questionText", WidgetKind::Text, source));
    panelYesNo = Window::Require<Widget>(root, "panelYesNo", WidgetKind::Panel, source);
    panelOk = Window::Require<Widget>(root, "panelOk", WidgetKind::Panel, source);
    backgroundShadow = Window::Require<WidgetImage>(root, "backgroundShadow", WidgetKind::Image, source);
    auto* yes = Window::Require<WidgetButton>(*panelYesNo, "yesButton", WidgetKind::Button, source);
    auto* no = Window::Require<WidgetButton>(*panelYesNo, "noButton", WidgetKind::Button, source);
    auto* ok = Window::Require<WidgetButton>(*panelOk, "okButton", WidgetKind::Button, source);
    _buttons.push_back(yes->onClick.Subscribe(this, &UIPrompt::Yes));
    _buttons.push_back(no->onClick.Subscribe(this, &UIPrompt::No));
    // OK shares the Yes handler, which is why ShowInfo keeps its dismiss action in yesAction.
    _buttons.push_back(ok->onClick.Subscribe(this, &UIPrompt::Yes));
    _root->visible = false;
    Instance = this;
}

UIPrompt::~UIPrompt() {
    // A prompt built later may have taken Instance over already; that one must stay registered.
    if (Instance == this) Instance = nullptr;
}

void UIPrompt::Shadow(bool shown) {
    // Without a shadow the image is made fully transparent; its visible flag is left alone.
    backgroundShadow->color = shown ? shadowColor : Color{0, 0, 0, 0};
}

void UIPrompt::Show(std::string_view title, std::string_view description, std::string_view question, std::function<void()> yes,
                    std::function<void()> no, bool showShadow) {
    panelOk->visible = false;
    panelYesNo->visible = true;
    titleText.Word(title);
    descriptionText.Word(description);
    questionText.Word(question);
    questionText.Text()->visible = true;
    yesAction = std::move(yes);
    noAction = std::move(no);
    Shadow(showShadow);
    _root->visible = true;
}

void UIPrompt::ShowInfo(std::string_view title, std::string_view description, std::function<void()> dismissAction, bool showShadow) {
    panelOk->visible = true;
    panelYesNo->visible = false;
    titleText.Word(title);
    descriptionText.Word(description);
    // Show turns the question back on, since a notice shown before it leaves the text hidden.
    questionText.Text()->visible = false;
    yesAction = std::move(dismissAction);
    noAction = nullptr;
    Shadow(showShadow);
    _root->visible = true;
}

void UIPrompt::Yes() {
    // The action may show the prompt again (or start what hides it): it runs on a copy.
    auto action = std::move(yesAction);
    // Both actions are cleared and the root hidden before the call. Done afterwards, this would
    // wipe out and hide a prompt that the action itself has just opened.
    yesAction = nullptr;
    noAction = nullptr;
    _root->visible = false;
    if (action) action();
}

void UIPrompt::No() {
    // Same order as in Yes, so a "no" may also lead straight to another prompt.
    auto action = std::move(noAction);
    yesAction = nullptr;
    noAction = nullptr;
    _root->visible = false;
    if (action) action();
}

bool UIPrompt::IsShown() const { return _root->visible; }

}  // namespace game
