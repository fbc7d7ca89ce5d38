/*
 * Turns the command line into an Options value and fills in the folders it leaves out.
 * ParseOptions reads the arguments once from left to right, then checks which options can go
 * together, and reports a mistake by throwing std::invalid_argument with a message for the user.
 * ResolveDefaultFolders is a separate step for the parsed result: it takes an empty folder as not
 * given and builds one from the environment. Paths are only put together as text here.
 */
#include "app/Options.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "core/NtpClient.h"
#include "ui/InterfaceScale.h"

namespace app {

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers need a
// single test; the null check also keeps a null pointer out of std::string.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

// With XDG_DATA_HOME=/data this gives /data/starwake; with it unset and HOME=/home/u, the fallback
// .local/share gives /home/u/.local/share/starwake.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    std::string base = Environment(variable);
    if (base.empty()) {
        std::string home = Environment("HOME");
        // Without HOME the folder becomes relative to the working directory, such as
        // ./.config/starwake.
        if (home.empty()) home = ".";
        base = home + "/" + fallbackUnderHome;
    }
    return base + "/starwake";
}

}  // namespace

// An option given twice keeps its last value, since each match simply overwrites the field.
Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop's own ++i then
        // steps past it. The text is taken as it stands, leading dash included, which is what lets
        // "--seed -5" work.
        auto value = [&](std::string_view name) -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(std::string(name) + " needs a value");
            // An empty value is a mistake (an unset variable in a script), never "not given".
            if (*argv[i + 1] == '\0') throw std::invalid_argument(std::string(name) + " needs a value, not an empty one");
            return argv[++i];
        };
        if (arg == "--headless") o.headless = true;
        else if (arg == "--console") o.console = true;
        else if (arg == "--check-content") o.checkContent = true;
        else if (arg == "--timing") o.timing = true;
        else if (arg == "--repaint-check") o.repaintCheck = true;
        else if (arg == "--screenshot") o.screenshotFile = value(arg);
        else if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (arg == "--data-dir") o.dataDir = value(arg);
        else if (arg == "--config-dir") o.configDir = value(arg);
        else if (arg == "--log-file") o.logFile = value(arg);
        else if (arg == "--cloud-dir") o.cloudDir = value(arg);
        else if (arg == "--script") o.scriptFile = value(arg);
        else if (arg == "--export-save") o.exportSaveFile = value(arg);
        else if (arg == "--import-save") o.importSaveFile = value(arg);
        else if (arg == "--ntp-server") {
            o.ntpServer = value(arg);
            // A server that can never be asked would only be retried for ever.
            if (!game::NtpClient::SplitServer(o.ntpServer))
                throw std::invalid_argument("--ntp-server needs HOST, HOST:PORT or [IPV6]:PORT with a port from 1 to 65535, not \"" +
                                            o.ntpServer + "\"");
        }
        else if (arg == "--start-time") o.startTime = value(arg);
        else if (arg == "--resources") o.resourcesDir = value(arg);
        else if (arg == "--seed") {
            std::string text = value(arg);
            int seed = 0;
            // from_chars stops at the first character that does not belong to the number, so both
            // tests below are needed: "12x" parses as 12 with end on the x, while 99999999999 sets
            // ec because it does not fit an int.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (ec != std::errc() || end != text.data() + text.size())
                throw std::invalid_argument("--seed needs a whole number, not \"" + text + "\"");
            o.seed = seed;
        } else if (arg == "--interface-scale") {
            const std::string text(value(arg));
            int percent = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), percent);
            // Text that is no number leaves percent at 0, so Check then judges 0.
            const auto problem = game::InterfaceScale::Check(percent);
            // "100x" leaves percent at an accepted 100 and problem empty, yet must be refused; the
            // message then borrows the text Check gives for 0. This relies on Check refusing 0, or
            // the dereference has nothing to read.
            if (ec != std::errc() || end != text.data() + text.size() || problem)
                throw std::invalid_argument("--interface-scale needs a percentage: " +
                                            problem.value_or(*game::InterfaceScale::Check(0)) + ", not \"" + text + "\"");
            o.interfaceScale = percent;
        } else if (arg == "--frames") {
            std::string text = value(arg);
            int frames = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frames);
            if (ec != std::errc() || end != text.data() + text.size() || frames < 1)
                throw std::invalid_argument("--frames needs a whole number of at least 1, not \"" + text + "\"");
            o.frames = frames;
        } else {
            throw std::invalid_argument("unknown option \"" + std::string(arg) + "\" (see --help)");
        }
    }
    // The combinations are tested after the loop so that the order of the options does not matter.
    // o.frames is tested for being given, not for its value.
    if (o.headless && (o.frames || !o.screenshotFile.empty() || o.timing || o.repaintCheck))
        throw std::invalid_argument("--frames, --screenshot, --timing and --repaint-check need the window (not --headless)");
    // Runs that only check content or print the help or version are let through without
    // --headless.
    if (!o.headless && !o.checkContent && !o.help && !o.version && (!o.startTime.empty() || !o.scriptFile.empty()))
        throw std::invalid_argument("--start-time and --script need --headless (the window runs on the real clock)");
    if (!o.exportSaveFile.empty() && !o.importSaveFile.empty())
        throw std::invalid_argument("--export-save and --import-save cannot be given together");
    // A plain screenshot run needs an end, so it draws one frame. With --console the frames stay
    // unset, and the picture is taken when the game quits.
    if (!o.screenshotFile.empty() && !o.frames && !o.console) o.frames = 1;
    return o;
}

void ResolveDefaultFolders(Options& o) {
    // A run given its own data folder (the tests) keeps its log there too, away from the home folder.
    if (o.logFile.empty() && !o.dataDir.empty()) o.logFile = o.dataDir + "/starwake.log";
    // Must come after the log test above: filled in earlier, dataDir would never be empty there
    // and the log would always land in the data folder instead of the XDG state folder.
    if (o.dataDir.empty()) o.dataDir = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (o.configDir.empty()) o.configDir = XdgFolder("XDG_CONFIG_HOME", ".config");
    if (o.logFile.empty()) o.logFile = XdgFolder("XDG_STATE_HOME", ".local/state") + "/starwake.log";
}

// The limits and defaults in this text are written by hand: the 75 to 150 range is not read from
// InterfaceScale, and the default of one frame is set in ParseOptions, so a change in either place
// needs one here.
std::string Usage() {
    return "usage: starwake [--headless | --console] [--data-dir D] [--config-dir C] [--log-file F]\n"
           "                [--seed N] [--ntp-server HOST:PORT] [--start-time ISO8601] [--script FILE]\n"
           "                [--frames N] [--screenshot FILE.png] [--timing] [--repaint-check] [--check-content]\n"
           "                [--resources DIR] [--export-save FILE] [--import-save FILE] [--interface-scale P]\n"
           "                [--cloud-dir DIR] [--version]\n"
           "  (no mode)        the game in its window\n"
           "  --headless       run the game without a window; commands on stdin (or --script), one JSON line each\n"
           "  --console        the window plus the same console on stdin\n"
           "  --frames N       draw N frames in the window, then end\n"
           "  --screenshot F   write the window's last frame as a PNG: after --frames N (default 1), or with\n"
           "                   --console when the game quits\n"
           "  --timing         print the average time per frame (game logic, interface, drawing) at exit\n"
           "  --repaint-check  compare every frame with the one shown before it, outside the parts seen to\n"
           "                   change (drawing skipped frames too); print how many differed at exit\n"
           "  --check-content  load every piece of content and report what is missing or malformed\n"
           "  --resources DIR  read the game's content from DIR instead of the folder it was built with\n"
           "  --export-save F  write the save of the data folder to F as one line of text, and end\n"
           "  --import-save F  make the line in F (from --export-save) the save of the data folder, and end;\n"
           "                   the save it replaces is kept as the newest backup\n"
           "  --interface-scale P  draw the interface at P percent (75 to 150, in steps of 5) and keep that setting\n"
           "  --cloud-dir DIR  the game services' cloud folder for this run (over the setting CloudFolder)\n"
           "  --version        print the version and end\n";
}

}  // namespace app
