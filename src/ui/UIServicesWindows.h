#pragma once
// The game's own screens that stand in for a game-services platform's: the "Game services" window of
// the settings, the leaderboard, the cloud saved-game selection screen and the sign-in window, mounted
// together over the HUD. Attach hands them the gateway and the desktop platform: the platform's
// selection screen, leaderboard and achievements screens then open here.
#include <memory>

#include "engine/Connection.h"

namespace engine {
class Widget;
}

namespace game {

class DesktopServices;
class GameServices;
class UICloudSlots;
class UIGameServices;
class UILeaderboard;
class UISignIn;
class Window;

class UIServicesWindows {
public:
    // Loads the four layouts and mounts them under hudRoot before `before` (at the end when null), the
    // sign-in window last so it shows over the others. Throws naming the layout at fault.
    UIServicesWindows(engine::Widget& hudRoot, engine::Widget* before);
    ~UIServicesWindows();
    UIServicesWindows(const UIServicesWindows&) = delete;
    UIServicesWindows& operator=(const UIServicesWindows&) = delete;

    // The gateway and platform stay attached until Detach (or this goes); both must outlive that.
    // achievements is the window the platform's achievements screen opens.
    void Attach(GameServices& services, DesktopServices& desktop, Window& achievements);
    void Detach();

    UIGameServices& Services() const { return *_services; }
    UILeaderboard& Leaderboard() const { return *_leaderboard; }
    UICloudSlots& CloudSlots() const { return *_cloudSlots; }
    UISignIn& SignIn() const { return *_signIn; }
    // The open window that takes typed text (the sign-in), else null.
    UISignIn* TextEntry() const;

private:
    std::unique_ptr<UIGameServices> _services;
    std::unique_ptr<UILeaderboard> _leaderboard;
    std::unique_ptr<UICloudSlots> _cloudSlots;
    std::unique_ptr<UISignIn> _signIn;
    DesktopServices* _desktop = nullptr;
    engine::Connection _showLeaderboard;
    engine::Connection _showAchievements;
};

}  // namespace game
