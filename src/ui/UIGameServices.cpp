/*
 * Binds the window's buttons and labels once, then shows the sign-in state of the attached
 * gateway. Leaderboard, achievements and cloud requests pass through WhenSignedIn, which runs them
 * at once or leaves them with the sign-in window until a name has signed in. Refresh turns the
 * gateway's state into the status line and the sign-in label, and runs after attaching, showing,
 * signing in and signing out.
 */
#include "ui/UIGameServices.h"

#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "lang/LanguageUpdater.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/PlayerName.h"
#include "ui/UISignIn.h"

namespace game {

using namespace engine;

UIGameServices::UIGameServices(Widget& root, const std::string& source) : Window(root) {
    const std::pair<const char*, void (UIGameServices::*)()> buttons[] = {
        {"SignInOutButton", &UIGameServices::SignInOut}, {"LeaderboardButton", &UIGameServices::OpenLeaderboard},
        {"AchievementsButton", &UIGameServices::OpenAchievements}, {"CloudSaveButton", &UIGameServices::CloudSave},
        {"CloudLoadButton", &UIGameServices::CloudLoad}};
    for (const auto& [name, action] : buttons) {
        auto* button = Require<WidgetButton>(root, name, WidgetKind::Button, source);
        // The member pointer is copied into the handler, because the table it comes from ends with
        // the constructor.
        _buttons.push_back(button->onClick.Subscribe([this, action = action] { (this->*action)(); }));
    }
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _buttons.push_back(close->onClick.Subscribe([this] { Close(); }));
    const std::pair<const char*, EnumWords> labels[] = {{"Title", EnumWords::ServicesTitle},
                                                        {"LeaderboardLabel", EnumWords::Leaderboard},
                                                        {"AchievementsLabel", EnumWords::Achievements},
                                                        {"CloudSaveLabel", EnumWords::CloudSave},
                                                        {"CloudLoadLabel", EnumWords::CloudLoad},
                                                        {"CloseLabel", EnumWords::CloseWindow}};
    for (const auto& [name, word] : labels) {
        _labels.push_back(std::make_unique<LanguageUpdater>(Require<WidgetText>(root, name, WidgetKind::Text, source), word));
        _labels.back()->Start();
    }
    _status = std::make_unique<LanguageUpdater>(Require<WidgetText>(root, "Status", WidgetKind::Text, source), EnumWords::NotSignedIn);
    _status->Start();
    _signInLabel = std::make_unique<LanguageUpdater>(Require<WidgetText>(root, "SignInOutLabel", WidgetKind::Text, source),
                                                     EnumWords::SignIn);
    _signInLabel->Start();
}

// Defined here, where LanguageUpdater is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete one.
UIGameServices::~UIGameServices() = default;

// The pointers are kept but not owned, so the three objects must outlive their use here. With null
// services Refresh shows the signed-out words.
void UIGameServices::Attach(GameServices* services, DesktopServices* desktop, UISignIn* signIn) {
    _services = services;
    _desktop = desktop;
    _signIn = signIn;
    Refresh();
}

void UIGameServices::Show() {
    Window::Show();
    Refresh();
}

void UIGameServices::Refresh() {
    const bool signedIn = _services && _services->isSignIn;
    std::string name;
    // A name for which NameProblem reports something is left out, and the status then gets an
    // empty value.
    if (signedIn && _desktop && _desktop->Profile() && playername::NameProblem(_desktop->Profile()->name).empty())
        name = _desktop->Profile()->name;
    _status->Word(signedIn ? EnumWords::SignedInAs : EnumWords::NotSignedIn);
    _status->SetValue(0, name);
    _signInLabel->Word(signedIn ? EnumWords::SignOut : EnumWords::SignIn);
}

void UIGameServices::WhenSignedIn(std::function<void()> action) {
    if (!_services) return;
    if (_services->isSignIn) {
        if (action) action();
        return;
    }
    if (!_signIn || !_desktop) return;
    // This replaces the handler of an earlier request, so the latest action is the one that waits.
    // The result is false when ChooseName refuses the name, else whether SignIn has left the
    // player signed in. The handler keeps its action, so another attempt with a different name
    // still has it.
    _signIn->accept = [this, action = std::move(action)](const std::string& name) {
        std::string error;
        if (!_desktop->ChooseName(name, error)) return false;
        _services->SignIn(action);
        Refresh();
        return _services->isSignIn;
    };
    const auto& profile = _desktop->Profile();
    _signIn->Open(profile && playername::NameProblem(profile->name).empty() ? profile->name : std::string());
}

void UIGameServices::SignInOut() {
    if (!_services) return;
    if (_services->isSignIn) {
        _services->SignOut();
        Refresh();
        return;
    }
    // An empty action means signing in with nothing to run afterwards.
    WhenSignedIn({});
}

void UIGameServices::OpenLeaderboard() {
    // No null test is needed here, as WhenSignedIn returns before using the action when there are
    // no services.
    WhenSignedIn([this] { _services->ShowLeaderboard(); });
}

void UIGameServices::OpenAchievements() {
    WhenSignedIn([this] { _services->ShowAchievement(); });
}

void UIGameServices::CloudSave() {
    WhenSignedIn([this] { _services->SaveToCloud(); });
}

void UIGameServices::CloudLoad() {
    WhenSignedIn([this] { _services->LoadFromCloud(); });
}

}  // namespace game
