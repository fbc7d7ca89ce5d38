// The allies in the real game binary, driven through its headless console.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ConsoleProcess.h"

using testing_support::ClimbTo;
using testing_support::ConsoleProcess;

namespace {

const std::vector<std::string> NoTimeServer = {"--ntp-server", "127.0.0.1:9", "--seed", "91"};
const double P = static_cast<double>(1.05f);

double Price(int levels, double first) {
    return std::floor((std::pow(P, levels) - 1.0) * first / static_cast<double>(1.05f - 1.0f));
}

// Which enemy is current: each has its own draw of gold.
bool SameEnemy(const nlohmann::json& a, const nlohmann::json& b) {
    return a.is_object() && b.is_object() && a["path"] == b["path"] && a["goldReward"] == b["goldReward"] &&
           a["maxHitPoints"] == b["maxHitPoints"];
}

}  // namespace

TEST(AlliesConsoleTest, TheFirstAllyIsBoughtLevelledAndGivenItsFirstSkill) {
    ConsoleProcess game(NoTimeServer);
    auto s = game.Send("state");
    ASSERT_EQ(s["allies"].size(), 20u);
    for (const auto& ally : s["allies"]) {
        EXPECT_EQ(ally["level"], 0);
        EXPECT_EQ(ally["active"], false);
        EXPECT_EQ(ally["dps"], 0);
        EXPECT_EQ(ally["skills"].size(), 10u);
        for (const auto& bought : ally["skills"]) EXPECT_EQ(bought, false);
    }
    EXPECT_EQ(s["totalDps"], 0);
    const double first = s["allies"][0]["levelUpCost"];
    const double second = s["allies"][1]["levelUpCost"];
    EXPECT_GT(second, first * 5);

    // One gold short: refused, nothing changes.
    game.Send("set gold " + std::to_string(first - 1));
    auto refused = game.Send("buy ally 0 1");
    EXPECT_EQ(refused["bought"], false);
    EXPECT_EQ(refused["level"], 0);
    EXPECT_EQ(refused["gold"], first - 1);
    EXPECT_EQ(game.Send("state")["allies"][0]["active"], false);

    game.Send("set gold " + std::to_string(first));
    auto bought = game.Send("buy ally 0 1");
    EXPECT_EQ(bought["bought"], true);
    EXPECT_EQ(bought["price"], first);
    EXPECT_EQ(bought["level"], 1);
    EXPECT_EQ(bought["gold"], 0);
    s = game.Send("state");
    const auto& ally = s["allies"][0];
    EXPECT_EQ(ally["active"], true);
    EXPECT_GT(ally["damage"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(ally["dps"].get<double>(), ally["damage"].get<double>() * ally["shotsPerSecond"].get<double>());
    EXPECT_DOUBLE_EQ(s["totalDps"].get<double>(), ally["dps"].get<double>());
    EXPECT_EQ(ally["levelUpCost"], std::floor(first * P));
    EXPECT_EQ(game.Send("buy ally 1 1")["bought"], false);

    // Its first skill needs level 10.
    auto early = game.Send("skill 0 0");
    EXPECT_EQ(early["bought"], false);
    EXPECT_EQ(early["levelRequired"], 10);
    game.Send("set gold 1000000");
    auto nine = game.Send("buy ally 0 9");
    EXPECT_EQ(nine["price"], Price(9, std::floor(first * P)));
    const double dps10 = game.Send("state")["allies"][0]["dps"];
    EXPECT_NEAR(dps10, 10 * ally["dps"].get<double>(), 1e-9 * dps10);
    const double gold = game.Send("state")["gold"];
    auto skill = game.Send("skill 0 0");
    ASSERT_EQ(skill["bought"], true);
    EXPECT_NEAR(skill["cost"].get<double>(), first * 5 * std::pow(P, 10), 1e-9);
    EXPECT_NEAR(skill["gold"].get<double>(), gold - skill["cost"].get<double>(), 1e-6);
    s = game.Send("state");
    EXPECT_EQ(s["allies"][0]["skills"][0], true);
    EXPECT_EQ(s["allies"][0]["skills"][1], false);
    if (skill["skillType"] == "damageMultiplier") {
        EXPECT_NEAR(s["allies"][0]["dps"].get<double>(), dps10 * (1 + skill["value"].get<double>()), 1e-6 * dps10);
    }
    EXPECT_EQ(game.Send("skill 0 0")["bought"], false);  // once only
    EXPECT_EQ(game.Send("skill 0 1")["bought"], false);  // level 25

    const char* bad[] = {"buy ally",        "buy ally 0",    "buy ally 20 1", "buy ally -1 1", "buy ally x 1",
                         "buy ally 0 0",    "buy ally 0 1 2", "buy ally 0 991", "skill",        "skill 0",
                         "skill 0 10",      "skill 20 0",    "skill 0 -1",    "skill a b",     "buy allies 0 1"};
    for (const char* command : bad) EXPECT_TRUE(game.Send(command).contains("error")) << command;
    EXPECT_EQ(game.Send("state")["allies"][0]["level"], 10);
}

TEST(AlliesConsoleTest, TheThousandthLevelIsAnEvolutionAtFiveTimesThePrice) {
    ConsoleProcess game(NoTimeServer);
    game.Send("set gold 1e30");
    ASSERT_EQ(game.Send("buy ally 0 1000")["bought"], true);
    auto s = game.Send("state");
    const auto at1000 = s["allies"][0];
    EXPECT_EQ(at1000["level"], 1000);
    // A purchase stops at the evolution: it is bought on its own.
    EXPECT_TRUE(game.Send("buy ally 0 2").contains("error"));
    const double gold = s["gold"];
    auto evolve = game.Send("buy ally 0 1");
    ASSERT_EQ(evolve["bought"], true);
    EXPECT_EQ(evolve["price"], at1000["levelUpCost"]);
    EXPECT_NEAR(evolve["gold"].get<double>(), gold - at1000["levelUpCost"].get<double>(), gold * 1e-12);
    const auto at1001 = game.Send("state")["allies"][0];
    EXPECT_EQ(at1001["level"], 1001);
    // Five times the plain price before, back to the plain price after.
    EXPECT_NEAR(at1001["levelUpCost"].get<double>(), at1000["levelUpCost"].get<double>() / 5 * P,
                at1001["levelUpCost"].get<double>() * 1e-9);
    // The level factor starts again from 1, under a 10^15 jump.
    EXPECT_NEAR(at1001["damage"].get<double>() / at1000["damage"].get<double>(), 1e15 / 1000, 1e12 * 1e-9);
}

TEST(AlliesConsoleTest, WithoutTapsGoldGrowsAtTheRateTheAlliesDpsPredicts) {
    ConsoleProcess game(NoTimeServer);
    ClimbTo(game, 10);
    game.Send("advance 1.1");  // the first enemy of the level becomes hittable
    // The weakest ally against level-10 enemies: dozens of shots a kill, so the last shot's overkill is
    // a small share of the damage.
    auto s = game.Send("state");
    game.Send("set gold " + std::to_string(s["allies"][0]["levelUpCost"].get<double>()));
    ASSERT_EQ(game.Send("buy ally 0 1")["bought"], true);
    s = game.Send("state");
    const double dps = s["totalDps"];
    ASSERT_GT(dps, 0);
    const double hp = s["enemy"]["maxHitPoints"];
    ASSERT_GT(hp / dps, 30);
    const double gold0 = s["gold"];
    const auto taps0 = s["stats"]["taps"];
    const int kills0 = s["stats"]["enemyKills"];

    const int samples = 600;  // ten minutes, a sample a second
    double seconds = 0, dealt = 0, disabled = 0, rewards = 0;
    nlohmann::json previous = s;
    for (int i = 0; i < samples; ++i) {
        const double step = game.Send("advance 1")["advanced"];
        seconds += step;
        s = game.Send("state");
        ASSERT_TRUE(s["enemy"].is_object());
        if (!s["damageEnabled"].get<bool>()) disabled += step;
        const auto& was = previous["enemy"];
        const auto& now = s["enemy"];
        if (SameEnemy(was, now)) {
            dealt += was["hitPoints"].get<double>() - now["hitPoints"].get<double>();
        } else {
            ASSERT_EQ(s["stats"]["enemyKills"].get<int>(), previous["stats"]["enemyKills"].get<int>() + 1);
            dealt += was["hitPoints"].get<double>();  // what the killing shots took
            rewards += was["goldReward"].get<double>();
            dealt += now["maxHitPoints"].get<double>() - now["hitPoints"].get<double>();
        }
        previous = s;
    }
    const int kills = s["stats"]["enemyKills"].get<int>() - kills0;
    ASSERT_NEAR(seconds, 600, 1e-6);
    EXPECT_EQ(s["stats"]["taps"], taps0);
    EXPECT_EQ(s["stage"], "ordinary");
    // Every kill paid its reward and nothing else came in.
    EXPECT_NEAR(s["gold"].get<double>() - gold0, rewards, 1e-9 * rewards);
    // A kill takes the invulnerability second plus hp / dps.
    const double expectedKills = seconds / (1 + hp / dps);
    EXPECT_GE(kills, std::floor(expectedKills) - 1);
    EXPECT_LE(kills, std::ceil(expectedKills) + 1);
    // Each kill leaves the next enemy untouchable for one second, which one sample a second sees once.
    EXPECT_NEAR(disabled, kills * 1.0, 1.0);
    // While the enemy can be hit, it loses the allies' DPS (less the overkill of each kill's last shot).
    const double active = seconds - kills * 1.0;
    const double rate = dealt / active;
    EXPECT_GT(rate, dps * 0.97) << "dealt " << dealt << " in " << active << " s";
    EXPECT_LT(rate, dps * 1.02) << "dealt " << dealt << " in " << active << " s";
}
