#pragma once
// The save tools window: export the save as one line to a file in the save folder (and say where),
// import the save from that file, and open the save folder in the desktop's file manager. Each press
// answers on the window's status line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Connection.h"
#include "ui/UISettingsLabels.h"
#include "ui/Window.h"

namespace game {

class UISettingsSaveTools : public Window {
public:
    static constexpr std::string_view LayoutPath = "UI/SettingsSaveTools";
    static constexpr std::string_view ExportFileName = "starwake-save.txt";
    // A line made from the largest save the store reads, with room to spare.
    static constexpr size_t MaxImportBytes = 32u << 20;

    UISettingsSaveTools(engine::Widget& root, const std::string& sourceName);

    // Opens a folder for the player: 0, else the errno of the failure (ENOENT: no opener at all). The
    // default runs xdg-open with the folder as its argument (no shell) and does not wait for it.
    std::function<int(const std::string& folder)> openFolder;
    static int OpenWithDesktop(const std::string& folder);

    // The save folder of the running game; empty without one.
    static std::string SaveFolder();
    static std::string ExportFile();

    // The buttons' work; true when it was done. The status line says what happened either way.
    bool Export();
    bool Import();
    bool OpenFolder();

    void Show() override;
    const LanguageUpdater& Status() const { return *_status; }

private:
    void Say(EnumWords word, const std::string& value);
    UISettingsLabels _labels;
    LanguageUpdater* _status = nullptr;
    LanguageUpdater* _file = nullptr;
    std::vector<engine::Connection> _connections;
};

}  // namespace game
