// Where the game looks for its content: the folder given, then beside the executable, then an install's
// share folder, then the folders it was built with; a folder counts only when it holds its marker file.
#include "app/ContentFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;

void Fill(const fs::path& folder, const char* marker) {
    fs::create_directories((folder / marker).parent_path());
    testing_support::WriteFile(folder / marker, "{}");
}

TEST(ContentFoldersTest, TheFirstFolderThatHoldsItsContentIsTaken) {
    const fs::path root = testing_support::MakeTempDir("starwake-folders");
    const fs::path exe = root / "prefix" / "bin" / "starwake";
    const std::string built = (root / "src" / "resources").string(), builtGenerated = (root / "build" / "generated").string();
    const auto find = [&](const std::string& option = {}) { return app::ContentFolders::Find(option, exe, built, builtGenerated); };

    // Nothing anywhere: the built folders, so the content check names what is missing there.
    EXPECT_EQ(find().resources, built);
    EXPECT_EQ(find().generated, builtGenerated);

    // An install: share/starwake beside bin/. An empty folder or one without the marker does not count.
    fs::create_directories(root / "prefix" / "bin" / "resources");
    Fill(root / "prefix" / "share" / "starwake" / "generated", "Config/EnemyList.json");
    Fill(root / "prefix" / "share" / "starwake" / "resources", "Config/Config.json");
    EXPECT_EQ(find().resources, (root / "prefix" / "share" / "starwake" / "resources").string());
    EXPECT_EQ(find().generated, (root / "prefix" / "share" / "starwake" / "generated").string());

    // A copy beside the executable comes before the install's.
    Fill(root / "prefix" / "bin" / "resources", "Config/Config.json");
    EXPECT_EQ(find().resources, (root / "prefix" / "bin" / "resources").string());

    // The command line's folder comes first, whatever it holds (the content check reports on it).
    EXPECT_EQ(find("/somewhere/modded").resources, "/somewhere/modded");
    EXPECT_EQ(find("/somewhere/modded").generated, (root / "prefix" / "share" / "starwake" / "generated").string());

    // An executable that cannot be told: only the built folders.
    EXPECT_EQ(app::ContentFolders::Find({}, {}, built, builtGenerated).resources, built);
    fs::remove_all(root);
}

}  // namespace
