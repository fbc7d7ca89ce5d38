// The saved game through the real binary: a run survives quitting, a damaged save is kept aside and
// the newest backup goes on, a save travels as one line of text, and a kill at any moment of a save
// leaves a save that loads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "core/SaveData.h"
#include "core/SaveStore.h"
#include "core/GameController.h"
#include "support/ConsoleProcess.h"
#include "support/Files.h"
#include "support/SntpResponder.h"

using testing_support::ConsoleProcess;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A game on the given data folder (the console process's own folder is left unused).
std::vector<std::string> On(const std::string& data, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--data-dir", data, "--ntp-server", "127.0.0.1:9", "--seed", "11"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// What a save must give back: the run's progress, the ships, the currencies and counters.
json Progress(const json& state) {
    json allies = json::array();
    for (const auto& a : state["allies"]) allies.push_back(json{{"level", a["level"]}, {"skills", a["skills"]}});
    json stats = state["stats"];
    stats.erase("totalHoursPlayed");  // each save adds the time since the last one
    // Without network time a loaded game dates its first play again, until network time vouches for one.
    stats.erase("firstPlayDate");
    stats.erase("lastRestartDate");
    for (const char* derived : {"firstPlayDateIso", "lastRestartDateIso", "hoursPlayed", "hoursPlayedText", "daysFromStart"})
        stats.erase(derived);
    json achievements = json::object();
    for (const auto& [type, a] : state["achievements"].items())
        if (a.is_object()) achievements[type] = a["level"];
    json powerUps = json::object();
    for (const auto& [kind, p] : state["powerUps"].items()) powerUps[kind] = p["level"];
    return json{{"level", state["level"]},     {"gold", state["gold"]},      {"powerUps", powerUps},
                {"relicGold", state["relicGold"]}, {"preRelicGold", state["preRelicGold"]},
                {"diamond", state["diamond"]}, {"player", state["player"]["level"]},
                {"allies", allies},            {"stats", stats},           {"achievements", achievements}};
}

json Play(ConsoleProcess& game) {
    EXPECT_EQ(game.Send("set gold 1e15")["gold"], 1e15);
    EXPECT_TRUE(game.Send("buy player 120")["bought"]);
    EXPECT_TRUE(game.Send("buy ally 0 60")["bought"]);
    EXPECT_TRUE(game.Send("buy ally 1 12")["bought"]);
    EXPECT_TRUE(game.Send("skill 0 0")["bought"]);
    EXPECT_TRUE(game.Send("set diamond 17").contains("diamond"));
    EXPECT_TRUE(game.Send("powerup AutoShooter buy 3")["bought"]);
    EXPECT_TRUE(game.Send("powerup AutoShooter use")["used"]);
    game.Send("tap 40");
    game.Send("advance 90");
    return game.Send("state");
}

}  // namespace

TEST(SaveGameTest, ARunGoesOnAfterQuittingWhereItWas) {
    const std::string data = testing_support::MakeTempDir("starwake-save");
    json before;
    {
        ConsoleProcess game(On(data));
        before = Play(game);
        ASSERT_GT(before["level"].get<int>(), 1) << "the run made progress";
        EXPECT_TRUE(before["canSave"]);
        const json quit = game.Send("quit");
        EXPECT_TRUE(quit["saved"]) << quit;
        EXPECT_EQ(game.Finish(), 0);
    }
    ASSERT_TRUE(fs::exists(fs::path(data) / "save.json"));
    {
        ConsoleProcess game(On(data));
        const json after = game.Send("state");
        EXPECT_EQ(Progress(after), Progress(before));
        // The kills of the level come back, or (at the boss) the stage waiting for the boss.
        EXPECT_TRUE(after["enemiesKilled"] == before["enemiesKilled"] || after["stage"] == "preBoss") << after["stage"];
        EXPECT_GE(after["stats"]["totalHoursPlayed"].get<double>(), 0.0);
        // A power-up started before quitting cools down from that start after the load.
        EXPECT_EQ(after["powerUps"]["AutoShooter"]["state"], "CoolDown");
        EXPECT_GT(after["powerUps"]["AutoShooter"]["cooldownLeft"].get<double>(), 0.0);
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
}

TEST(SaveGameTest, ADamagedSaveIsKeptAsideAndTheBackupGoesOn) {
    const std::string data = testing_support::MakeTempDir("starwake-save");
    int savedLevel = 0;
    {
        ConsoleProcess game(On(data));
        Play(game);
        const json saved = game.Send("save");
        ASSERT_TRUE(saved["saved"]) << saved;
        savedLevel = game.Send("state")["level"];
        game.Send("advance 30");
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    const std::string damaged = "{\"version\":2,\"data\":\"this is not what the game wrote\"}";
    testing_support::WriteFile(fs::path(data) / "save.json", damaged);
    {
        ConsoleProcess game(On(data));
        const json state = game.Send("state");
        EXPECT_GE(state["level"].get<int>(), savedLevel) << "the backup of the quit's save (or the one before)";
        EXPECT_GT(state["player"]["level"].get<int>(), 100);
        std::string kept;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().starts_with("save.json.unreadable-")) kept = entry.path().string();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(testing_support::ReadFile(kept), damaged);
        EXPECT_NE(game.Stderr().find("loaded the backup"), std::string::npos) << game.Stderr();
        const json backups = game.Send("backups")["backups"];
        ASSERT_FALSE(backups.empty());
        EXPECT_EQ(backups[0]["path"], (fs::path(data) / "save.json.1").string());
        EXPECT_TRUE(backups[0]["level"].is_number());
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
        EXPECT_EQ(testing_support::ReadFile(kept), damaged) << "never written over";
    }
}

TEST(SaveGameTest, ASaveTravelsAsOneLineAndABadLineChangesNothing) {
    const std::string first = testing_support::MakeTempDir("starwake-save");
    const std::string second = testing_support::MakeTempDir("starwake-save");
    std::string line;
    json before;
    {
        ConsoleProcess game(On(first));
        before = Play(game);
        const json exported = game.Send("export");
        ASSERT_TRUE(exported["exported"]) << exported;
        line = exported["text"];
        EXPECT_TRUE(line.starts_with("starwake-save:2:")) << line;
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    {
        ConsoleProcess game(On(second));
        game.Send("advance 20");
        const int ownLevel = game.Send("state")["level"];
        std::string damaged = line;
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'Q' ? 'R' : 'Q';
        const json refused = game.Send("import " + damaged);
        EXPECT_FALSE(refused["imported"]);
        EXPECT_NE(refused["reason"].get<std::string>().find("checksum"), std::string::npos) << refused;
        EXPECT_EQ(game.Send("state")["level"], ownLevel);

        const json imported = game.Send("import " + line);
        ASSERT_TRUE(imported["imported"]) << imported;
        EXPECT_EQ(Progress(game.Send("state")), Progress(before));
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    // The command line's export and import speak the same line.
    const std::string third = testing_support::MakeTempDir("starwake-save");
    const fs::path file = fs::path(second) / "exported.txt";
    const std::string binary = STARWAKE_BINARY;
    const std::string config = testing_support::MakeTempDir("starwake-config");
    auto run = [&](const std::string& args) {
        return std::system((binary + " --config-dir " + config + " " + args + " >/dev/null 2>&1").c_str());
    };
    EXPECT_EQ(run("--data-dir " + second + " --export-save " + file.string()), 0);
    EXPECT_EQ(run("--data-dir " + third + " --import-save " + file.string()), 0);
    testing_support::WriteFile(fs::path(second) / "bad.txt", "starwake-save:2:AAAA:0000000000000000\n");
    EXPECT_NE(run("--data-dir " + third + " --import-save " + (fs::path(second) / "bad.txt").string()), 0);
    {
        ConsoleProcess game(On(third));
        EXPECT_EQ(Progress(game.Send("state")), Progress(before));
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
}

// Kills the game at random moments while it saves over and over: whatever the moment, the folder then
// holds a save that reads, and it is no older than the last save the game had confirmed.
TEST(SaveGameTest, AKillAtAnyMomentLeavesASaveThatLoads) {
    const std::string data = testing_support::MakeTempDir("starwake-save");
    const std::string config = testing_support::MakeTempDir("starwake-config");
    std::mt19937 rng(1224);
    int confirmed = 0;  // the diamonds of the newest save the game said it wrote
    const std::string passPhrase = std::string(game::GameController::defaultPassPhrase);
    for (int round = 0; round < 200; ++round) {
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            const std::string binary = STARWAKE_BINARY;
            ::execl(binary.c_str(), binary.c_str(), "--headless", "--data-dir", data.c_str(), "--config-dir",
                    config.c_str(), "--ntp-server", "127.0.0.1:9", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // Each save holds a larger diamond count; the answers say which ones reached the disk.
        std::string script;
        for (int i = 1; i <= 400; ++i)
            script += "set diamond " + std::to_string(confirmed + i) + "\nsave\n";
        std::thread writer([&] {
            (void)!::write(in[1], script.data(), script.size());
            ::close(in[1]);
        });
        // Once the saves have begun (the first answer of a save), a random moment within the next few saves.
        std::string answers;
        char buffer[65536];
        while (answers.find("\"saved\"") == std::string::npos) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            answers.append(buffer, size_t(n));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        writer.join();
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) answers.append(buffer, size_t(n));
        ::close(out[0]);
        // The last confirmed save: the diamond count set just before the last "saved":true.
        int lastSet = confirmed;
        size_t at = 0;
        for (std::string lineText; at < answers.size();) {
            const size_t end = answers.find('\n', at);
            if (end == std::string::npos) break;  // a line cut by the kill
            lineText = answers.substr(at, end - at);
            at = end + 1;
            const json answer = json::parse(lineText, nullptr, false);
            if (answer.is_discarded()) continue;
            if (answer.contains("diamond")) lastSet = answer["diamond"];
            if (answer.contains("saved") && answer["saved"] == true) confirmed = lastSet;
        }

        game::SaveStore store(data);
        game::SaveData record;
        const auto loaded = store.Load([&](const std::string& text) {
            std::string error;
            return game::savefile::DecodeEnvelope(text, passPhrase, {}, record, error) ? std::string() : error;
        });
        ASSERT_FALSE(loaded.text.empty()) << "round " << round << ": no save reads";
        ASSERT_TRUE(loaded.problems.empty()) << "round " << round << ": " << loaded.problems[0];
        ASSERT_GE(record.diamond, confirmed) << "round " << round << ": the save went back past a confirmed one";
        confirmed = record.diamond;
    }
    EXPECT_GT(confirmed, 150) << "the rounds saved something";
}

// The prestige loop's state comes back too: the relics with their levels and effects, the market's offer
// and its refreshes, the relic gold.
TEST(SaveGameTest, RelicsAndTheMarketComeBackWithTheirEffects) {
    const std::string data = testing_support::MakeTempDir("starwake-save");
    json before;
    {
        ConsoleProcess game(On(data));
        game.Send("set gold 1e40");
        ASSERT_EQ(game.Send("buy player 199")["level"], 200);
        ASSERT_TRUE(game.Send("restart")["restarted"]);
        game.Send("advance 8");
        game.Send("set relicGold 100000");
        ASSERT_TRUE(game.Send("relic buy 0")["bought"]);
        ASSERT_TRUE(game.Send("relic buy 0")["bought"]);
        const json state = game.Send("state");
        const std::string first = state["relics"]["bought"][0]["type"];
        EXPECT_TRUE(game.Send("relic up " + first + " 2")["leveledUp"]);
        before = game.Send("state");
        EXPECT_EQ(game.Send("quit")["saved"], true);
        EXPECT_EQ(game.Finish(), 0);
    }
    ConsoleProcess game(On(data));
    const json after = game.Send("state");
    EXPECT_EQ(after["relics"], before["relics"]);
    EXPECT_EQ(after["relicGold"], before["relicGold"]);
    EXPECT_EQ(after["enemiesPerLevel"], before["enemiesPerLevel"]);
    EXPECT_EQ(after["player"]["damage"], before["player"]["damage"]) << "relic effects applied once, not twice";
    EXPECT_EQ(after["player"]["critChance"], before["player"]["critChance"]);
    EXPECT_EQ(after["stats"]["restarts"], 1);
    EXPECT_EQ(game.Send("quit")["saved"], true);
    EXPECT_EQ(game.Finish(), 0);
}

namespace {

// NTP seconds of a Unix time.
uint32_t Ntp(int64_t unixSeconds) { return uint32_t(unixSeconds + 2208988800LL); }

// Steps the game until network time has arrived; its state then.
json UntilOnline(ConsoleProcess& game) {
    json s;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        game.Send("advance 0.05");
        s = game.Send("state");
        if (s["clock"]["available"] == true) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return s;
}

}  // namespace

// The time away is what the time server vouches for: turning the machine's clock forward or back earns
// nothing extra, and eight hours is the most that is paid.
TEST(SaveGameTest, OfflineGoldFollowsTheTimeServerNotTheMachinesClock) {
    const int64_t saved = 1780315200;  // 2026-06-01 12:00:00 UTC
    game::test::SntpResponder server;
    server.SetTransmitTime(Ntp(saved), 0);
    const std::string data = testing_support::MakeTempDir("starwake-save");
    double goldAtSave = 0;
    {
        ConsoleProcess game({"--data-dir", data, "--ntp-server", server.Server(), "--seed", "3", "--start-time",
                             "2026-06-01T12:00:00"});
        ASSERT_EQ(UntilOnline(game)["clock"]["available"], true);
        game.Send("set gold 1e9");
        ASSERT_TRUE(game.Send("buy ally 0 40")["bought"]);
        ASSERT_TRUE(game.Send("buy ally 1 40")["bought"]);
        game.Send("set gold 0");
        const json state = game.Send("state");
        goldAtSave = state["gold"];
        ASSERT_TRUE(game.Send("quit")["saved"]);
        EXPECT_EQ(game.Finish(), 0);
    }
    // The gold a start on a copy of the save collects, with the server and the machine at these times.
    auto collected = [&](int64_t serverTime, const std::string& machineTime) {
        const std::string copy = testing_support::MakeTempDir("starwake-save");
        fs::copy_file(fs::path(data) / "save.json", fs::path(copy) / "save.json");
        server.SetTransmitTime(Ntp(serverTime), 0);
        ConsoleProcess game({"--data-dir", copy, "--ntp-server", server.Server(), "--seed", "3", "--start-time",
                             machineTime});
        const json state = UntilOnline(game);
        EXPECT_EQ(state["clock"]["available"], true);
        EXPECT_EQ(state["offlineGold"], 0) << "paid at once";
        game.Send("quit");
        game.Finish();
        return state["gold"].get<double>() - goldAtSave;
    };
    const double hour = collected(saved + 3600, "2026-06-01T13:00:00");
    EXPECT_GT(hour, 0);
    EXPECT_NEAR(collected(saved + 3600, "2026-07-01T13:00:00"), hour, hour * 0.02) << "machine clock a month ahead";
    EXPECT_NEAR(collected(saved + 3600, "2026-05-01T13:00:00"), hour, hour * 0.02) << "machine clock a month behind";
    EXPECT_NEAR(collected(saved + 30 * 3600, "2026-06-01T13:00:00"), 8 * hour, 8 * hour * 0.02) << "at most eight hours";
}
