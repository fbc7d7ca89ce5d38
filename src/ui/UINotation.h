#pragma once
// The number notation window: one radio toggle per notation, each with an example of an amount in
// it, so the choice reads before it is made. Choosing the notation in force again changes nothing.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/NumberFormatter.h"
#include "engine/Connection.h"
#include "ui/RadioToggle.h"
#include "ui/UISettingsLabels.h"
#include "ui/Window.h"

namespace game {

class UINotation : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/SettingsNotation";
    // The amount each choice shows (the four notations all read differently).
    static constexpr double ExampleAmount = 4.2e10;

    UINotation(engine::Widget& root, const std::string& sourceName);

    std::array<std::unique_ptr<RadioToggle>, NumberFormatter::StyleCount> toggles;

    void Show() override;
    void ChangeNotation(int style);
    // The example amount in that notation ("42.00B").
    static std::string Example(NumberFormatter::Style style);

private:
    void Sync();
    bool _init = false;
    UISettingsLabels _labels;
    std::vector<engine::Connection> _connections;
};

}  // namespace game
