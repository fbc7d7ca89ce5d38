/*
 * Picks the content folders by trying candidates in order and taking the first that holds a known
 * marker file.
 */
#include "app/ContentFolders.h"

#include <system_error>
#include <vector>

namespace app {

namespace {

namespace fs = std::filesystem;

std::string FirstHolding(const std::vector<fs::path>& candidates, const char* marker, const std::string& fallback) {
    for (const fs::path& folder : candidates) {
        // The error code form keeps an unreadable candidate from throwing; it just counts as not
        // holding the marker.
        std::error_code error;
        if (fs::is_regular_file(folder / marker, error)) return folder.lexically_normal().string();
    }
    return fallback;
}

}  // namespace

ContentFolders ContentFolders::Find(const std::string& resourcesOption, const fs::path& executable,
                                    const std::string& builtResources, const std::string& builtGenerated) {
    const fs::path beside = executable.parent_path();
    auto candidates = [&](const char* name, const std::string& built) {
        std::vector<fs::path> folders;
        // With no executable path these would turn into paths relative to the working directory,
        // so only the built folder is tried.
        if (!beside.empty()) {
            folders.push_back(beside / name);
            folders.push_back(beside / ".." / "share" / "starwake" / name);
        }
        folders.push_back(built);
        return folders;
    };
    ContentFolders found;
    // A folder given by option is taken as it is, without looking for the marker, so a wrong one
    // is not silently replaced by another.
    found.resources = !resourcesOption.empty()
                          ? resourcesOption
                          : FirstHolding(candidates("resources", builtResources), "Config/Config.json", builtResources);
    found.generated = FirstHolding(candidates("generated", builtGenerated), "Config/EnemyList.json", builtGenerated);
    return found;
}

fs::path ContentFolders::Executable() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace app
