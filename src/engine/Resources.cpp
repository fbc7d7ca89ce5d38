/*
 * Keeps one process-wide list of root directories and finds resource files by trying a path
 * against each root in turn. Both loaders go through ResolveFile, which first puts the path
 * through IsSafePath; a refused, missing or unopenable file gives an empty optional. Roots have to
 * be added before a lookup, since an empty list finds nothing.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
// A function-local static is built on first use, so roots can be added even during another file's
// static initialisation.
std::vector<std::string>& RootList() {
    static std::vector<std::string> roots;
    return roots;
}
}  // namespace

void Resources::AddRoot(const std::string& directory) {
    auto& roots = RootList();
    // Duplicates are told by exact text, and the first position, which decides the search order,
    // is kept.
    if (std::find(roots.begin(), roots.end(), directory) == roots.end()) roots.push_back(directory);
}

void Resources::ClearRoots() { RootList().clear(); }

const std::vector<std::string>& Resources::Roots() { return RootList(); }

bool Resources::IsSafePath(std::string_view path) {
    // A leading slash has to go because joining an absolute path to a root with fs::path's /
    // operator discards the root.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty part is refused only when a slash follows it: "a//b" fails, while "a/" passes.
        if (part == ".." || part == "." || (part.empty() && slash != std::string_view::npos)) return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return path.find('\0') == std::string_view::npos;
}

std::optional<std::string> Resources::ResolveFile(std::string_view path) {
    if (!IsSafePath(path)) return std::nullopt;
    static const char* const extensions[] = {"", ".json", ".txt", ".bytes", ".png"};
    // Roots are the outer loop, so "x.png" in the first root wins over a plain "x" in the second.
    for (const auto& root : RootList()) {
        for (const char* ext : extensions) {
            fs::path candidate = fs::path(root) / (std::string(path) + ext);
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = ResolveFile(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path) {
    auto file = ResolveFile(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Resources::ListDirectory(std::string_view path, bool directories) {
    std::set<std::string> names;
    // The empty path stands for the roots themselves; IsSafePath would refuse it, so it is let
    // past here.
    if (!path.empty() && !IsSafePath(path)) return {};
    for (const auto& root : RootList()) {
        std::error_code ec;
        fs::path dir = path.empty() ? fs::path(root) : fs::path(root) / std::string(path);
        if (!fs::is_directory(dir, ec)) continue;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.is_directory(ec) == directories) names.insert(entry.path().filename().string());
        }
    }
    return {names.begin(), names.end()};
}

}  // namespace engine
