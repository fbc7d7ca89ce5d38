// The real game binary fed what a careless script or a hostile pipe can feed it: bytes that are not
// UTF-8, lines without end, folders and devices for files, option values that cannot work. Each is
// answered or refused with a message, and the game neither crashes nor hangs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

using testing_support::ConsoleProcess;

namespace {

const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "5"};

struct Outcome {
    std::vector<std::string> lines;  // standard output, line by line
    std::string errors;              // standard error
    int status = -1;
};

// Runs the game with these arguments (each quoted for the shell) after its own folders, standard input
// from stdinFile (or /dev/null).
Outcome RunGame(const std::vector<std::string>& arguments, const std::string& stdinFile = "/dev/null") {
    const std::string folder = testing_support::MakeTempDir("starwake-hostile");
    std::string command = std::string("'") + STARWAKE_BINARY + "' --data-dir '" + folder + "/data' --config-dir '" +
                          folder + "/config'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " < '" + stdinFile + "' > '" + folder + "/out' 2> '" + folder + "/err'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    std::istringstream out(testing_support::ReadFile(folder + "/out"));
    for (std::string line; std::getline(out, line);) outcome.lines.push_back(line);
    outcome.errors = testing_support::ReadFile(folder + "/err");
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return outcome;
}

// A script file holding these bytes.
class ScriptFile {
public:
    explicit ScriptFile(const std::string& bytes) : _folder(testing_support::MakeTempDir("starwake-script")) {
        testing_support::WriteFile(Path(), bytes);
    }
    ~ScriptFile() {
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }
    std::string Path() const { return _folder + "/script.txt"; }

private:
    std::string _folder;
};

// Strict parse: the library refuses bytes that are not UTF-8.
nlohmann::json ParseAnswer(const std::string& line) {
    try {
        return nlohmann::json::parse(line);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not one JSON line (" << e.what() << "): " << line.substr(0, 200);
        return nullptr;
    }
}

struct BadLine {
    const char* what;
    std::string line;
    std::string errorStart;  // the answer's error begins so
};

const std::vector<BadLine>& BadLines() {
    static const std::vector<BadLine> lines = {
        {"a lone byte 0xFF as the command", "\xff", "unknown command: \xEF\xBF\xBD"},
        {"bad bytes after a good command word", "help \xff\xfe", "unknown command: \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a bad byte as a number", "tap \xff", "usage: tap"},
        {"a multi-byte character cut short", "press HUD/\xe2\x82", "no widget at HUD/\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong slash", "ui HUD\xc0\xaf" "TabBar", "no widget at HUD\xEF\xBF\xBD\xEF\xBF\xBDTabBar"},
        {"a surrogate half", "\xed\xa0\x80", "unknown command: \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a code point past U+10FFFF", "\xf4\x90\x80\x80 1", "unknown command: "},
        {"a NUL byte in the word", std::string("st\0te", 5), "unknown command: st"},
        {"a valid non-ASCII word", "\xc3\xa9tat", "unknown command: \xc3\xa9tat"},
        {"a 10 MB word", std::string(10 << 20, 'x'), "line too long: more than 65536 bytes, starting xxxx"},
        {"a long word under the cap", "tap " + std::string(60000, '7'), "usage: tap"},
    };
    return lines;
}

void ExpectAnsweredAsError(const BadLine& bad, const std::string& answerLine) {
    SCOPED_TRACE(bad.what);
    // Never a whole huge line back: a short prefix at most.
    EXPECT_LT(answerLine.size(), 400u);
    const nlohmann::json answer = ParseAnswer(answerLine);
    ASSERT_TRUE(answer.is_object() && answer.contains("error")) << answerLine.substr(0, 200);
    const std::string error = answer["error"];
    EXPECT_EQ(error.rfind(bad.errorStart, 0), 0u) << error;
}

}  // namespace

TEST(HostileInputTest, BadBytesAreAnsweredAsErrorsAndTheGameGoesOn) {
    ConsoleProcess game(NoTimeServer);
    for (const BadLine& bad : BadLines()) {
        ExpectAnsweredAsError(bad, game.SendRaw(bad.line));
        EXPECT_EQ(game.Send("tap 1")["taps"], 1) << bad.what;
    }
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}

TEST(HostileInputTest, BadBytesInAScriptAreAnsweredTheSame) {
    std::string bytes;
    for (const BadLine& bad : BadLines()) bytes += bad.line + "\nstate\n";
    const ScriptFile script(bytes + "quit\n");
    const Outcome run = RunGame({"--headless", "--ntp-server", "127.0.0.1:9", "--script", script.Path()});
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 2 * BadLines().size() + 1);
    for (size_t i = 0; i < BadLines().size(); ++i) {
        ExpectAnsweredAsError(BadLines()[i], run.lines[2 * i]);
        EXPECT_TRUE(ParseAnswer(run.lines[2 * i + 1]).contains("level")) << BadLines()[i].what;
    }
}

// Input that is no command script at all ends the run with a word on stderr and status 1; the lines
// before it are still answered, and a last line without a break counts.
TEST(HostileInputTest, InputThatNeverEndsALineOrCannotBeReadFailsTheRun) {
    const Outcome zero = RunGame({"--headless", "--ntp-server", "127.0.0.1:9", "--script", "/dev/zero"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_NE(zero.errors.find("/dev/zero ran on for more than 16777216 bytes without a line break"), std::string::npos)
        << zero.errors;
    ASSERT_EQ(zero.lines.size(), 1u);
    EXPECT_LT(zero.lines[0].size(), 1000u);
    EXPECT_EQ(ParseAnswer(zero.lines[0])["error"].get<std::string>().rfind("line too long", 0), 0u);

    // The same through standard input.
    const Outcome piped = RunGame({"--headless", "--ntp-server", "127.0.0.1:9"}, "/dev/zero");
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.errors.find("standard input ran on"), std::string::npos) << piped.errors;

    const std::string folder = testing_support::MakeTempDir("starwake-folder");
    const Outcome asFolder = RunGame({"--headless", "--script", folder});
    EXPECT_EQ(asFolder.status, 2);
    EXPECT_NE(asFolder.errors.find("is a folder"), std::string::npos) << asFolder.errors;
    EXPECT_TRUE(asFolder.lines.empty());
    // A folder as standard input: the read fails, and the run says so.
    const Outcome folderIn = RunGame({"--headless", "--ntp-server", "127.0.0.1:9"}, folder);
    EXPECT_EQ(folderIn.status, 1);
    EXPECT_NE(folderIn.errors.find("reading the commands from standard input failed: Is a directory"), std::string::npos)
        << folderIn.errors;
    std::filesystem::remove_all(folder);

    const ScriptFile unterminated("tap 2\nstate");
    const Outcome last = RunGame({"--headless", "--ntp-server", "127.0.0.1:9", "--script", unterminated.Path()});
    EXPECT_EQ(last.status, 0);
    ASSERT_EQ(last.lines.size(), 2u);
    EXPECT_TRUE(ParseAnswer(last.lines[1]).contains("level"));
}

TEST(HostileInputTest, OptionsThatCannotWorkAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--headless", "--script", ""}, "--script needs a value, not an empty one"},
        {{"--headless", "--log-file", ""}, "--log-file needs a value, not an empty one"},
        {{"--data-dir", "", "--headless"}, "--data-dir needs a value, not an empty one"},
        {{"--headless", "--ntp-server", ":"}, "--ntp-server needs HOST"},
        {{"--headless", "--ntp-server", "host:"}, "--ntp-server needs HOST"},
        {{"--headless", "--ntp-server", "host:0"}, "not \"host:0\""},
        {{"--headless", "--ntp-server", "host:65536"}, "not \"host:65536\""},
        {{"--headless", "--ntp-server", "[::1"}, "not \"[::1\""},
        {{"--headless", "--script", "/no/such/script"}, "cannot read the script /no/such/script: No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome run = RunGame(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(run.lines.empty());
    }
}

TEST(HostileInputTest, ALogFileThatCannotBeWrittenIsSaidAndTheGamePlaysOn) {
    for (const char* file : {"/proc/no-such-folder/starwake.log", "/dev/full"}) {
        SCOPED_TRACE(file);
        const ScriptFile script("state\nquit\n");
        const Outcome run = RunGame({"--headless", "--ntp-server", "127.0.0.1:9", "--log-file", file, "--script", script.Path()});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.errors.find("cannot write"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(file), std::string::npos) << run.errors;
        EXPECT_EQ(run.lines.size(), 2u);
    }
}

namespace {

// Every number in the answer, with where it is.
void CollectNumbers(const nlohmann::json& j, const std::string& where, std::vector<std::pair<std::string, double>>& out) {
    if (j.is_number()) out.emplace_back(where, j.get<double>());
    else if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) CollectNumbers(*it, where + "/" + it.key(), out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) CollectNumbers(j[i], where + "/" + std::to_string(i), out);
}

}  // namespace

// An amount past the largest double is held at the largest one (and so are the lifetime sums), and a
// price past it shows as the largest one: every number in an answer stays a number.
TEST(HostileInputTest, AmountsThatOverflowStayFinite) {
    ConsoleProcess game(NoTimeServer);
    EXPECT_EQ(game.Send("set gold 1e308")["gold"], 1e308);
    EXPECT_EQ(game.Send("set gold 0")["gold"], 0.0);
    EXPECT_EQ(game.Send("set gold 1.7e308")["gold"], 1.7e308);
    EXPECT_EQ(game.Send("set relicGold 1.7e308")["relicGold"], 1.7e308);
    EXPECT_EQ(game.Send("set relicGold 0")["relicGold"], 0.0);
    EXPECT_EQ(game.Send("set relicGold 1.7e308")["relicGold"], 1.7e308);
    const nlohmann::json bought = game.Send("buy player 1000000");
    EXPECT_EQ(bought["price"], DBL_MAX) << bought.dump();
    game.Send("advance 2");
    const nlohmann::json state = game.Send("state");
    EXPECT_EQ(state["stats"]["gold"], DBL_MAX) << state["stats"].dump();
    EXPECT_EQ(state["stats"]["relicGold"], DBL_MAX) << state["stats"].dump();
    for (const std::string& command : {std::string("state"), std::string("buy ally 0 1000"), std::string("format 1e308")}) {
        std::vector<std::pair<std::string, double>> numbers;
        CollectNumbers(game.Send(command), command, numbers);
        for (const auto& [where, value] : numbers) EXPECT_TRUE(std::isfinite(value)) << where;
    }
}

namespace {

// Random command lines from a fixed seed: the commands with random arguments (tap and advance over
// their whole accepted range), random bytes, commands with random bytes after them, numbers that are
// not quite numbers, and lines past the cap.
class CommandFuzzer {
public:
    explicit CommandFuzzer(uint32_t seed) : _random(seed) {}

    std::string Next() {
        const int kind = Below(100);
        if (kind < 30) return Command();
        if (kind < 50) return RandomBytes(1 + Below(64));
        if (kind < 65) return Pick(Words()) + " " + RandomBytes(1 + Below(24));
        if (kind < 78) return Pick(NumericCommands()) + " " + OddNumber();
        if (kind < 80) return Pick({"advance", "hold HUD/TabBar/PlayerTabButton"}) + " " + Pick(NotSpans());
        if (kind < 95) return Pick(Cheap());
        if (kind < 99) return CutCharacter();
        return std::string(LineCap + 1 + Below(3000), static_cast<char>('a' + Below(26)));
    }

    // A burst or span anywhere in the whole accepted range, to be placed among the others now and then
    // (spans lean towards the short end: an hour late in a run is many seconds of a sanitizer build).
    std::string Heavy() {
        switch (Below(3)) {
            case 0: return "tap " + std::to_string(1 + Below(100000));
            case 1: return "advance " + std::to_string(std::pow(Uniform(), 3) * 3600);
            default: return "hold HUD/TabBar/AlliesTabButton " + std::to_string(std::pow(Uniform(), 3) * 3600);
        }
    }

    static constexpr size_t LineCap = 65536;

private:
    static const std::vector<std::string>& Words() {
        static const std::vector<std::string> words = {"help", "state", "tap", "advance", "buy", "buy player", "buy ally",
                                                       "skill", "boss", "leaveboss", "set", "set gold", "format",
                                                       "notation", "formattime", "ui", "press", "hold"};
        return words;
    }
    static const std::vector<std::string>& NumericCommands() {
        // (Not advance or hold: an odd number that is a long span would make this a run of hours.)
        static const std::vector<std::string> commands = {"tap", "format", "set gold", "set relicGold",
                                                          "set preRelicGold", "set diamond", "notation", "buy player",
                                                          "buy ally 0", "skill 0", "formattime"};
        return commands;
    }
    // Arguments that look like a span of time but are none, or a short one.
    static const std::vector<std::string>& NotSpans() {
        static const std::vector<std::string> odd = {"nan", "inf", "-inf", "-1", "-0", "0x10", "1e-400", "3600.0001", "3601",
                                                     "1e308", "1,5", ".5", "5.", "+2", "0", "", "1 2", "\xff"};
        return odd;
    }
    static const std::vector<std::string>& Cheap() {
        static const std::vector<std::string> commands = {"state", "help", "help buy", "boss", "leaveboss", "notation 1",
                                                          "press HUD/TabBar/AlliesTabButton", "ui HUD/TabBar", "tap", "advance 0.5"};
        return commands;
    }
    static const std::vector<std::string>& Widgets() {
        static const std::vector<std::string> widgets = {
            "HUD/TabBar/PlayerTabButton", "HUD/TabBar/AlliesTabButton", "HUD/TabBar/RelicsTabButton",
            "HUD/TabBar/DiamondsTabButton", "HUD/Tabs/PlayerTab/List/Player/levelUpButton",
            "HUD/Tabs/AlliesTab/List/Ally1/levelUpButton", "HUD/Tabs/AlliesTab/List/Ally1/infoButton",
            "HUD/Tabs/AlliesTab/List/Ally2/levelUpButtonMax", "HUD/ExitPanel/Box/Yes", "HUD", "TabBar", "HUD/Nothing"};
        return widgets;
    }

    std::string Command() {
        switch (Below(14)) {
            case 0: return "tap " + std::to_string(1 + Below(50));
            case 1: return "advance " + std::to_string(Uniform() * 3);
            case 2: return "buy player " + std::to_string(1 + Below(Below(2) ? 1000000 : 20));
            case 3: return "buy ally " + std::to_string(Below(22) - 1) + " " + std::to_string(1 + Below(Below(2) ? 1000000 : 20));
            case 4: return "skill " + std::to_string(Below(21)) + " " + std::to_string(Below(11));
            case 5: return "set " + Pick({"gold", "relicGold", "preRelicGold", "diamond"}) + " " + Number();
            case 6: return "format " + Number();
            case 7: return "notation " + std::to_string(Below(4));
            case 8: return "formattime " + std::to_string(Below(1 << 30)) + " " + std::to_string(Below(2)) + " " + std::to_string(Below(2));
            case 9: return "press " + Pick(Widgets());
            case 10: return "hold " + Pick(Widgets()) + " " + std::to_string(Uniform());
            case 11: return "ui " + Pick(Widgets());
            case 12: return "help " + Pick(Words());
            default: return Pick({"boss", "leaveboss", "state"});
        }
    }
    std::string Number() {
        const double magnitude = std::pow(10.0, Uniform() * 616 - 308);
        return std::to_string(Below(4) == 0 ? -magnitude : magnitude);
    }
    std::string OddNumber() {
        static const std::vector<std::string> odd = {"1e308", "-1e308", "1.8e308", "nan", "inf", "-inf", "0x10", "1e-400",
                                                     "99999999999999999999", "-0", "+5", "5.", ".5", "1,5", "3601", "100001",
                                                     "1000001", "2147483648", "007", "1e3", "0"};
        return Below(3) == 0 ? Number() : Pick(odd);
    }
    std::string RandomBytes(size_t count) {
        std::string bytes;
        while (bytes.size() < count) {
            const char c = static_cast<char>(Below(256));
            if (c != '\n') bytes += c;
        }
        // Never a line the console skips as blank: one answer per line keeps the count honest.
        if (bytes.find_first_not_of(" \t\r") == std::string::npos) bytes += 'x';
        return bytes;
    }
    std::string CutCharacter() {
        static const std::vector<std::string> cuts = {"\xe2\x82", "\xf0\x9f\x9a", "\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xff"};
        return Pick(Words()) + " " + Pick(Widgets()) + Pick(cuts);
    }

    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_random); }
    double Uniform() { return std::uniform_real_distribution<double>(0, 1)(_random); }
    std::string Pick(const std::vector<std::string>& from) { return from[Below(from.size())]; }

    std::mt19937 _random;
};

}  // namespace

// Tens of thousands of commands, good and bad, through the real binary: exactly one JSON line each, a
// short one for every error, and the game ends at quit with status 0.
TEST(HostileInputTest, AFuzzedSessionAnswersEveryLineOnce) {
    CommandFuzzer fuzzer(20261224);
    constexpr int Lines = 20000, HeavyLines = 6;
    // The ends of the range first, on a young game; then the mix.
    std::vector<std::string> commands = {"tap 100000", "advance 3600", "tap 100001", "advance 3600.001"};
    for (int i = 0; i < Lines; ++i) {
        commands.push_back(fuzzer.Next());
        if (i % (Lines / HeavyLines) == Lines / HeavyLines / 2) commands.push_back(fuzzer.Heavy());
    }
    commands.push_back("quit");
    std::string bytes;
    for (const std::string& command : commands) bytes += command + "\n";
    const ScriptFile script(bytes);

    const Outcome run = RunGame({"--headless", "--ntp-server", "127.0.0.1:9", "--seed", "9", "--script", script.Path()});
    EXPECT_EQ(run.status, 0) << run.errors.substr(0, 2000);
    ASSERT_EQ(run.lines.size(), commands.size()) << run.errors.substr(0, 2000);
    size_t errors = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const nlohmann::json answer = ParseAnswer(run.lines[i]);
        ASSERT_TRUE(answer.is_object()) << "line " << i << ": " << commands[i].substr(0, 100);
        if (answer.contains("error")) {
            ++errors;
            EXPECT_LT(run.lines[i].size(), 400u) << "line " << i << ": " << commands[i].substr(0, 100);
        }
    }
    EXPECT_EQ(ParseAnswer(run.lines.back())["quit"], true);
    // The mix holds both kinds in earnest.
    EXPECT_GT(errors, commands.size() / 4);
    EXPECT_LT(errors, commands.size() * 9 / 10);
}
