#pragma once
// The command line of the starwake executable.
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    bool console = false;
    bool checkContent = false;
    bool help = false;
    bool version = false;  // print the version and end
    // Window runs: print the average time per frame of game logic, interface and drawing at exit.
    bool timing = false;
    // Window runs: compare each frame with the one shown before it outside the parts its damage saw
    // change (skipped frames drawn aside for it); the count of frames that differed is printed at exit.
    bool repaintCheck = false;
    // Window runs: draw this many frames, then end (with screenshotFile, write a PNG of the last one).
    std::optional<int> frames;
    std::string screenshotFile;
    std::string dataDir;
    std::string configDir;
    std::string logFile;
    std::string cloudDir;  // --cloud-dir: the game services' cloud folder for this run
    std::string scriptFile;
    std::string exportSaveFile;  // --export-save: write the save as a line of text there, and end
    std::string importSaveFile;  // --import-save: make the line there the save, and end
    std::string ntpServer;
    std::string startTime;
    // The content folder in place of the one the game was built with (a modded or damaged copy of
    // resources/); the built roster list still comes from the build.
    std::string resourcesDir;
    std::optional<int> seed;
    // --interface-scale: put this interface scale in force (and keep it in the settings) before the start.
    std::optional<int> interfaceScale;
};

// Throws std::invalid_argument with a message for the user on a bad command line.
Options ParseOptions(int argc, char** argv);
std::string Usage();
// The folders the game uses when the command line names none (XDG base directories).
void ResolveDefaultFolders(Options& options);

}  // namespace app
