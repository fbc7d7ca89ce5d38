/*
 * Mounts four windows in the HUD tree and ties them to the game-services objects for as long as
 * those are attached. The constructor only builds; Attach hands out the pointers and callbacks,
 * and Detach takes them back. Calls run both ways: the platform opens screens here, and the slot
 * window asks the platform to delete a saved game.
 */
#include "ui/UIServicesWindows.h"

#include "engine/Widget.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "ui/UICloudSlots.h"
#include "ui/UIGameServices.h"
#include "ui/UILeaderboard.h"
#include "ui/UISignIn.h"

namespace game {

UIServicesWindows::UIServicesWindows(engine::Widget& hudRoot, engine::Widget* before) {
    // One string serves all four windows: each load passes it on to the constructor right after
    // it, so the two statements of a pair must stay together.
    std::string source;
    engine::Widget* services = hudRoot.InsertChild(Window::LoadLayout(UIGameServices::LayoutPath, source), before);
    _services = std::make_unique<UIGameServices>(*services, source);
    engine::Widget* leaderboard = hudRoot.InsertChild(Window::LoadLayout(UILeaderboard::LayoutPath, source), before);
    _leaderboard = std::make_unique<UILeaderboard>(*leaderboard, source);
    engine::Widget* slots = hudRoot.InsertChild(Window::LoadLayout(UICloudSlots::LayoutPath, source), before);
    _cloudSlots = std::make_unique<UICloudSlots>(*slots, source);
    engine::Widget* signIn = hudRoot.InsertChild(Window::LoadLayout(UISignIn::LayoutPath, source), before);
    _signIn = std::make_unique<UISignIn>(*signIn, source);
}

// Unhooks the platform before the windows are destroyed, since its selection callback holds this
// object.
UIServicesWindows::~UIServicesWindows() { Detach(); }

void UIServicesWindows::Attach(GameServices& services, DesktopServices& desktop, Window& achievements) {
    // Lets go of an earlier platform while _desktop still points to it; once that is overwritten,
    // its selectionScreen could no longer be cleared.
    Detach();
    _desktop = &desktop;
    _services->Attach(&services, &desktop, _signIn.get());
    _leaderboard->platform = &desktop;
    // Deletes first and lists afterwards, so the window gets back the slots as they stand after
    // the deletion.
    _cloudSlots->deleteSlot = [&desktop](const SavedGameMetadata& game) {
        desktop.DeleteSavedGame(game);
        return desktop.Cloud().ListSavedGames();
    };
    desktop.selectionScreen = [this](const SelectionRequest& request, const std::vector<SavedGameMetadata>& slots,
                                     std::function<void(bool, const SavedGameMetadata&)> done) {
        _cloudSlots->Open(request, slots, std::move(done));
    };
    _showLeaderboard = desktop.ShowLeaderboardAction.Subscribe([this] { _leaderboard->Show(); });
    // Holds the achievements window by reference, so that window too must outlive the attachment.
    _showAchievements = desktop.ShowAchievementsAction.Subscribe([&achievements] { achievements.Show(); });
}

void UIServicesWindows::Detach() {
    _showLeaderboard = {};
    _showAchievements = {};
    // _desktop is null before the first Attach and after a Detach, so detaching twice does no
    // harm.
    if (_desktop) _desktop->selectionScreen = nullptr;
    _desktop = nullptr;
    _services->Attach(nullptr, nullptr, nullptr);
    _leaderboard->platform = nullptr;
    _cloudSlots->deleteSlot = nullptr;
}

UISignIn* UIServicesWindows::TextEntry() const { return _signIn->IsOpen() ? _signIn.get() : nullptr; }

}  // namespace game
