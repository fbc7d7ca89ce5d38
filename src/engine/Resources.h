#pragma once
// Everything the game loads is found by a resource path such as "Config/EnemyList" or
// "Enemy/Zone1/Boss": relative to the resource roots, '/'-separated, usually without extension. The
// roots are searched in the order they were added (the source tree's resources, then the build's
// generated content). Paths that try to leave a root ("..", absolute paths) are refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
public:
    static void AddRoot(const std::string& directory);
    static void ClearRoots();
    static const std::vector<std::string>& Roots();

    // The file behind a resource path: the path itself, else with ".json", ".txt", ".bytes", ".png".
    static std::optional<std::string> ResolveFile(std::string_view path);
    static std::optional<std::string> LoadText(std::string_view path);
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path);
    // Entries of a resource directory across all roots, names only, sorted, without duplicates.
    static std::vector<std::string> ListDirectory(std::string_view path, bool directories);

    static bool IsSafePath(std::string_view path);
};

}  // namespace engine
