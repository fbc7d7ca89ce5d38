// The daily bonus and the diamond shop in the real game binary, on a time server of the test's own that
// serves chosen days: day after day the cycle walks on and is collected through the console, a missed
// day and a clock gone back behave as players would see them, and the diamonds and the stored use the
// cycle hands out are spent in the shop; the state agrees with every answer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/ConsoleProcess.h"
#include "support/SntpResponder.h"

using nlohmann::json;
using testing_support::ConsoleProcess;

namespace {

constexpr int64_t Day = 86400;
constexpr int64_t FirstDay = 1781085600;  // 2026-06-10 10:00:00 UTC

uint32_t Ntp(int64_t unixSeconds) { return uint32_t(unixSeconds + 2208988800LL); }

// A game on the data folder, its clock from the server, in a fixed time zone.
ConsoleProcess::Launch On(const std::string& data, const game::test::SntpResponder& server) {
    ConsoleProcess::Launch launch;
    launch.arguments = {"--data-dir", data, "--ntp-server", server.Server(), "--seed", "4"};
    launch.environment = {{"TZ", "UTC"}};
    return launch;
}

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

// Starts the game on the server's day, collects and quits; the collection's answer.
json CollectOn(const std::string& data, game::test::SntpResponder& server, int64_t when, json* before = nullptr) {
    server.SetTransmitTime(Ntp(when), 0);
    ConsoleProcess game(On(data, server));
    const json state = UntilOnline(game);
    if (before) *before = state;
    const json answer = game.Send("bonus daily collect");
    EXPECT_TRUE(game.Send("quit")["saved"]);
    EXPECT_EQ(game.Finish(), 0);
    return answer;
}

}  // namespace

TEST(DailyShopConsoleTest, TheCycleWalksDayByDayAndItsRewardsAreSpentInTheShop) {
    game::test::SntpResponder server;
    const std::string data = testing_support::MakeTempDir("starwake-daily");
    {
        server.SetTransmitTime(Ntp(FirstDay), 0);
        ConsoleProcess game(On(data, server));
        EXPECT_EQ(game.Send("state")["dailyBonus"]["ready"], false) << "nothing before network time";
        const json state = UntilOnline(game);
        ASSERT_EQ(state["clock"]["available"], true);
        EXPECT_EQ(state["dailyBonus"], json({{"streak", 0}, {"day", 1}, {"ready", true}, {"lastCollected", "2026-06-09"}, {"shown", true}}))
            << "a new game is due day 1 at once, and the panel shows it";
        const json first = game.Send("bonus daily collect");
        EXPECT_EQ(first["collected"], true) << first.dump();
        EXPECT_EQ(first["day"], 1);
        EXPECT_EQ(first["type"], "gold");
        EXPECT_GT(first["quantity"].get<double>(), 0);
        EXPECT_EQ(first["gold"], first["quantity"]);
        const json again = game.Send("bonus daily collect");
        EXPECT_EQ(again["collected"], false);
        EXPECT_NE(again["reason"].get<std::string>().find("collected already"), std::string::npos);
        const json after = game.Send("state");
        EXPECT_EQ(after["dailyBonus"], json({{"streak", 1}, {"day", 2}, {"ready", false}, {"lastCollected", "2026-06-10"}, {"shown", false}}));

        // Diamonds from the debug console, spent on the gold item; the others stay locked.
        game.Send("set diamond 250");
        const json bought = game.Send("shop buy gold");
        EXPECT_EQ(bought["bought"], true) << bought.dump();
        EXPECT_EQ(bought["spent"], "diamonds");
        // The gold bought is earned gold: it reaches the first total-gold achievement, which pays 1 diamond.
        EXPECT_EQ(bought["diamond"], 150 + 1);
        EXPECT_EQ(game.Send("state")["achievements"]["totalGold"]["level"], 1);
        const json shop = game.Send("state")["shop"];
        EXPECT_DOUBLE_EQ(bought["gold"].get<double>() - after["gold"].get<double>(), shop["gold"]["amount"].get<double>());
        EXPECT_EQ(shop["gold"]["qty"], 0);
        EXPECT_EQ(shop["gold"]["price"], 100);
        EXPECT_EQ(shop["autofinger"]["price"], 200);
        EXPECT_EQ(shop["restart"]["price"], 300);
        const json finger = game.Send("shop buy autofinger");
        EXPECT_EQ(finger["bought"], false);
        EXPECT_NE(finger["reason"].get<std::string>().find("not enough diamonds"), std::string::npos) << finger.dump();
        EXPECT_EQ(finger["diamond"], 151);
        const json use = game.Send("shop use gold");
        EXPECT_EQ(use["used"], false) << "no stored use yet";
        EXPECT_EQ(use["diamond"], 151) << "using never spends diamonds";
        EXPECT_EQ(game.Send("shop buy nothing"), json({{"error", "usage: shop buy ITEM with ITEM gold, autofinger or restart"}}));
        EXPECT_TRUE(game.Send("quit")["saved"]);
        EXPECT_EQ(game.Finish(), 0);
    }
    // The next days: the streak and the date came back from the save each time.
    EXPECT_EQ(CollectOn(data, server, FirstDay + Day)["day"], 2);
    const json third = CollectOn(data, server, FirstDay + 2 * Day);
    EXPECT_EQ(third["day"], 3);
    EXPECT_EQ(third["type"], "diamonds");
    EXPECT_EQ(third["diamond"], 153);
    EXPECT_EQ(CollectOn(data, server, FirstDay + 3 * Day)["day"], 4);
    {
        // Day 5 stores a use of the gold item, which the shop then spends before any diamond.
        server.SetTransmitTime(Ntp(FirstDay + 4 * Day), 0);
        ConsoleProcess game(On(data, server));
        ASSERT_EQ(UntilOnline(game)["dailyBonus"]["day"], 5);
        const json fifth = game.Send("bonus daily collect");
        EXPECT_EQ(fifth["type"], "alotGold");
        game.Send("advance 0.1");
        const json marked = game.Send("state")["shop"]["gold"];
        EXPECT_EQ(marked["qty"], 1);
        EXPECT_EQ(marked["new"], true);
        EXPECT_EQ(game.Send("ui HUD/TabBar/DiamondsTabButton/Badge")["visible"], true);
        const json used = game.Send("shop buy gold");
        EXPECT_EQ(used["spent"], "storedUse") << used.dump();
        EXPECT_EQ(used["diamond"], 153);
        EXPECT_EQ(used["qty"], 0);
        game.Send("advance 0.1");
        EXPECT_EQ(game.Send("state")["shop"]["gold"]["new"], false);
        EXPECT_EQ(game.Send("ui HUD/TabBar/DiamondsTabButton/Badge")["visible"], false);
        EXPECT_TRUE(game.Send("quit")["saved"]);
        EXPECT_EQ(game.Finish(), 0);
    }
    // A missed day starts the cycle again; a clock gone back pays nothing until a later day.
    json before;
    const json missed = CollectOn(data, server, FirstDay + 6 * Day, &before);
    EXPECT_EQ(before["dailyBonus"]["streak"], 5);
    EXPECT_EQ(missed["day"], 1);
    const json back = CollectOn(data, server, FirstDay + 4 * Day, &before);
    EXPECT_EQ(before["dailyBonus"]["ready"], false);
    EXPECT_EQ(before["dailyBonus"]["shown"], false);
    EXPECT_EQ(back["collected"], false);
    EXPECT_NE(back["reason"].get<std::string>().find("earlier than the last collection"), std::string::npos) << back.dump();
    EXPECT_EQ(back["dailyBonus"]["streak"], 1);
}
