#pragma once
// The interface scale: how large the HUD's texts and widgets are drawn, in percent of their size at the
// default (75 to 150, in steps of 5). It lives in settings.json under "InterfaceScale"; the settings
// window, the console and the command line all change it through Apply, which takes effect on the next
// frame the window draws (the front end reads Percent() as it lays out the canvas) and is remembered.
// The game's own numbers never depend on it: it only changes how the canvas is fitted to the window.
#include <optional>
#include <string>

namespace game {

class InterfaceScale {
public:
    static constexpr const char* SettingsKey = "InterfaceScale";
    static constexpr int Min = 75;
    static constexpr int Max = 150;
    static constexpr int Step = 5;
    static constexpr int Default = 100;

    // The scale in force: the stored one when it is valid, else the default.
    static int Percent();
    // A valid scale or the reason it is not one ("must be ...").
    static std::optional<std::string> Check(int percent);
    // Puts a valid scale in force and saves it; false with the reason otherwise (nothing changes).
    static bool Apply(int percent, std::string& error);
};

}  // namespace game
