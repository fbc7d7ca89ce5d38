/*
 * Runs a SaveStore against real files in a temporary folder that is made for each test and removed
 * after it. Text goes in through Write, which turns the earlier saves into numbered or dated
 * backups, and comes back through Load, which is given a function that judges whether a text is a
 * save. The tests then compare the files in the folder with what Load reports: the text, where it
 * came from, the problems met and where a damaged save was put.
 */
#include "core/SaveStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using game::SaveStore;
using testing_support::ReadFile;
using testing_support::WriteFile;

class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "starwake-savestore-XXXXXX").string();
        // mkdtemp fills in the six X characters inside the string itself, so the pattern must be
        // writable, and folder can take the name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The ASSERT leaves only this helper when a write fails; the calling test runs on, and its own
    // checks then fail as well.
    void Write(SaveStore& store, const std::string& text) {
        std::string error;
        ASSERT_TRUE(store.Write(text, error)) << error;
    }
    fs::path At(const std::string& name) const { return folder / name; }

    // A save "reads" when it starts with "good".
    static std::string Check(const std::string& text) {
        // The returned text is the reason for refusing, and Load passes it on in its problems.
        // With position 0, rfind can match only at the very start, so "bad 0" is refused.
        return text.rfind("good", 0) == 0 ? "" : "it is not a save";
    }

    fs::path folder;
};

TEST_F(SaveStoreTest, EachWriteKeepsThePreviousSavesInOrder) {
    // The options are how many numbered backups to keep and for how many days to keep daily ones.
    // Five writes with room for three backups leave 5 in save.json and 4, 3 and 2 behind it, while
    // 1 falls off the end.
    SaveStore store(folder.string(), {3, 0});
    for (int i = 1; i <= 5; ++i) Write(store, "good " + std::to_string(i));
    EXPECT_EQ(ReadFile(At("save.json")), "good 5");
    EXPECT_EQ(ReadFile(At("save.json.1")), "good 4");
    EXPECT_EQ(ReadFile(At("save.json.2")), "good 3");
    EXPECT_EQ(ReadFile(At("save.json.3")), "good 2");
    EXPECT_FALSE(fs::exists(At("save.json.4"))) << "the oldest is dropped";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary left behind";

    SaveStore none(folder.string(), {0, 0});
    // Had this write rotated, save.json.1 would now hold "good 5".
    Write(none, "good 6");
    EXPECT_EQ(ReadFile(At("save.json.1")), "good 4") << "no rotation when no backups are kept";
}

TEST_F(SaveStoreTest, TheFirstSaveOfEachDayIsKeptForAWeek) {
    SaveStore store(folder.string(), {2, 7});
    store.SetToday("20261218");
    Write(store, "good a");
    store.SetToday("20261224");
    Write(store, "good b");
    Write(store, "good c");
    EXPECT_EQ(ReadFile(At("save.json.daily-20261218")), "good a");
    EXPECT_EQ(ReadFile(At("save.json.daily-20261224")), "good b") << "later saves of the day leave it";
    // 18 December is now exactly seven days back and is dropped; 24 December is one day back and
    // stays.
    store.SetToday("20261225");
    Write(store, "good d");
    EXPECT_FALSE(fs::exists(At("save.json.daily-20261218"))) << "seven days old";
    EXPECT_TRUE(fs::exists(At("save.json.daily-20261224")));
    EXPECT_EQ(ReadFile(At("save.json.daily-20261225")), "good d");

    const auto backups = store.Backups();
    std::vector<std::string> names;
    for (const auto& b : backups) names.push_back(fs::path(b.path).filename().string());
    // The numbered backups come first and then the daily ones, newest first within each group.
    EXPECT_EQ(names, (std::vector<std::string>{"save.json.1", "save.json.2", "save.json.daily-20261225",
                                                 "save.json.daily-20261224"}));
}

TEST_F(SaveStoreTest, AGoodSaveLoadsAsItIs) {
    SaveStore store(folder.string());
    EXPECT_TRUE(store.Load(Check).text.empty()) << "nothing yet: a new game";
    Write(store, "good 1");
    Write(store, "good 2");
    const auto loaded = store.Load(Check);
    EXPECT_EQ(loaded.text, "good 2");
    EXPECT_EQ(loaded.source, At("save.json").string());
    EXPECT_FALSE(loaded.fromBackup);
    EXPECT_TRUE(loaded.problems.empty());
}

TEST_F(SaveStoreTest, AnUnreadableSaveIsKeptAsideAndTheNewestReadableBackupLoads) {
    SaveStore store(folder.string(), {5, 0});
    // Leaves 3 in save.json, 2 in save.json.1 and 1 in save.json.2. The first two are then
    // overwritten with text that Check refuses, which makes "good 1" the newest that still reads.
    for (int i = 1; i <= 3; ++i) Write(store, "good " + std::to_string(i));
    WriteFile(At("save.json"), "damaged");
    WriteFile(At("save.json.1"), "also damaged");
    // Check would accept this text, so only the file's name keeps it from being loaded.
    WriteFile(At("save.json.junk"), "good but not a backup");

    const auto loaded = store.Load(Check);
    EXPECT_EQ(loaded.text, "good 1");
    EXPECT_EQ(loaded.source, At("save.json.2").string());
    EXPECT_TRUE(loaded.fromBackup);
    ASSERT_FALSE(loaded.keptAside.empty());
    EXPECT_EQ(ReadFile(loaded.keptAside), "damaged") << "kept, not overwritten";
    EXPECT_NE(loaded.keptAside.find("save.json.unreadable-"), std::string::npos);
    // Problems are listed in the order the files were tried: the save itself, then save.json.1.
    // The junk file adds none.
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_NE(loaded.problems[0].find("it is not a save"), std::string::npos);
    EXPECT_NE(loaded.problems[1].find("save.json.1"), std::string::npos);
    EXPECT_FALSE(fs::exists(At("save.json")));

    // The next save goes on from the backup; the damaged file stays where it was put.
    Write(store, "good 4");
    EXPECT_EQ(ReadFile(At("save.json")), "good 4");
    EXPECT_EQ(ReadFile(loaded.keptAside), "damaged");
}

TEST_F(SaveStoreTest, NothingReadableMeansANewGameWithEveryReasonListed) {
    SaveStore store(folder.string(), {2, 0});
    WriteFile(At("save.json"), "bad 0");
    WriteFile(At("save.json.1"), "bad 1");
    const auto loaded = store.Load(Check);
    EXPECT_TRUE(loaded.text.empty());
    EXPECT_FALSE(loaded.fromBackup);
    EXPECT_EQ(loaded.problems.size(), 2u);
    // The damaged save is set aside even though no backup can take its place, so the next write
    // cannot destroy it.
    EXPECT_EQ(ReadFile(loaded.keptAside), "bad 0");
    EXPECT_EQ(ReadFile(At("save.json.1")), "bad 1") << "backups that do not read are left alone";
}

TEST_F(SaveStoreTest, AMissingSaveWithBackupsLoadsTheNewestBackup) {
    SaveStore store(folder.string(), {2, 0});
    Write(store, "good 1");
    Write(store, "good 2");
    fs::remove(At("save.json"));
    const auto loaded = store.Load(Check);
    EXPECT_EQ(loaded.text, "good 1");
    EXPECT_TRUE(loaded.fromBackup);
    EXPECT_TRUE(loaded.keptAside.empty());
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_NE(loaded.problems[0].find("missing"), std::string::npos);
}

TEST_F(SaveStoreTest, ASaveThatIsNotAFileIsNeitherMovedNorReplaced) {
    SaveStore store(folder.string(), {2, 0});
    WriteFile(At("save.json.1"), "good backup");
    fs::create_directory(At("save.json"));
    const auto loaded = store.Load(Check);
    EXPECT_EQ(loaded.text, "good backup");
    EXPECT_TRUE(loaded.keptAside.empty());
    EXPECT_TRUE(fs::is_directory(At("save.json")));
    std::string error;
    // The write has to fail before it rotates anything, or the good backup checked below would
    // have been moved or replaced.
    EXPECT_FALSE(store.Write("good new", error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(At("save.json.1")), "good backup");
}

}  // namespace
