/*
 * Offers the number notations as radio toggles and passes the chosen one to the settings. A
 * toggle's index is its NumberFormatter::Style value throughout, from the label and example to the
 * saved choice. Sync, run at construction and before each showing, checks the toggle of the style
 * in force without saving it again.
 */
#include "ui/UINotation.h"

#include "engine/WidgetButton.h"
#include "engine/WidgetToggle.h"
#include "ui/UISettingsKeys.h"

namespace game {

using namespace engine;

namespace {
// Indexed by NumberFormatter::Style, so the order must match that enum.
constexpr std::array<EnumWords, NumberFormatter::StyleCount> Names = {EnumWords::Simplified, EnumWords::Scientific, EnumWords::Engineering,
                                                                      EnumWords::ShortScale};
}

UINotation::UINotation(Widget& root, const std::string& source) : Window(root) {
    _labels.Bind(root, "Title", EnumWords::Notation, source);
    _labels.Bind(root, "CloseLabel", EnumWords::SettingsBack, source);
    for (size_t i = 0; i < toggles.size(); ++i) {
        auto* toggle = Require<WidgetToggle>(root, "NotationToggle" + std::to_string(i), WidgetKind::Toggle, source);
        _labels.Bind(*toggle, "Label", Names[i], source).PostText("   " + Example(static_cast<NumberFormatter::Style>(i)));
        toggles[i] = std::make_unique<RadioToggle>(*toggle);
    }
    // Runs after the toggles exist, as it indexes them, and before anything is subscribed to them.
    Sync();
    for (size_t i = 0; i < toggles.size(); ++i)
        _connections.push_back(toggles[i]->onChecked.Subscribe([this, i] { ChangeNotation(static_cast<int>(i)); }));
    auto* close = Require<WidgetButton>(root, "closeButton", WidgetKind::Button, source);
    _connections.push_back(close->onClick.Subscribe([this] { Close(); }));
}

std::string UINotation::Example(NumberFormatter::Style style) { return NumberFormatter::Format(ExampleAmount, style); }

void UINotation::Sync() {
    // While _init is set ChangeNotation returns at once, so a toggle checked from code isn't taken
    // for a choice.
    _init = true;
    toggles[static_cast<size_t>(NumberFormatter::style)]->Toggle().SetOn(true);
    _init = false;
}

void UINotation::Show() {
    Sync();
    Window::Show();
}

void UINotation::ChangeNotation(int style) {
    if (_init) return;
    UISettingsKeys::SetNotation(style);
}

}  // namespace game
