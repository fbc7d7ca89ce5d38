#pragma once
// The language window: one radio toggle per language on offer, in the order of the language list;
// choosing one switches every text at once and keeps the choice in the settings.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "lang/LanguageCode.h"
#include "ui/RadioToggle.h"
#include "ui/UISettingsLabels.h"
#include "ui/Window.h"

namespace game {

class UILanguage : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/SettingsLanguage";

    UILanguage(engine::Widget& root, const std::string& sourceName);

    std::array<std::unique_ptr<RadioToggle>, 4> toggles;

    // Turns on the toggle of the language in force before showing.
    void Show() override;
    void ChangeLanguage(int position);
    // The key of a language's own name ("Français"); English's for one not on offer.
    static EnumWords NameOf(LanguageCode language);

private:
    void Sync();
    bool _init = false;
    UISettingsLabels _labels;
    std::vector<engine::Connection> _connections;
};

}  // namespace game
