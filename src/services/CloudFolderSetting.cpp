/*
 * Chooses the folder for cloud files and changes that choice while the game runs. A new folder is
 * checked, stored in the settings and then handed to the running services, unless the command line
 * has fixed the folder.
 */
#include "services/CloudFolderSetting.h"

#include <filesystem>

#include "engine/Settings.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"

namespace game::cloudfolder {

namespace fs = std::filesystem;

std::string commandLineFolder;

namespace {

// The profile file lies directly in the data folder, so its parent path gives that folder back.
// Null services give an empty text.
std::string DataFolderOf(const DesktopServices* services) {
    return services ? fs::path(services->ProfileFile()).parent_path().string() : std::string();
}

}  // namespace

std::string Resolve(const std::string& dataFolder) {
    if (!commandLineFolder.empty()) return commandLineFolder;
    return DesktopServices::CloudFolderSetting(engine::Settings::Shared(), dataFolder);
}

bool ApplyCloudFolder(const std::string& folder, std::string& error, std::string* note) {
    // Characters are read as unsigned so that UTF-8 bytes above 0x7F do not become negative and
    // count as control characters.
    for (unsigned char c : folder)
        if (c < 0x20 || c == 0x7F) {
            error = "a folder's name cannot hold control characters";
            return false;
        }
    if (!folder.empty()) {
        if (!fs::path(folder).is_absolute()) {
            error = "the cloud folder must be an absolute path, not \"" + folder + "\"";
            return false;
        }
        std::error_code ec;
        const fs::file_status status = fs::status(folder, ec);
        // A path that does not exist yet is accepted; only something present that is not a
        // directory is refused.
        if (fs::exists(status) && !fs::is_directory(status)) {
            error = folder + " is not a folder";
            return false;
        }
    }
    // Stored before the command line is considered, so the choice is kept for a later run even
    // when it has no effect now.
    engine::Settings::Shared().SetString(DesktopServices::CloudFolderKey, folder);
    engine::Settings::Shared().Save();
    if (!commandLineFolder.empty()) {
        if (note) *note = "--cloud-dir " + commandLineFolder + " is used until the game ends";
        return true;
    }
    if (DesktopServices* desktop = DesktopServices::Instance) {
        desktop->UseCloudFolder(Resolve(DataFolderOf(desktop)));
        // Other folder, other friends.
        if (GameServices::Instance && GameServices::Instance->isSignIn) GameServices::Instance->LoadLeaderboardScores();
    }
    return true;
}

}  // namespace game::cloudfolder
