#pragma once
// The base of the game's modal windows (the restart window, the relic market, ...). Opening one
// records it in the game controller's window history, which hides the window below until this one
// closes again, so the back key always closes the top window. A window is a widget subtree of the HUD,
// built from its own layout file and mounted under the HUD's later children (the exit question and the
// loading curtain still draw over it).
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Widget.h"

namespace game {

class Window {
public:
    // Binds to a window's widget tree; the window starts hidden.
    explicit Window(engine::Widget& root);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual void Show();
    // Windows that add work here call this first.
    virtual void Close();
    // Opened and not closed yet (a window covered by another one is still open).
    bool IsOpen() const { return _open; }
    engine::Widget& Root() const { return *_root; }

    // The widget tree of a layout file; sourceName receives the file for messages. Throws
    // std::runtime_error naming the file when it is missing or malformed.
    static std::unique_ptr<engine::Widget> LoadLayout(std::string_view path, std::string& sourceName);
    // The widget of that name in the subtree, of that kind (any kind for Panel); throws naming the
    // source and the widget otherwise.
    template <class T>
    static T* Require(const engine::Widget& root, std::string_view name, engine::WidgetKind kind, const std::string& source) {
        engine::Widget* w = root.FindByName(name);
        if (!w) throw std::runtime_error(source + ": " + root.Path() + ": missing the widget \"" + std::string(name) + "\"");
        T* typed = dynamic_cast<T*>(w);
        if (!typed || (kind != engine::WidgetKind::Panel && w->Kind() != kind))
            throw std::runtime_error(source + ": " + w->Path() + ": must be a " + std::string(engine::Widget::KindName(kind)));
        return typed;
    }

private:
    engine::Widget* _root;
    bool _open = false;
};

}  // namespace game
