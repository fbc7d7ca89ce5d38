#pragma once
// Where the game's content is: the resources folder and the build's generated content (the roster
// list). A built game finds them in its build and source trees, an installed one beside itself.
#include <filesystem>
#include <string>

namespace app {

struct ContentFolders {
    std::string resources;
    std::string generated;

    // The first of: the folder given (--resources), "resources" beside the executable,
    // "../share/starwake/resources" from the executable's folder (an install), the folder compiled in.
    // The generated content is looked for the same way, without a command line's say. A folder
    // counts when it holds the file every copy of it has; when none does, the compiled-in one is
    // taken, so the content check names what is missing there.
    static ContentFolders Find(const std::string& resourcesOption, const std::filesystem::path& executable,
                               const std::string& builtResources, const std::string& builtGenerated);
    // This process's executable (from /proc), or empty when it cannot be told.
    static std::filesystem::path Executable();
};

}  // namespace app
