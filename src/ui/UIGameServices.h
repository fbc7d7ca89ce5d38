#pragma once
// The "Game services" window of the settings: whether and under which name the player is signed in,
// sign in or out, and the leaderboard, achievements and the cloud save and load. Signing in asks for a
// display name first (the sign-in window), and an action asked for while signed out runs once the
// sign-in succeeded.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/Window.h"

namespace engine {
class WidgetText;
}

namespace game {

class DesktopServices;
class GameServices;
class LanguageUpdater;
class UISignIn;

class UIGameServices : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/GameServices";

    UIGameServices(engine::Widget& root, const std::string& sourceName);
    ~UIGameServices() override;

    // The gateway, its desktop platform and the sign-in window; without them the buttons do nothing.
    void Attach(GameServices* services, DesktopServices* desktop, UISignIn* signIn);

    void Show() override;
    // The status line and the sign-in button's word, from the gateway's state.
    void Refresh();

    // The buttons.
    void SignInOut();
    void OpenLeaderboard();
    void OpenAchievements();
    void CloudSave();
    void CloudLoad();

private:
    // Runs the action signed in: at once, or after the sign-in window's name signed in.
    void WhenSignedIn(std::function<void()> action);

    GameServices* _services = nullptr;
    DesktopServices* _desktop = nullptr;
    UISignIn* _signIn = nullptr;
    std::unique_ptr<LanguageUpdater> _status;
    std::unique_ptr<LanguageUpdater> _signInLabel;
    std::vector<std::unique_ptr<LanguageUpdater>> _labels;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
