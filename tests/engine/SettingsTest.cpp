/*
 * Tests the settings store, which keeps typed values by key, saves them to a JSON file and loads
 * them again. The fixture provides a folder under the temporary directory and collects the log's
 * errors and warnings, which tests compare with what Load and Save return. Ordinary round trips
 * come first, then files that cannot be used. In those cases Load either moves the file aside and
 * lets saving go on, or leaves it in place and refuses later saves. The last tests cover symbolic
 * links and a large file.
 */
#include "engine/Settings.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "support/Files.h"
#include "support/Unprivileged.h"

using engine::Log;
using engine::LogLevel;
using engine::Settings;

namespace {

namespace fs = std::filesystem;

// SetUp sends log lines into the two vectors, so a test can count them and search their text.
// Tests that look at several files in a row clear the vectors between them.
struct SettingsFile : testing::Test {
    // The process id keeps test processes running side by side apart. Tests within one process
    // share this path, so each relies on TearDown having removed it. The folder is only named
    // here, not created.
    fs::path folder = fs::temp_directory_path() / ("starwake-settings-test-" + std::to_string(::getpid()));
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    void SetUp() override {
        Log::SetListener([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) errors.emplace_back(text);
            if (level == LogLevel::Warning) warnings.emplace_back(text);
        });
    }
    void TearDown() override {
        // The listener holds a pointer to this fixture, so it has to go before the vectors it
        // fills are destroyed.
        Log::SetListener({});
        // A test may leave a folder without permissions behind when it fails half-way.
        std::error_code ec;
        // Each folder gets its owner permissions back when the walk reaches it, before the walk
        // steps inside. symlink_status does not follow links, so a folder behind a link is not
        // changed. Errors go to ec because some tests never create the folder, and then the loop
        // ends at once.
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->symlink_status(ec).type() == fs::file_type::directory)
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // The walk does not yield the top folder itself, so it is handled here. Removing its
        // entries needs write and search permission on it.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder, ec);
    }
    static std::string Read(const fs::path& path) { return testing_support::ReadFile(path); }
    // Makes the parent folders first, so a test can write a deep path straight after removing the
    // whole folder.
    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        testing_support::WriteFile(path, text);
    }
    // The names in a folder, sorted.
    static std::vector<std::string> Entries(const fs::path& dir) {
        // Directory order is unspecified. The sort lets tests compare whole lists and pick a name
        // by its index.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Unlike ==, this tells -0.0 from 0.0, and it would accept a NaN with the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(SettingsFile, SavedValuesLoadBackWithTheirTypes) {
    const fs::path path = folder / "config" / "starwake" / "settings.json";  // folders do not exist yet
    Settings saved(path.string());
    saved.SetInt("Notation", 2);
    saved.SetInt("lowest", INT_MIN);
    saved.SetInt("highest", INT_MAX);
    // 0.1f has no exact binary form, -3.4e38f lies close to the float limit and 1e-45f becomes the
    // smallest subnormal. JSON has no number for infinity, or for the NaN set below, so the store
    // must write these in some other form and still read them back as floats.
    const float floats[] = {0.1f, 0.75f, -3.4e38f, 1e-45f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i < std::size(floats); ++i) saved.SetFloat("float" + std::to_string(i), floats[i]);
    saved.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    saved.SetString("Language", "Português \"BR\"\n");
    saved.SetString("empty", "");
    ASSERT_TRUE(saved.Save());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Entries(path.parent_path()), std::vector<std::string>{"settings.json"});  // no temporary file left

    Settings loaded(path.string());
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetInt("Notation"), 2);
    EXPECT_EQ(loaded.GetInt("lowest"), INT_MIN);
    EXPECT_EQ(loaded.GetInt("highest"), INT_MAX);
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_TRUE(SameBits(loaded.GetFloat("float" + std::to_string(i)), floats[i])) << floats[i];
    // The default of 1 makes a missing key fail here. NaN is checked by kind, not by its bits.
    EXPECT_TRUE(std::isnan(loaded.GetFloat("nan", 1)));
    EXPECT_EQ(loaded.GetString("Language"), "Português \"BR\"\n");
    EXPECT_TRUE(loaded.HasKey("empty"));
    // The type survives: an integer key is not a float key.
    EXPECT_EQ(loaded.GetFloat("Notation", -1), -1);
    // float1 holds 0.75. Read as an integer it counts as absent and gives the default, rather than
    // being cut to 0.
    EXPECT_EQ(loaded.GetInt("float1", -1), -1);
}

TEST_F(SettingsFile, ValuesOfAnotherTypeGiveTheDefault) {
    // A store without a path works in memory; only saving needs a file.
    Settings s;
    s.SetInt("int", 7);
    s.SetFloat("float", 0.5f);
    s.SetString("string", "text");
    // The defaults asked for differ from anything a conversion would give: 0.5 cut to an integer
    // is 0, not 3, and 7 as a float is 7, not 2.5.
    EXPECT_EQ(s.GetInt("float", 3), 3);
    EXPECT_EQ(s.GetInt("string", 3), 3);
    EXPECT_EQ(s.GetFloat("int", 2.5f), 2.5f);
    EXPECT_EQ(s.GetFloat("string"), 0.0f);
    EXPECT_EQ(s.GetString("int", "none"), "none");
    EXPECT_EQ(s.GetString("missing"), "");
    EXPECT_EQ(s.GetInt("missing", 9), 9);

    s.SetFloat("int", 1.25f);  // setting another type replaces the value
    EXPECT_EQ(s.GetInt("int", -1), -1);
    EXPECT_EQ(s.GetFloat("int"), 1.25f);
    EXPECT_TRUE(s.HasKey("int"));
    s.DeleteKey("int");
    EXPECT_FALSE(s.HasKey("int"));
    // Deleting an absent key has to pass quietly; an exception would fail the test.
    s.DeleteKey("never there");
}

TEST_F(SettingsFile, MissingFileIsAnEmptyStore) {
    Settings s((folder / "nothing.json").string());
    // Load replaces what the store holds instead of merging into it, so this key must vanish even
    // though there is no file. A missing file counts as success, as on a first start.
    s.SetInt("stale", 1);
    EXPECT_TRUE(s.Load());
    EXPECT_FALSE(s.HasKey("stale"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsFile, SaveReplacesTheWholeFile) {
    const fs::path path = folder / "settings.json";
    Settings s(path.string());
    s.SetInt("a", 1);
    s.SetString("b", "two");
    ASSERT_TRUE(s.Save());
    // Had Save merged with the file already there, "a" would come back from the first save.
    s.DeleteKey("a");
    ASSERT_TRUE(s.Save());
    Settings loaded(path.string());
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.HasKey("a"));
    EXPECT_EQ(loaded.GetString("b"), "two");
}

TEST_F(SettingsFile, UnwritableFileIsAnErrorAndKeepsTheOldFile) {
    fs::create_directories(folder);
    // A plain file in the place of the parent folder makes the save fail for any user. Permission
    // bits would not do that for root.
    Write(folder / "blocker", "a file where a folder should be");
    Settings s((folder / "blocker" / "settings.json").string());
    s.SetInt("a", 1);
    EXPECT_FALSE(s.Save());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("blocker"), std::string::npos);
    EXPECT_EQ(Read(folder / "blocker"), "a file where a folder should be");

    // A folder standing where the file should be: nothing is replaced and no temporary file is left.
    fs::create_directories(folder / "taken.json" / "inside");
    Settings t((folder / "taken.json").string());
    EXPECT_FALSE(t.Save());
    EXPECT_TRUE(fs::is_directory(folder / "taken.json" / "inside"));
    // The second save must fail without leaving its temporary file beside the target, so only the
    // two entries made by the test remain.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"blocker", "taken.json"}));

    EXPECT_FALSE(Settings().Save());  // no path at all
}

TEST(SharedSettings, IsOneInstance) {
    Settings::Shared().SetInt("shared-test-key", 5);
    EXPECT_EQ(&Settings::Shared(), &Settings::Shared());
    EXPECT_EQ(Settings::Shared().GetInt("shared-test-key"), 5);
    // The shared instance outlives this test, so its key is taken out again for later tests in the
    // same process.
    Settings::Shared().DeleteKey("shared-test-key");
}

// ---- Files the game must not lose or write over ---------------------------------------------------

namespace {

// The name labels a failure through SCOPED_TRACE, and the text is written to the file as it
// stands.
struct Damage {
    const char* name;
    std::string text;
};

std::vector<Damage> DamagedFiles() {
    std::string garbage;
    // 167 is odd, so 256 steps pass through every byte value once and 512 bytes hold each value
    // twice, zero bytes included. The sequence begins 13, 180.
    for (int i = 0; i < 512; ++i) garbage.push_back(static_cast<char>((i * 167 + 13) & 0xFF));
    // One bad entry spoils the whole file, even when its neighbours are good. 99999999999 is
    // beyond int's 2147483647 and 1e300 beyond float's limit of about 3.4e38. In the last case the
    // padding alone is MaxFileBytes long, so the JSON around it pushes the file over the cap; it
    // is otherwise well formed, and only its size can be the reason to refuse it.
    return {
        {"empty", ""},
        {"truncated", "{\"ints\": {\"sound\": 0, \"music\": 1"},
        {"not JSON", "not json"},
        {"binary garbage", garbage},
        {"not an object", "[1, 2]"},
        {"a section that is not an object", "{\"ints\": 5}"},
        {"a wrong type for a known key", "{\"ints\": {\"sound\": \"off\"}}"},
        {"a key outside the sections", "{\"sound\": \"off\"}"},
        {"a fraction for a whole number", "{\"ints\": {\"a\": 1.5}}"},
        {"a whole number out of range", "{\"ints\": {\"a\": 99999999999}}"},
        {"a float out of range", "{\"floats\": {\"f\": 1e300}}"},
        {"a word for a float", "{\"floats\": {\"f\": \"fast\"}}"},
        {"a number for a text", "{\"strings\": {\"s\": 1}}"},
        {"one bad value among good ones", "{\"ints\": {\"sound\": 0}, \"strings\": {\"bad\": null}}"},
        {"larger than the cap", "{\"strings\": {\"pad\": \"" + std::string(Settings::MaxFileBytes, 'x') + "\"}}"},
    };
}

using testing_support::RunUnprivileged;

}  // namespace

TEST_F(SettingsFile, UnreadableFileIsKeptAsideIntactAndTheDefaultsAreUsed) {
    const fs::path path = folder / "settings.json";
    for (const Damage& damage : DamagedFiles()) {
        SCOPED_TRACE(damage.name);
        // A fresh folder for each case keeps an earlier kept file out of the way, and the cleared
        // vectors let the test expect exactly one warning.
        fs::remove_all(folder);
        Write(path, damage.text);
        warnings.clear();
        errors.clear();

        Settings s(path.string());
        // Three values tell the outcomes apart: 7 is the old content of the store, 0 is what some
        // of the damaged files say, and 1 is the default asked for below. Only 1 shows that
        // neither the old values nor a half-read file remain.
        s.SetInt("sound", 7);  // from before the load
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(s.GetInt("sound", 1), 1);
        EXPECT_FALSE(s.HasKey("sound"));
        // Kept beside it under a name that says so, byte for byte, and named in the log and the message.
        ASSERT_FALSE(s.KeptAsidePath().empty());
        const fs::path aside = s.KeptAsidePath();
        EXPECT_EQ(aside.parent_path(), folder);
        EXPECT_TRUE(aside.filename().string().starts_with("settings.json.unreadable-")) << aside;
        EXPECT_EQ(Read(aside), damage.text);
        // The file was moved, not copied, so the original name is free for the next save.
        EXPECT_FALSE(fs::exists(path));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
        EXPECT_NE(s.Problem().find(aside.string()), std::string::npos) << s.Problem();
        EXPECT_TRUE(errors.empty());

        // The game goes on saving what the player sets now; the kept file is never written over.
        ASSERT_TRUE(s.SavingAllowed());
        s.SetInt("sound", 0);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(Read(aside), damage.text);
        // A second store reads the new file, which shows that one damaged file does not affect
        // later loads.
        Settings again(path.string());
        EXPECT_TRUE(again.Load());
        EXPECT_EQ(again.GetInt("sound", 1), 0);
        EXPECT_TRUE(again.Problem().empty());
    }
}

TEST_F(SettingsFile, AFileKeptAsideIsNeverReplacedByTheNextOne) {
    // Several damaged files within the same second get names of their own.
    const fs::path path = folder / "settings.json";
    // Each round writes a new broken file under the same name and loads it with a new store. The
    // names must differ even when the rounds fall within one second, and reading the contents back
    // shows that no earlier file was replaced.
    std::vector<std::string> kept;
    for (int i = 0; i < 3; ++i) {
        Write(path, "broken " + std::to_string(i));
        Settings s(path.string());
        EXPECT_FALSE(s.Load());
        kept.push_back(s.KeptAsidePath());
    }
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Read(kept[static_cast<size_t>(i)]), "broken " + std::to_string(i));
    // Nothing was saved, so settings.json itself is gone and only the three kept files remain.
    EXPECT_EQ(Entries(folder).size(), 3u);
}

TEST_F(SettingsFile, WhatIsNotARegularFileIsLeftAloneAndNeverWrittenOver) {
    // make puts something other than a regular file at the path, and intact checks after the
    // refused saves that it is still there with its contents.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> intact;
    };
    const Case cases[] = {
        {"a FIFO (opening it to read would wait for a writer forever)",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << std::strerror(errno); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"a folder",
         [](const fs::path& p) { Write(p / "inside" / "keep", "mine"); },
         [](const fs::path& p) { return fs::is_directory(p) && Read(p / "inside" / "keep") == "mine"; }},
        {"a link to a folder",
         [](const fs::path& p) {
             Write(p.parent_path() / "elsewhere" / "keep", "mine");
             // A relative target is resolved from the folder that holds the link, which is where
             // elsewhere was just made.
             fs::create_directory_symlink("elsewhere", p);
         },
         [](const fs::path& p) { return fs::is_symlink(p) && Read(p.parent_path() / "elsewhere" / "keep") == "mine"; }},
    };
    const fs::path path = folder / "settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(path);
        warnings.clear();

        Settings s(path.string());
        s.SetInt("sound", 7);
        // Load runs on another thread so that a blocking open is reported as a failure after 30
        // seconds instead of hanging the whole run.
        auto loading = std::async(std::launch::async, [&] { return s.Load(); });
        if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "Load is blocked";
            // Opening the write end lets a reader stuck in open continue, and closing it gives
            // that reader end of file. Without this, the get() below would wait forever.
            // O_NONBLOCK makes the call fail at once when nobody is reading.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked reader go
            if (fd >= 0) ::close(fd);
        }
        EXPECT_FALSE(loading.get());
        EXPECT_EQ(s.GetInt("sound", 1), 1);
        // Nothing was moved, so the path is still taken. That is why saving is refused below,
        // unlike for a damaged regular file.
        EXPECT_TRUE(s.KeptAsidePath().empty());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(folder.string()), std::string::npos) << warnings[0];
        EXPECT_FALSE(s.Problem().empty());

        EXPECT_FALSE(s.SavingAllowed());
        s.SetInt("sound", 0);
        // The first refused save adds a warning to the one from Load, making two; the second adds
        // none, so repeated saves do not fill the log.
        EXPECT_FALSE(s.Save());
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(warnings.size(), 2u) << "one line for the refused saves";
        EXPECT_TRUE(c.intact(path));
    }
}

// Permission bits do not hold back root, so the store is run through RunUnprivileged. Each case
// prepares its file in the test process, uses it in the child and then inspects the result in the
// test process again.
TEST_F(SettingsFile, FilesTheModeForbidsAreNeitherLostNorWrittenOver) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);  // the unprivileged child works in it
    const std::string good = "{\"ints\": {\"sound\": 0}}";
    struct Case {
        const char* name;
        fs::path file;
        std::function<void()> make;
        // Findings come back as text because expectations recorded in a child process would not
        // count in this one.
        std::function<std::string(Settings&)> inChild;  // what went wrong, or empty
        std::function<void()> afterwards;                // checks in the test process
    };
    // Gives nothing when the check holds and the finding with a separator when it does not, so
    // several results can be joined and an empty string means success.
    auto expect = [](bool ok, const std::string& what) { return ok ? std::string() : what + "; "; };
    const fs::path unreadable = folder / "unreadable" / "settings.json";
    const fs::path unsearchable = folder / "unsearchable" / "settings.json";
    const fs::path readOnly = folder / "readonly" / "settings.json";
    std::string keptAs;
    const Case cases[] = {
        {"a file without read permission is kept aside",
         unreadable,
         [&] {
             Write(unreadable, good);
             // Renaming needs write and search permission on the folder, not read permission on
             // the file. With the folder open to all, the child can move a file it cannot read.
             fs::permissions(unreadable.parent_path(), fs::perms::all);
             fs::permissions(unreadable, fs::perms::none);
         },
         [&](Settings& s) {
             std::string wrong = expect(!s.KeptAsidePath().empty(), "not kept aside: " + s.Problem());
             wrong += expect(s.Problem().find(s.KeptAsidePath()) != std::string::npos, "the message names no file");
             wrong += expect(s.SavingAllowed() && s.Save(), "the new settings were not saved");
             // On success this is just the path of the kept file. A finding would stand in front
             // of it and break the prefix check made on the result.
             return wrong + s.KeptAsidePath();
         },
         [&] {
             // A name sorts before any longer name that begins with it, so settings.json comes
             // first and the kept file is names[1].
             const auto names = Entries(unreadable.parent_path());
             ASSERT_EQ(names.size(), 2u);
             EXPECT_EQ(Read(unreadable.parent_path() / names[1]), good);
             EXPECT_TRUE(names[1].starts_with("settings.json.unreadable-")) << names[1];
             // The kept file still has no permissions at all, as a rename leaves the mode alone.
             EXPECT_EQ(fs::status(unreadable.parent_path() / names[1]).permissions() & fs::perms::all, fs::perms::none);
         }},
        {"a folder without search permission is left alone",
         unsearchable,
         [&] {
             Write(unsearchable, good);
             // Read and write without execute lets the child list the folder but not reach a file
             // in it. The store cannot look at what is there, so it must neither move it nor save
             // over it.
             fs::permissions(unsearchable.parent_path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read |
                                                             fs::perms::others_write | fs::perms::group_read | fs::perms::group_write);
         },
         [&](Settings& s) {
             std::string wrong = expect(s.KeptAsidePath().empty(), "moved");
             wrong += expect(!s.SavingAllowed() && !s.Save(), "saved over a file it could not look at");
             return wrong + expect(s.Problem().find(unsearchable.string()) != std::string::npos, "the message names no file");
         },
         [&] {
             // Search permission has to return first, since the checks below reach into the folder
             // too.
             fs::permissions(unsearchable.parent_path(), fs::perms::all);
             EXPECT_EQ(Entries(unsearchable.parent_path()), std::vector<std::string>{"settings.json"});
             EXPECT_EQ(Read(unsearchable), good);
         }},
        {"a damaged file in a folder that cannot be written is left alone",
         readOnly,
         [&] {
             Write(readOnly, "{broken");
             // Others may read and enter the folder but not write to it. The child can see that
             // the file is broken yet cannot rename it, so saving has to be refused to preserve
             // it.
             fs::permissions(readOnly.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                         fs::perms::others_read | fs::perms::others_exec);
         },
         [&](Settings& s) {
             std::string wrong = expect(s.KeptAsidePath().empty(), "moved");
             return wrong + expect(!s.SavingAllowed() && !s.Save(), "saved over a file it could not keep aside");
         },
         [&] {
             EXPECT_EQ(Entries(readOnly.parent_path()), std::vector<std::string>{"settings.json"});
             EXPECT_EQ(Read(readOnly), "{broken");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::string skip;
        const std::string result = RunUnprivileged(
            [&]() -> std::string {
                // The child starts with no warnings, so a non-empty list after Load can only come
                // from this case.
                warnings.clear();
                Settings s(c.file.string());
                s.SetInt("sound", 7);
                std::string wrong;
                if (s.Load()) wrong += "Load read the file; ";
                if (s.GetInt("sound", 1) != 1) wrong += "not the default; ";
                if (warnings.empty()) wrong += "no warning; ";
                // Gives the saves tried in inChild a value to write.
                s.SetInt("sound", 1);
                const std::string more = c.inChild(s);
                return wrong + more;
            },
            skip);
        // A filled skip text means the case could not be run this way. Skipping leaves the test
        // function, so the remaining cases are not run either, but TearDown still cleans up.
        if (!skip.empty()) GTEST_SKIP() << skip;
        // The child returns its findings; the first case also the name it kept the file under.
        if (c.file == unreadable) {
            // The match starts at the first character, so a finding placed before the path fails
            // it.
            EXPECT_TRUE(result.starts_with(unreadable.string() + ".unreadable-")) << result;
        } else {
            EXPECT_EQ(result, "");
        }
        c.afterwards();
    }
}

TEST_F(SettingsFile, SavesGoThroughASymbolicLinkAndKeepIt) {
    const fs::path target = folder / "dotfiles" / "starwake.json";
    const fs::path link = folder / "config" / "settings.json";
    Settings first(target.string());
    first.SetInt("Notation", 2);
    ASSERT_TRUE(first.Save());
    // Narrows the mode to owner read and write, so the check after the next save can show that the
    // rewritten file keeps the target's mode.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(link.parent_path());
    // The link text is relative to config, the folder holding the link, and not to the working
    // directory. A save that resolved it otherwise would miss the target.
    fs::create_symlink("../dotfiles/starwake.json", link);

    Settings s(link.string());
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.GetInt("Notation"), 2);
    s.SetInt("Notation", 1);
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../dotfiles/starwake.json");
    // Opening the target by its own path proves that the new value landed there and not in a file
    // put in place of the link.
    Settings direct(target.string());
    ASSERT_TRUE(direct.Load());
    EXPECT_EQ(direct.GetInt("Notation"), 1);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Neither folder may hold a leftover temporary file: not the link's, and not the target's,
    // where the real file is replaced.
    EXPECT_EQ(Entries(link.parent_path()), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"starwake.json"});

    // A damaged target is kept aside beside it; the link stays and the next save makes a new target.
    Write(target, "{\"ints\": ");
    Settings damaged(link.string());
    EXPECT_FALSE(damaged.Load());
    // The kept file lies beside the target, although the store was given the path of the link.
    EXPECT_EQ(fs::path(damaged.KeptAsidePath()).parent_path(), target.parent_path());
    EXPECT_EQ(Read(damaged.KeptAsidePath()), "{\"ints\": ");
    damaged.SetInt("Notation", 0);
    ASSERT_TRUE(damaged.Save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(damaged.KeptAsidePath()), "{\"ints\": ");
    Settings reread(link.string());
    ASSERT_TRUE(reread.Load());
    // The default of -1 separates a saved 0 from a missing key.
    EXPECT_EQ(reread.GetInt("Notation", -1), 0);

    // A chain of links to a file not made yet: the first save makes it at the end of the chain.
    const fs::path later = folder / "later" / "made.json";
    fs::create_directories(later.parent_path());
    // This link holds an absolute path and the next one a relative name, so following the chain
    // has to handle both.
    fs::create_symlink(later, folder / "config" / "middle.json");
    fs::create_symlink("middle.json", folder / "config" / "chained.json");
    Settings chained((folder / "config" / "chained.json").string());
    // The chain ends at a file that does not exist, which counts as a missing file, so Load
    // succeeds with an empty store.
    EXPECT_TRUE(chained.Load());
    chained.SetString("Language", "fr");
    ASSERT_TRUE(chained.Save());
    EXPECT_TRUE(fs::is_symlink(folder / "config" / "chained.json"));
    EXPECT_TRUE(fs::is_symlink(folder / "config" / "middle.json"));
    Settings made(later.string());
    ASSERT_TRUE(made.Load());
    EXPECT_EQ(made.GetString("Language"), "fr");

    // Links in a loop name no file: refused, and nothing is written.
    fs::create_symlink("loop-b", folder / "config" / "loop-a");
    // Creating a link does not check its target, so the first could already point at a name that
    // is only made here.
    fs::create_symlink("loop-a", folder / "config" / "loop-b");
    Settings loop((folder / "config" / "loop-a").string());
    EXPECT_FALSE(loop.Load());
    EXPECT_FALSE(loop.Save());
    EXPECT_TRUE(fs::is_symlink(folder / "config" / "loop-a"));
}

TEST_F(SettingsFile, ManyKeysLoadAndSaveIntact) {
    // The loader keeps its keys in sorted maps, so this many keys read in n log n (an insertion-ordered
    // object would compare every new key with all the earlier ones).
    constexpr int Count = 100000;
    std::string text = "{\"ints\": {";
    // The comma goes before every entry but the first, which keeps the JSON valid. The values mix
    // signs: k0 is -1000, k142 is -6 and k143 is 1.
    for (int i = 0; i < Count; ++i) text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i * 7 - 1000);
    text += "}, \"strings\": {";
    for (int i = 0; i < Count / 10; ++i) text += (i ? ", \"s" : "\"s") + std::to_string(i) + "\": \"v" + std::to_string(i) + "\"";
    text += "}}";
    // Above the cap, Load would refuse the file for its size, and the test would no longer be
    // about the number of keys.
    ASSERT_LT(text.size(), Settings::MaxFileBytes);
    const fs::path path = folder / "settings.json";
    Write(path, text);

    Settings s(path.string());
    ASSERT_TRUE(s.Load()) << s.Problem();
    // INT_MIN never comes out of the formula, so a missing key cannot pass for a value. ASSERT
    // stops at the first mismatch instead of printing up to 100000 of them.
    for (int i = 0; i < Count; ++i) ASSERT_EQ(s.GetInt("k" + std::to_string(i), INT_MIN), i * 7 - 1000) << i;
    for (int i = 0; i < Count / 10; ++i) ASSERT_EQ(s.GetString("s" + std::to_string(i)), "v" + std::to_string(i)) << i;
    s.SetFloat("f", 0.25f);
    ASSERT_TRUE(s.Save());
    Settings again(path.string());
    ASSERT_TRUE(again.Load()) << again.Problem();
    // All keys were checked after the first load, so the last key of each kind is enough to show
    // that the saved file was not cut short. k99999 holds 698993.
    EXPECT_EQ(again.GetInt("k99999"), 99999 * 7 - 1000);
    EXPECT_EQ(again.GetString("s9999"), "v9999");
    EXPECT_EQ(again.GetFloat("f"), 0.25f);
}
