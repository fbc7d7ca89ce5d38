// The ships of other players that fly past in the warp: which names show, how the snapshot is used up,
// how the labels fade, and that names from other profiles' files are drawn only when they are sound.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/MessageSystem.h"
#include "engine/FrameLoop.h"
#include "engine/Label3D.h"
#include "engine/LineRenderer.h"
#include "engine/Resources.h"
#include "presentation/OtherPlayer.h"
#include "presentation/WarpFXController.h"
#include "services/GameServices.h"

using namespace game;

namespace {

constexpr double Frame = 1 / 45.0;

// Counts the RequestLeaderboard messages that reach the bus's listeners.
struct RequestCounter {
    int requests = 0;
    bool OnRequest(BaseMessage*) {
        ++requests;
        return false;
    }
    engine::Connection connection =
        MessageSystem::AttachListener(MessageType::RequestLeaderboard, {this, &RequestCounter::OnRequest});
};

UserData User(const std::string& name, bool isFriend = true) {
    UserData u;
    u.name = name;
    u.isFriend = isFriend;
    return u;
}

class PassingShipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        engine::FrameLoop::Instance().RunFrame(0);
        root = engine::Node::Create("scene");
        rig = root->CreateChild("rig");
        engine::Node* ship = rig->CreateChild("player");
        warp = root->CreateChild("warp")->AddComponent<WarpFXController>();
        warp->player = ship;
        warp->skyboxes = {"Sky0", "Sky1"};
        warp->Create();
    }
    static void RunFrames(int count) {
        for (int i = 0; i < count; ++i) engine::FrameLoop::Instance().RunFrame(Frame);
    }
    static void SendSnapshot(std::map<int, std::vector<UserData>> levels) {
        auto message = std::make_shared<LeaderboardDataMessage>();
        message->leaderboardData = std::make_shared<LeaderboardData>();
        message->leaderboardData->usersData = std::move(levels);
        MessageSystem::SendMessage(MessageType::UsersData, message, true);
    }
    // Warps away from `level` and returns the names shown on the warp's first frame.
    std::vector<std::string> WarpFrom(int level) {
        warp->Warp({}, level + 1);
        RunFrames(1);
        return warp->PassingShipNames();
    }
    void FinishWarp() {
        while (warp->IsWarping()) RunFrames(1);
    }
    // Every label text under the rig that is shown now.
    std::vector<std::string> DrawnLabels() const {
        std::vector<std::string> texts;
        std::function<void(const engine::Node*)> walk = [&](const engine::Node* n) {
            if (!n->ActiveInHierarchy()) return;
            if (const auto* label = n->GetComponent<engine::Label3D>()) texts.push_back(label->text);
            for (size_t i = 0; i < n->ChildCount(); ++i) walk(n->Child(i));
        };
        walk(rig);
        return texts;
    }

    engine::Node* root = nullptr;
    engine::Node* rig = nullptr;
    WarpFXController* warp = nullptr;
};

}  // namespace

TEST_F(PassingShipsTest, CreatedTwiceTheControllerStillHearsTheSnapshot) {
    warp->Create();
    SendSnapshot({{4, {User("Ana")}}});
    ASSERT_NE(warp->Leaderboard(), nullptr);
    EXPECT_EQ(WarpFrom(4), std::vector<std::string>{"Ana"});
    FinishWarp();
}

TEST_F(PassingShipsTest, NoSnapshotOrNoEntryForTheLevelMeansNoShips) {
    RequestCounter counter;
    EXPECT_TRUE(WarpFrom(5).empty());
    FinishWarp();
    SendSnapshot({{7, {User("Ana")}}});
    EXPECT_TRUE(WarpFrom(5).empty());
    EXPECT_TRUE(DrawnLabels().empty());
    FinishWarp();
    // The other level's entry is still there and nobody was asked for more.
    ASSERT_NE(warp->Leaderboard(), nullptr);
    EXPECT_EQ(warp->Leaderboard()->usersData.count(7), 1u);
    EXPECT_EQ(counter.requests, 0);
}

TEST_F(PassingShipsTest, SixPlayersAtTheLevelShowTheFirstFourInOrder) {
    SendSnapshot({{3, {User("Ana"), User("Bo"), User("Cy"), User("Dee", false), User("Eve", false), User("Fox", false)}},
                  {9, {User("Gil")}}});
    EXPECT_EQ(WarpFrom(3), (std::vector<std::string>{"Ana", "Bo", "Cy", "Dee"}));
    EXPECT_EQ(DrawnLabels().size(), 4u);
    // One ship per place, each name on its own side of the view.
    const auto& ships = warp->PassingShips();
    ASSERT_EQ(ships.size(), 4u);
    for (size_t i = 0; i < ships.size(); ++i) {
        EXPECT_EQ(ships[i]->node->LocalPosition(), OtherPlayer::positions[i]);
        EXPECT_EQ(ships[i]->nameText->alignment, OtherPlayer::positions[i].x > 0 ? engine::Label3D::Alignment::BottomLeft
                                                                                 : engine::Label3D::Alignment::BottomRight);
        EXPECT_GT(ships[i]->nave->LocalPosition().x * OtherPlayer::positions[i].x, 0.0f) << i;
    }
    FinishWarp();
    EXPECT_TRUE(warp->PassingShipNames().empty());
    EXPECT_TRUE(DrawnLabels().empty());
    EXPECT_EQ(warp->Leaderboard()->usersData.count(3), 0u);
    EXPECT_EQ(warp->Leaderboard()->usersData.count(9), 1u);
}

TEST_F(PassingShipsTest, UsingUpTheLastEntryAsksForMoreOnce) {
    RequestCounter counter;
    SendSnapshot({{2, {User("Ana")}}, {4, {User("Bo")}}});
    WarpFrom(2);
    FinishWarp();
    EXPECT_EQ(counter.requests, 0);
    EXPECT_EQ(WarpFrom(4), std::vector<std::string>{"Bo"});
    FinishWarp();
    EXPECT_EQ(counter.requests, 1);
    EXPECT_TRUE(warp->Leaderboard()->usersData.empty());
    // An empty snapshot has nothing to use up: no more requests from further warps.
    WarpFrom(5);
    FinishWarp();
    EXPECT_EQ(counter.requests, 1);
}

TEST_F(PassingShipsTest, TheLabelStaysUntilTwentyUnitsAndIsGoneOnArrival) {
    SendSnapshot({{1, {User("Ana")}}});
    WarpFrom(1);
    OtherPlayer* ship = warp->PassingShips().at(0);
    struct Case {
        float z, alpha;
    };
    for (const Case& c : {Case{150, 1}, Case{21, 1}, Case{20, 1}, Case{10, 0.5f}, Case{5, 0.25f}, Case{0, 0}}) {
        ship->SetCoords(c.z);
        EXPECT_FLOAT_EQ(ship->nameText->color.a, c.alpha) << c.z;
        EXPECT_FLOAT_EQ(ship->lineRenderer->startColor.a, c.alpha) << c.z;
        EXPECT_FLOAT_EQ(ship->lineRenderer->endColor.a, c.alpha) << c.z;
        EXPECT_EQ(ship->nave->LocalPosition().z, c.z);
        EXPECT_EQ(ship->lineRenderer->points.at(2), ship->nave->LocalPosition());
    }
    FinishWarp();
}

TEST_F(PassingShipsTest, TheWarpFliesTheShipsInAndTheNextWarpReusesThemFresh) {
    SendSnapshot({{1, {User("Ana")}}, {2, {User("Bo")}}});
    WarpFrom(1);
    OtherPlayer* first = warp->PassingShips().at(0);
    float lastZ = first->nave->LocalPosition().z;
    EXPECT_GT(lastZ, 140.0f);
    while (warp->IsWarping()) {
        RunFrames(1);
        if (!warp->IsWarping()) break;
        const float z = first->nave->LocalPosition().z;
        EXPECT_LT(z, lastZ);
        lastZ = z;
    }
    EXPECT_LT(lastZ, 5.0f);
    EXPECT_LT(first->nameText->color.a, 0.25f);
    EXPECT_FALSE(first->node->ActiveSelf());
    // The same ship comes back for the next warp, fully visible with its new name.
    EXPECT_EQ(WarpFrom(2), std::vector<std::string>{"Bo"});
    ASSERT_EQ(warp->PassingShips().at(0), first);
    EXPECT_FLOAT_EQ(first->nameText->color.a, 1);
    EXPECT_FLOAT_EQ(first->lineRenderer->startColor.a, 1);
    FinishWarp();
}

TEST_F(PassingShipsTest, NamesThatWouldNotDrawAsWrittenAreLeftOut) {
    const std::vector<std::string> bad = {
        "",                                  // nothing to draw
        " Ana",                              // looks like another name
        "Bo\n\x1b[2J",                       // control characters
        "Cy\xff",                            // not UTF-8
        std::string("D\0e", 3),              // a hidden zero byte
        "Eve\xe2\x80\xae",                   // a right-to-left mark
        "Fox\xf0\x9f\x9a\x80",               // outside the text atlas
        std::string(200, 'G'),               // far too long
    };
    std::vector<UserData> users;
    for (const std::string& name : bad) users.push_back(User(name));
    users.insert(users.begin() + 3, User("Hal"));
    users.push_back(User("Ivy"));
    SendSnapshot({{6, users}});
    EXPECT_EQ(WarpFrom(6), (std::vector<std::string>{"Hal", "Ivy"}));
    EXPECT_EQ(DrawnLabels(), (std::vector<std::string>{"Hal", "Ivy"}));
    FinishWarp();
}

TEST(OtherPlayerNameTest, LongNamesAreCutToFitTheLabel) {
    struct Case {
        std::string name, shown;
    };
    const Case cases[] = {
        {"Ana", "Ana"},
        {"FourteenLetter", "FourteenLetter"},         // exactly the limit
        {"FifteenLetterss", "FifteenLett..."},        // one more
        {"АннаКаренинаXYZ", "АннаКаренин..."},  // counted in letters, not bytes
    };
    for (const Case& c : cases) EXPECT_EQ(OtherPlayer::ShownName(c.name), c.shown) << c.name;
}

TEST_F(PassingShipsTest, ALongNameIsShownCut) {
    SendSnapshot({{8, {User("ABCDEFGHIJKLMNOPQRSTUVWX")}}});
    EXPECT_EQ(WarpFrom(8), std::vector<std::string>{"ABCDEFGHIJK..."});
    FinishWarp();
}
