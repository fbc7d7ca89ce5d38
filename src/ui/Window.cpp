/*
 * Keeps a window's visibility, its open flag and its entry in the game controller's window history
 * in step. Show adds the entry, Close or the destructor takes it out, and each also works when
 * there is no controller.
 */
#include "ui/Window.h"

#include <algorithm>
#include <vector>

#include "core/GameController.h"
#include "engine/Resources.h"
#include "engine/WidgetLayout.h"

namespace game {

using engine::Widget;

Window::Window(Widget& root) : _root(&root) { _root->visible = false; }

Window::~Window() {
    // A window that goes while open leaves no dangling entry behind.
    if (GameController* gc = GameController::Instance) std::erase(gc->backButtonHistory, this);
}

void Window::Show() {
    if (_open) return;
    if (GameController* gc = GameController::Instance) gc->AddWindowToHistory(this);
    _open = true;
    _root->visible = true;
}

void Window::Close() {
    if (!_open) return;
    GameController* gc = GameController::Instance;
    // The top window leaves through the controller; one closed from beneath others is just erased,
    // so the window on top stays the last entry.
    if (gc && !gc->backButtonHistory.empty() && gc->backButtonHistory.back() == this) gc->RemoveWindowFromHistory();
    else if (gc) std::erase(gc->backButtonHistory, this);
    _open = false;
    _root->visible = false;
}

std::unique_ptr<Widget> Window::LoadLayout(std::string_view path, std::string& sourceName) {
    sourceName = engine::Resources::ResolveFile(path).value_or(std::string(path));
    if (!engine::Resources::LoadText(path)) throw std::runtime_error(std::string(path) + ": layout not found");
    return engine::WidgetLayout::Load(path);
}


}  // namespace game
