#pragma once
// The sign-in window: the display name the player's friends will see, typed into a field, with OK and
// cancel. The front end feeds it typed text and the editing keys while it is open (TextEntry); a name
// that the profile could not keep is refused with a message and the window stays open.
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

class LanguageUpdater;

class UISignIn : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/SignIn";

    UISignIn(engine::Widget& root, const std::string& sourceName);
    ~UISignIn() override;

    // Takes the name (true), or refuses it (false: the refusal shows). Called only with a name that
    // passed the game's own check.
    std::function<bool(const std::string& name)> accept;

    // Opens with the field holding `name` (the profile's current one, or empty).
    void Open(const std::string& name);
    void Close() override;

    // Editing: typed UTF-8 text (letters the window cannot draw are dropped, and the field stops at
    // the longest name allowed), the backspace key, and Enter or OK.
    void Type(std::string_view text);
    void Backspace();
    // true when the name was taken and the window closed.
    bool Submit();

    const std::string& Entry() const { return _entry; }
    bool RefusalShown() const;

private:
    void ShowEntry();

    engine::WidgetText* _field = nullptr;
    engine::WidgetText* _refusal = nullptr;
    std::string _entry;
    std::vector<std::unique_ptr<LanguageUpdater>> _labels;
    std::vector<engine::Connection> _buttons;
};

}  // namespace game
