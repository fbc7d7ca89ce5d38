// A save file given back to the run at start: the rules of the load for what the record holds, and what
// a save writes when network time never came.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/GameController.h"
#include "core/SaveData.h"
#include "engine/Record.h"
#include "relics/RelicType.h"
#include "ships/Ally.h"
#include "support/Files.h"
#include "support/GameFixture.h"

namespace {

namespace fs = std::filesystem;
using game::GameController;
using game::SaveData;

// The load happens when the game starts, so a test writes its save first and calls StartGame
// afterwards. SetUp therefore only picks the folder and starts nothing.
class SaveLoadTest : public testing_support::GameFixture {
protected:
    void SetUp() override { folder = UseOwnSaveFolder("starwake-saveload"); }
    void WriteSave(const SaveData& record) {
        testing_support::WriteFile(folder / "save.json",
                                   game::savefile::EncodeEnvelope(record, GameController::defaultPassPhrase));
    }
    SaveData ReadSave() {
        SaveData record;
        std::string error;
        // The list of relic names can be empty, since it serves version 1 records and the game
        // writes version 2. EXPECT is used because ASSERT cannot stand in a function that returns
        // a value.
        EXPECT_TRUE(game::savefile::DecodeEnvelope(testing_support::ReadFile(folder / "save.json"),
                                                   GameController::defaultPassPhrase, {}, record, error))
            << error;
        return record;
    }
    fs::path folder;
};

TEST_F(SaveLoadTest, ALevelOfZeroLoadsAsOneAndFullKillsResumeWaitingForTheBoss) {
    SaveData record;
    record.level = 0;
    // With the relic a level takes 8 kills, so the 10 saved ones already fill it and the run has
    // to resume in the stage before the boss. The count after loading is checked as a range, not
    // as exactly 10.
    record.enemiesKilled = 10;
    record.relics = {{static_cast<int32_t>(game::RelicType::enemiesAmount), 2}};
    WriteSave(record);
    StartGame(5);
    EXPECT_EQ(gc->level, 1);
    EXPECT_EQ(gc->enemiesPerLevel, 8) << "two levels of the fewer-enemies relic";
    EXPECT_TRUE(gc->preBossStage);
    EXPECT_GE(gc->enemiesKilled, 9);
    EXPECT_LE(gc->enemiesKilled, 14);
}

TEST_F(SaveLoadTest, WithoutNetworkTimeASaveKeepsTheLastPlayedAndRateItLoaded) {
    SaveData record;
    record.level = 7;
    record.lastPlayed = 5'000'000'000'000'000'000;
    record.lastDPS = 321.5;
    record.stats.firstPlayOnline = true;  // else the load dates the first play again, lastPlayed with it
    record.allies = {{30, {1, 0, 0}}};
    WriteSave(record);
    StartGame(5);
    // Proves that the file was really loaded; in a new game the comparisons below would mean
    // nothing.
    ASSERT_EQ(gc->level, 7);
    const GameController::SaveOutcome outcome = gc->SaveNow();
    ASSERT_TRUE(outcome.saved) << outcome.error;
    const SaveData saved = ReadSave();
    EXPECT_EQ(saved.lastPlayed, record.lastPlayed);
    EXPECT_EQ(saved.lastDPS, record.lastDPS);
    EXPECT_EQ(saved.level, 7);
    // Stops the test before the first ally is indexed in an empty list.
    ASSERT_FALSE(saved.allies.empty());
    EXPECT_EQ(saved.allies[0].level, 30);
    EXPECT_EQ(saved.allies[0].skillLevels[0], 1);
    EXPECT_EQ(saved.powerUps.size(), 6u) << "always the six timed power-ups";
}

TEST_F(SaveLoadTest, AShortRecordRestoresWhatItHasAndAnUnreadableOneStartsANewGameKeptAside) {
    SaveData record;
    record.level = 12;
    record.powerUps = {{2, 0}};  // one of six
    record.allies = {{5, {}}};   // one of twenty, no skill flags
    WriteSave(record);
    StartGame(5);
    EXPECT_EQ(gc->level, 12);
    EXPECT_EQ(gc->allies[0]->level, 5);
    EXPECT_EQ(gc->allies[1]->level, 0);
    // The first run is taken down before the second starts in the same fixture and folder.
    scene.Teardown();

    // The envelope itself is well formed and its data is valid Base64, so reading fails only at
    // the contents.
    testing_support::WriteFile(folder / "save.json", "{\"version\":2,\"data\":\"AAAA\"}");
    // Removed so that the start cannot draw on this neighbouring file. If it does not exist,
    // fs::remove just returns false.
    fs::remove(folder / "save.json.1");
    StartGame(5);
    EXPECT_EQ(gc->level, 1);
    const auto notices = gc->TakeSaveNotices();
    ASSERT_FALSE(notices.empty());
    EXPECT_NE(notices[0].find("new game"), std::string::npos) << notices[0];
    bool kept = false;
    // The name goes on after this prefix, so the folder is searched instead of testing for one
    // fixed path.
    for (const auto& entry : fs::directory_iterator(folder))
        kept |= entry.path().filename().string().starts_with("save.json.unreadable-");
    EXPECT_TRUE(kept);
}

}  // namespace
