// The real game binary driven through its headless console.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/ConsoleProcess.h"
#include "support/SntpResponder.h"

using testing_support::ConsoleProcess;

namespace {

// A port nobody listens on: the clock's queries fail at once and it keeps retrying.
const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "77"};

// The cost of several levels at once, as the sum of a geometric series whose first term is first
// and whose ratio is 1.11, rounded down. Ten levels from 5 cost (1.11^10 - 1) * 5 / 0.11 = 83.6,
// so 83. The ratio is a float and 1 is subtracted in float before widening; doing this in double
// would shift the last digits, and large prices are compared exactly.
double Price(int levels, double first) {
    const float p = 1.11f;
    return std::floor((std::pow(static_cast<double>(p), levels) - 1.0) * first / static_cast<double>(p - 1.0f));
}

// Taps the current enemy until it dies; returns the state after the kill.
nlohmann::json KillCurrent(ConsoleProcess& game) {
    auto s = game.Send("state");
    // The kill is recognised by this counter changing, which holds for a boss as well as for an
    // ordinary enemy.
    const int kills = s["stats"]["enemyKills"];
    // Limits the rounds, so that an enemy that cannot be killed fails the test instead of hanging
    // it.
    for (int guard = 0; guard < 100; ++guard) {
        game.Send("advance 1.1");  // past the new enemy's invulnerability
        game.Send("tap 20");
        game.Send("advance 0.5");  // the shots land after their flight time
        s = game.Send("state");
        if (s["stats"]["enemyKills"] != kills) return s;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the last state goes back to the caller.
    ADD_FAILURE() << "the enemy did not die: " << s.dump();
    return s;
}

// The command names in the README's console table: the leading lower-case words of each row's first
// cell ("buy ally I N" names "buy ally", "set gold\|relicGold..." names "set"). A row of one form of a
// command whose forms are all words ("bonus daily collect") names the listed command it starts with.
std::set<std::string> DocumentedCommands(const std::set<std::string>& listed) {
    std::ifstream in(std::string(STARWAKE_SOURCE_DIR) + "/README.md");
    std::set<std::string> names;
    bool inConsole = false;
    // Matches a table row whose first cell is a single piece of code in backticks, and captures
    // its content. Header and separator rows do not match.
    const std::regex row(R"(^\| `([^`]+)` \|)");
    for (std::string line; std::getline(in, line);) {
        // Each second-level heading switches the section on or off, so tables elsewhere in the
        // README are ignored. Deeper headings start with "###" and leave it unchanged.
        if (line.rfind("## ", 0) == 0) inConsole = line == "## The console";
        std::smatch match;
        if (!inConsole || !std::regex_search(line, match, row)) continue;
        std::istringstream words(match[1].str());
        std::string name;
        // Stops at the first word that is not made purely of lower-case letters, which is where
        // the arguments begin: "buy ally I N" yields "buy ally".
        for (std::string word; words >> word && std::regex_match(word, std::regex("[a-z]+"));)
            name += (name.empty() ? "" : " ") + word;
        // The added space makes the match end at a whole word. A name that matches no listed
        // command is kept as it is, so it shows up as a difference when the sets are compared.
        if (!listed.count(name))
            for (const std::string& command : listed)
                if (name.rfind(command + " ", 0) == 0) name = command;
        names.insert(name);
    }
    return names;
}

// The version in the project() line of the top CMakeLists.txt, its one home.
std::string ProjectVersion() {
    std::ifstream in(std::string(STARWAKE_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch match;
    // Needs a name of its own: match points into this string, so it has to live until the result
    // is returned.
    const std::string cmake = text.str();
    // The part before VERSION cannot cross a closing bracket, so a VERSION in another call, such
    // as cmake_minimum_required, is not taken. No match gives an empty string, which the caller
    // checks.
    if (!std::regex_search(cmake, match, std::regex(R"(project\([^)]*VERSION\s+([0-9][0-9.]*))"))) return "";
    return match[1];
}

// Runs the game with these arguments after its folders; its standard output and exit status.
std::pair<std::string, int> RunGame(const std::string& arguments) {
    // A fresh folder for each run keeps the game away from the data and settings of whoever runs
    // the tests.
    const std::string folder = testing_support::MakeTempDir("starwake-version");
    const std::string command = std::string(STARWAKE_BINARY) + " --data-dir " + folder + "/data --config-dir " +
                                folder + "/config " + arguments + " 2>/dev/null";
    std::string out;
    // This value also stands for a game that could not be started: it does not count as a normal
    // exit, so the function returns -1.
    int status = -1;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // Reads to the end of the output before pclose, so the game is not cut off while it is
        // still writing.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        status = pclose(pipe);
    }
    std::error_code ec;
    // The overload with an error code does not throw, so a failed clean-up does not hide the
    // result.
    std::filesystem::remove_all(folder, ec);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(ConsoleTest, TheVersionIsPrintedAndHeadsTheLog) {
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty()) << "no VERSION in the top CMakeLists.txt's project()";
    const auto [out, status] = RunGame("--version");
    EXPECT_EQ(status, 0);
    // Compares the entire output, so any further line on standard output would fail.
    EXPECT_EQ(out, "starwake " + version + "\n");

    // A run's first line in the log names it too, after the lines of an earlier run.
    ConsoleProcess game(NoTimeServer);
    const std::string log = game.DataDir() + "/data/starwake.log";
    EXPECT_EQ(game.Send("quit")["quit"], true);
    ASSERT_EQ(game.Finish(), 0);
    // Marks the border between the two runs in the log. Finding this line later also proves that
    // the second run appended to the file instead of replacing it.
    std::ofstream(log, std::ios::app) << "a line of the earlier run\n";
    ConsoleProcess again({"--ntp-server", "127.0.0.1:9", "--log-file", log});
    EXPECT_EQ(again.Send("quit")["quit"], true);
    ASSERT_EQ(again.Finish(), 0);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The dots of the version are escaped, since in a regular expression a bare dot would accept
    // any character in their place.
    const std::regex banner(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] Starwake )" + std::regex_replace(version, std::regex("\\."), "\\.") + "$");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(std::regex_match(lines.front(), banner)) << lines.front();
    const auto earlier = std::find(lines.begin(), lines.end(), "a line of the earlier run");
    ASSERT_NE(earlier, lines.end());
    // The marker must not be the last line, or the next check would read past the end of the
    // vector.
    ASSERT_NE(earlier + 1, lines.end());
    EXPECT_TRUE(std::regex_match(*(earlier + 1), banner)) << *(earlier + 1);
}

TEST(ConsoleTest, HelpListsEveryCommandAndUsageErrorsShowTheSameUsage) {
    ConsoleProcess game(NoTimeServer);
    auto help = game.Send("help");
    ASSERT_TRUE(help["commands"].is_array()) << help.dump();
    std::set<std::string> listed;
    for (const auto& command : help["commands"]) {
        const std::string name = command["name"], usage = command["usage"];
        SCOPED_TRACE(name);
        // insert reports false for a name already in the set, which is how a command listed twice
        // is found.
        EXPECT_TRUE(listed.insert(name).second) << "listed twice";
        EXPECT_EQ(usage.rfind(name, 0), 0u) << usage;
        EXPECT_FALSE(command["description"].get<std::string>().empty());
        // No command takes five more words: each answers with its own usage, and the game goes on.
        auto answer = game.Send(name + " x1 x2 x3 x4 x5");
        EXPECT_EQ(answer, nlohmann::json({{"error", "usage: " + usage}}));
        auto one = game.Send("help " + name);
        ASSERT_EQ(one["commands"].size(), 1u) << one.dump();
        // Help for one command must return the very entry that the full list contains.
        EXPECT_EQ(one["commands"][0], command);
    }
    const auto documented = DocumentedCommands(listed);
    // Comparing the sets catches both directions: a command missing from the README and a
    // documented one the game does not list.
    EXPECT_EQ(listed, documented) << "help and the README's console table list different commands";
    EXPECT_TRUE(listed.count("help"));

    // Bad arguments of one form, and a word that only starts two forms.
    const auto usageOf = [&](const std::string& name) {
        // An unknown name gives a text that matches no usage, so the comparison fails with a
        // message that shows which command was missing.
        for (const auto& command : help["commands"])
            if (command["name"] == name) return command["usage"].get<std::string>();
        return "no command " + name;
    };
    // "buy" alone does not decide between its two forms, so the error is expected to show both
    // usages, joined by "or" in this order.
    const std::string buyUsages = "usage: " + usageOf("buy player") + " or " + usageOf("buy ally");
    struct Case {
        std::string command, error;
    };
    // The expected usages are taken from the help reply, not written out, so a reworded usage
    // needs no change here.
    const Case cases[] = {
        {"tap 0", "usage: " + usageOf("tap")},
        {"advance -1", "usage: " + usageOf("advance")},
        {"hold HUD/TabBar/AlliesTabButton 3601", "usage: " + usageOf("hold")},
        {"set level 3", "usage: " + usageOf("set")},
        {"buy ally x 1", "usage: " + usageOf("buy ally")},
        {"buy", buyUsages},
        {"buy ships 3", buyUsages},
        // A well-formed index that names no ally says so rather than repeating the usage.
        {"buy ally 20 1", "there is no ally 20: allies go from 0 to 19"},
        {"fly", "unknown command: fly (help lists the commands)"},
        {"help fly", "unknown command: fly (help lists the commands)"},
    };
    for (const Case& c : cases) EXPECT_EQ(game.Send(c.command), nlohmann::json({{"error", c.error}})) << c.command;
    EXPECT_EQ(game.Send("help buy")["commands"].size(), 2u);
    // None of the errors above may have touched the game: it is still at its first level.
    EXPECT_EQ(game.Send("state")["level"], 1);
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}

TEST(ConsoleTest, StartsAtLevelOneAndAnswersEveryCommandWithOneJsonLine) {
    ConsoleProcess game(NoTimeServer);
    auto s = game.Send("state");
    EXPECT_EQ(s["level"], 1);
    EXPECT_EQ(s["enemiesKilled"], 0);
    EXPECT_EQ(s["enemiesPerLevel"], 10);
    EXPECT_EQ(s["stage"], "ordinary");
    EXPECT_EQ(s["gold"], 0);
    ASSERT_TRUE(s["enemy"].is_object());
    // Hit points are 20 * 1.53^level, here 30.6. The long constant is 1.53 as a float widened to
    // double; a plain 1.53 would miss the tolerance of 1e-9.
    EXPECT_NEAR(s["enemy"]["maxHitPoints"].get<double>(), 20 * 1.5299999713897705, 1e-9);
    EXPECT_EQ(s["zone"].size(), 10u);
    EXPECT_EQ(s["player"]["level"], 1);
    EXPECT_EQ(s["player"]["damage"], 1);
    EXPECT_TRUE(s["stats"].contains("enemyKills"));
    EXPECT_TRUE(s["stats"].contains("timedBonus"));
    EXPECT_EQ(s["clock"]["available"], false);

    const char* bad[] = {"", "fly", "tap x", "tap 0", "advance", "advance -1", "buy player", "buy ally 1", "set gold",
                         "set level 3", "notation 4", "formattime 5 2 0", "format abc", "state now"};
    for (const char* command : bad) {
        if (!*command) continue;  // blank lines are skipped, not answered
        auto answer = game.Send(command);
        EXPECT_TRUE(answer.contains("error")) << command << " -> " << answer.dump();
    }
    // The game went on.
    EXPECT_EQ(game.Send("state")["level"], 1);
    // 12345 is 12.345 thousands, and the third decimal is dropped, not rounded up.
    EXPECT_EQ(game.Send("format 12345")["text"], "12.34A");
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5.
    EXPECT_EQ(game.Send("formattime 3725 1 0")["text"], "01:02:05");
    // The notation is a lasting setting: it changes what the next "format" command prints.
    EXPECT_EQ(game.Send("notation 1")["notation"], 1);
    EXPECT_EQ(game.Send("format 1000000")["text"], "1.00e6");
    EXPECT_EQ(game.Send("quit")["quit"], true);
    EXPECT_EQ(game.Finish(), 0);
}

TEST(ConsoleTest, TapsLandAfterTheirFlightAndPurchasesFollowThePriceSeries) {
    ConsoleProcess game(NoTimeServer);
    auto before = game.Send("state");
    const double hp = before["enemy"]["hitPoints"];
    // Firing and hitting are separate steps. The reply counts the shots fired, and the damage
    // shows after time has been advanced past their flight.
    EXPECT_EQ(game.Send("tap 3")["fired"], 3);
    game.Send("advance 0.5");
    auto after = game.Send("state");
    EXPECT_EQ(after["stats"]["taps"], 3);
    EXPECT_LT(after["enemy"]["hitPoints"].get<double>(), hp);
    EXPECT_GE(hp - after["enemy"]["hitPoints"].get<double>(), 3.0);  // a critical hit only adds

    // Not enough gold: refused, nothing changes.
    game.Send("set gold 4");
    // The first level costs 5, so 4 gold is just short.
    auto refused = game.Send("buy player 1");
    EXPECT_EQ(refused["bought"], false);
    EXPECT_EQ(refused["level"], 1);
    EXPECT_EQ(refused["gold"], 4);

    game.Send("set gold 100");
    auto ten = game.Send("buy player 10");
    EXPECT_EQ(ten["bought"], true);
    EXPECT_EQ(ten["price"], 83);
    EXPECT_EQ(ten["level"], 11);
    // 100 - 83 = 17: the price in the reply is exactly what was taken.
    EXPECT_EQ(ten["gold"], 17);
    auto s = game.Send("state");
    EXPECT_EQ(s["player"]["damage"], 11);
    const double next = s["player"]["levelUpCost"];
    // Ten levels on, the price of one more is 5 * 1.11^10 = 14.2, rounded down to 14. The next
    // purchase's series starts from this rounded value.
    EXPECT_EQ(next, std::floor(5 * std::pow(static_cast<double>(1.11f), 10)));
    game.Send("set gold 1000000");
    auto many = game.Send("buy player 50");
    EXPECT_EQ(many["price"], Price(50, next));
    EXPECT_EQ(many["gold"], 1000000 - Price(50, next));
    // The statistics count gold received, so spending part of the million does not lower them.
    EXPECT_EQ(game.Send("state")["stats"]["gold"].get<double>() >= 1000000, true);
}

TEST(ConsoleTest, TenKillsBringTheBossAndItsKillWarpsToLevelTwo) {
    ConsoleProcess game(NoTimeServer);
    game.Send("set gold 100000");
    // Sixty levels cost under 24000 of the gold set above, and make each kill quick.
    game.Send("buy player 60");
    nlohmann::json s;
    double gold = 0;
    for (int k = 0; k < 10; ++k) {
        auto before = game.Send("state");
        ASSERT_EQ(before["stage"], "ordinary");
        gold = before["gold"];
        const double reward = before["enemy"]["goldReward"];
        const double maxHp = before["enemy"]["maxHitPoints"];
        // A reward lies between 3% and 7% of the enemy's hit points, and may reach 70% for an
        // extra gold one. With 30.6 hit points that is about 0.92 to 2.14, or up to 21.4.
        EXPECT_GE(reward, maxHp * 0.03 - 1e-9);
        EXPECT_LE(reward, maxHp * (before["enemy"]["isExtraGold"] ? 0.7 : 0.07) + 1e-9);
        s = KillCurrent(game);
        // The reward shown before the kill is the amount paid for it, so it is not drawn again
        // when the enemy dies.
        EXPECT_NEAR(s["gold"].get<double>(), gold + reward, 1e-6 * reward);
    }
    EXPECT_EQ(s["enemiesKilled"], 10);
    EXPECT_EQ(s["stage"], "boss");
    EXPECT_TRUE(s["enemy"]["isBoss"].get<bool>());
    // The boss has seven times the hit points of the level's ordinary enemies: 7 * 30.6 = 214.2.
    EXPECT_NEAR(s["enemy"]["maxHitPoints"].get<double>(), 7 * 20 * 1.5299999713897705, 1e-9);
    // The timer started when the boss came forward, half a second before this reading.
    const double t0 = s["timeRemaining"];
    EXPECT_GT(t0, 29.0);
    EXPECT_LT(t0, 30.0);
    game.Send("advance 1");
    EXPECT_NEAR(game.Send("state")["timeRemaining"].get<double>(), t0 - 1, 0.03);

    s = KillCurrent(game);
    EXPECT_EQ(s["stage"], "warp");
    // The level does not rise with the boss's death but once the warp is over, and until then
    // damage stays off.
    EXPECT_EQ(s["level"], 1);
    EXPECT_FALSE(s["damageEnabled"].get<bool>());
    game.Send("advance 2.1");
    s = game.Send("state");
    EXPECT_EQ(s["level"], 2);
    EXPECT_EQ(s["enemiesKilled"], 0);
    EXPECT_EQ(s["stage"], "ordinary");
    EXPECT_EQ(s["stats"]["bossKills"], 1);
    // The second level's enemies have 20 * 1.53^2 = 46.8 hit points.
    EXPECT_NEAR(s["enemy"]["maxHitPoints"].get<double>(), 20 * std::pow(1.5299999713897705, 2), 1e-9);
}

TEST(ConsoleTest, ALostBossFightEntersThePreBossStageAndBossCallsItAgain) {
    ConsoleProcess game(NoTimeServer);
    game.Send("set gold 100000");
    game.Send("buy player 40");
    nlohmann::json s;
    for (int k = 0; k < 10; ++k) s = KillCurrent(game);
    ASSERT_EQ(s["stage"], "boss");
    // Asking for the boss is refused while it is already being fought.
    EXPECT_EQ(game.Send("boss")["ok"], false);  // only in the pre-boss stage
    const double gold = s["gold"];
    // Less than 30 seconds are left on the timer, so this runs it out. No shots are fired
    // meanwhile, which is why the gold must stay the same.
    game.Send("advance 30");
    s = game.Send("state");
    EXPECT_EQ(s["stage"], "preBoss");
    EXPECT_EQ(s["gold"], gold);
    // Losing the fight moves the counter beyond the ten kills, by an amount that is checked as a
    // range.
    EXPECT_GE(s["enemiesKilled"].get<int>(), 11);
    EXPECT_LE(s["enemiesKilled"].get<int>(), 16);
    EXPECT_FALSE(s["enemy"]["isBoss"].get<bool>());
    // There is no fight to leave any more, so this command is refused in its turn.
    EXPECT_EQ(game.Send("leaveboss")["ok"], false);

    EXPECT_EQ(game.Send("boss")["ok"], true);
    // The call does not replace the current enemy at once: that one has to be killed before the
    // boss comes, with a full timer again.
    s = KillCurrent(game);
    EXPECT_EQ(s["stage"], "boss");
    EXPECT_GT(s["timeRemaining"].get<double>(), 29.0);
    EXPECT_EQ(game.Send("leaveboss")["ok"], true);
    EXPECT_EQ(game.Send("state")["stage"], "preBoss");
}

TEST(ConsoleTest, TheSameSeedGivesTheSameZoneAndTheSameGold) {
    // Each call starts a new process and sends it a fixed script, so the seed is the sole source
    // of the random draws being compared. KillCurrent advances by constant steps, which keeps the
    // scripts of both runs alike.
    auto run = [](const std::vector<std::string>& args) {
        ConsoleProcess game(args);
        game.Send("set gold 1000");
        game.Send("buy player 20");
        for (int k = 0; k < 4; ++k) KillCurrent(game);
        return game.Send("state");
    };
    auto a = run(NoTimeServer);
    auto b = run(NoTimeServer);
    EXPECT_EQ(a["zone"], b["zone"]);
    // Exact equality is intended: the same draws added in the same order give the same gold.
    EXPECT_EQ(a["gold"], b["gold"]);
    EXPECT_EQ(a["enemy"]["path"], b["enemy"]["path"]);
}

TEST(ConsoleTest, TheClockBecomesAvailableAgainstALocalTimeServer) {
    // Declared before the game, so it is destroyed after it and can answer for as long as the game
    // runs.
    game::test::SntpResponder server;
    ConsoleProcess game({"--ntp-server", "127.0.0.1:" + std::to_string(server.Port()), "--start-time",
                         "2026-05-01T10:00:00"});
    nlohmann::json s;
    // The server's answer arrives in real time, while the game moves on just when told to. The
    // loop therefore both advances the game and sleeps, and its limit is measured on the real
    // clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        game.Send("advance 0.1");
        s = game.Send("state");
        if (s["clock"]["available"] == true) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(s["clock"]["available"], true);
    EXPECT_TRUE(s["clock"]["now"].is_string());
}

TEST(ConsoleTest, WithoutATimeServerTheClockStaysUnavailableAndRetries) {
    ConsoleProcess game(NoTimeServer);
    for (int i = 0; i < 3; ++i) {
        // Seven seconds exceed the retry interval, so each round leaves room for one more query,
        // and three rounds give the three queries expected below.
        game.Send("advance 7");  // one retry every six seconds
        // Gives the failed query real time to come back before the next round.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto s = game.Send("state");
    EXPECT_EQ(s["clock"]["available"], false);
    // Without a time the field is left out altogether, not sent as null or as the local time.
    EXPECT_FALSE(s["clock"].contains("now"));
    EXPECT_GE(s["clock"]["queries"].get<int>(), 3);
}
