/*
 * Follows the enemy roster from template folders to a list the game can play. BuildEnemyList turns
 * the Enemy folder into sorted lists of paths, LoadEnemyTemplate loads one such path,
 * RemoveRejected drops ships that a check refuses, and ValidateRoster throws at the first problem
 * it finds. List 0 holds the extra-gold ships and each later list is a zone with its boss at entry
 * 0. Scratch folders and hand-written lists test the rules; the ShippedRoster tests apply them to
 * the real resources.
 */
#include "core/EnemyRoster.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "core/JsonHelper.h"
#include "engine/NodeTemplate.h"
#include "engine/Resources.h"
#include "shipmesh/ShipLook.h"

namespace {

namespace fs = std::filesystem;
using game::EnemyList;
using game::EnemyRoster;
using game::ShipLook;

// A scratch resource folder, removed afterwards; the resource roots are put back as they were.
class EnemyRosterFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The roots are shared by the whole process, so tests that run later depend on getting
        // them back.
        _savedRoots = engine::Resources::Roots();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process ID and test name together keep tests that run at the same time apart; the
        // removal below clears what a crashed run with the same ID may have left.
        dir = fs::temp_directory_path() / ("starwake-roster-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        // AddRoot appends, so the list is emptied first and then refilled in its old order.
        engine::Resources::ClearRoots();
        for (const auto& root : _savedRoots) engine::Resources::AddRoot(root);
    }
    void Write(const std::string& relative, const std::string& text = "{}") {
        fs::path file = dir / relative;
        // An output stream does not create missing folders; it would just fail to open and write
        // nothing.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    fs::path dir;

private:
    std::vector<std::string> _savedRoots;
};

TEST_F(EnemyRosterFolder, BuildsOneSortedListPerFolder) {
    // Created out of order on purpose: the lists must not depend on the order the folder lists them.
    Write("Enemy/b_Second/Zeta.json");
    // The digit 0 sorts before letters, and that alone puts a boss at entry 0 of its list.
    Write("Enemy/b_Second/0_Boss_Omega.json");
    Write("Enemy/b_Second/alpha.json");  // lower case sorts after upper case, byte-wise
    Write("Enemy/b_Second/Beta.json");
    // The same sorting of folder names makes 0_Gold list 0, the place of the extra-gold ships.
    Write("Enemy/0_Gold/Coin.json");
    Write("Enemy/0_Gold/0_Bar.json");
    Write("Enemy/a_First/0_Boss_A.json");
    Write("Enemy/a_First/Drone.json");
    // Not templates: other extensions, hidden files and folders, a folder named like a template, files
    // directly under Enemy.
    Write("Enemy/a_First/notes.txt");
    Write("Enemy/a_First/Drone.json.bak");
    Write("Enemy/a_First/.Hidden.json");
    // Neither the folder nor the file inside it may show up: templates are taken from one level
    // below Enemy only.
    Write("Enemy/a_First/Nested.json/Inner.json");
    Write("Enemy/.cache/Ghost.json");
    Write("Enemy/Loose.json");
    Write("Other/Ignored.json");
    // An empty folder still gives a list, the empty one at the end of the expected value; it is
    // for ValidateRoster to refuse it.
    fs::create_directories(dir / "Enemy/c_Empty");

    // Paths start at the resource root and have no extension, which is the form LoadEnemyTemplate
    // takes.
    std::vector<EnemyList> expected = {
        {{"Enemy/0_Gold/0_Bar", "Enemy/0_Gold/Coin"}},
        {{"Enemy/a_First/0_Boss_A", "Enemy/a_First/Drone"}},
        {{"Enemy/b_Second/0_Boss_Omega", "Enemy/b_Second/Beta", "Enemy/b_Second/Zeta", "Enemy/b_Second/alpha"}},
        {{}},
    };
    EXPECT_EQ(EnemyRoster::BuildEnemyList(dir.string()), expected);
}

TEST_F(EnemyRosterFolder, FailsWithoutAnEnemyFolder) {
    Write("Config/Other.json");
    try {
        EnemyRoster::BuildEnemyList(dir.string());
        ADD_FAILURE() << "built a roster without an Enemy folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Enemy roster: \"" + (dir / "Enemy").string() + "\" is not a folder");
    }
}

TEST_F(EnemyRosterFolder, LoadsOnlyTemplatesThatAreEnemies) {
    Write("Enemy/1_Z/Good.json", R"({"name": "Good", "components": {"Enemy": {}, "ShipLook": {}}})");
    Write("Enemy/1_Z/Prop.json", R"({"name": "Prop", "components": {"ShipLook": {}}})");
    // The text breaks off after a colon, so parsing fails before any component can be looked for.
    Write("Enemy/1_Z/Broken.json", R"({"name": "Broken", "components": )");
    // With the scratch folder as the only root, the missing name cannot be found anywhere else.
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(dir.string());

    auto good = EnemyRoster::LoadEnemyTemplate("Enemy/1_Z/Good");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Name(), "Good");

    struct Case {
        const char* path;
        std::string message;
    };
    // Errors name the file.
    const Case cases[] = {
        {"Enemy/1_Z/Prop", (dir / "Enemy/1_Z/Prop.json").string() + R"(: the template has no "Enemy" component)"},
        {"Enemy/1_Z/Missing", R"(no template "Enemy/1_Z/Missing" in the resources)"},
        {"Enemy/1_Z/Broken", (dir / "Enemy/1_Z/Broken.json").string() + ": not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            EnemyRoster::LoadEnemyTemplate(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Only the beginning is compared, because details may follow the expected text, as
            // they can after a JSON error.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

// Extra-gold list of 5 and two zones with 9 different ordinary enemies between them: just enough for 10.
std::vector<EnemyList> SmallestPlayableRoster() {
    // One of the 10 enemies is the boss, so 9 ordinary ones are needed, and the zones hold exactly
    // a to e and f to i, 5 + 4 = 9. Taking away any one of them makes the roster too small, which
    // the rejection cases rely on. Each call returns a new copy that a test may edit.
    return {
        {{"Enemy/0_G/0", "Enemy/0_G/1", "Enemy/0_G/2", "Enemy/0_G/3", "Enemy/0_G/4"}},
        {{"Enemy/1_A/0_Boss", "Enemy/1_A/a", "Enemy/1_A/b", "Enemy/1_A/c", "Enemy/1_A/d", "Enemy/1_A/e"}},
        {{"Enemy/2_B/0_Boss", "Enemy/2_B/f", "Enemy/2_B/g", "Enemy/2_B/h", "Enemy/2_B/i"}},
    };
}

TEST(EnemyRosterTest, AcceptsARosterThatCanFillEveryZone) {
    EXPECT_NO_THROW(EnemyRoster::ValidateRoster(SmallestPlayableRoster(), 10));
    // One zone alone holds 5 ordinary ships: enough for a 5-enemy level (the fewer-enemies relic).
    auto oneZone = SmallestPlayableRoster();
    oneZone.pop_back();
    // A level of 6 needs 6 - 1 = 5 ordinary enemies, exactly a to e. The level of 1 below needs
    // none besides the boss.
    EXPECT_NO_THROW(EnemyRoster::ValidateRoster(oneZone, 6));
    EXPECT_NO_THROW(EnemyRoster::ValidateRoster(oneZone, 1));

    // The check sees every path once, list by list in order, element 0 included.
    std::vector<std::string> seen;
    EnemyRoster::ValidateRoster(SmallestPlayableRoster(), 10, [&](const std::string& path) { seen.push_back(path); });
    std::vector<std::string> all;
    for (const auto& list : SmallestPlayableRoster()) all.insert(all.end(), list.list.begin(), list.list.end());
    EXPECT_EQ(seen, all);
}

TEST(EnemyRosterTest, RejectsRostersThatCannotBePlayed) {
    using Edit = std::function<void(std::vector<EnemyList>&)>;
    // Each case edits a fresh playable roster and expects the whole message, so the wording and
    // the order of the rules are both pinned.
    struct Case {
        const char* name;
        Edit edit;
        int enemiesPerLevel;
        std::string message;
    };
    // The level size is chosen so that no other rule gets in the way. With zone 2 emptied, a level
    // of 5 needs 4 ordinary enemies and zone 1 still has 5; with zone 1 cut to its boss, a level
    // of 2 needs 1 and zone 2 still has 4.
    const Case cases[] = {
        {"empty", [](auto& r) { r.clear(); }, 10,
         "Enemy roster: no zone list (list 0 holds the extra-gold ships, the zones follow it; the roster has 0 lists)"},
        {"only extra gold", [](auto& r) { r.resize(1); }, 10,
         "Enemy roster: no zone list (list 0 holds the extra-gold ships, the zones follow it; the roster has 1 list)"},
        {"short extra-gold list", [](auto& r) { r[0].list.pop_back(); }, 10,
         "Enemy roster: list 0 (extra-gold ships) has 4 entries, needs at least 5 (entries 1 to 4 are drawn)"},
        {"empty zone", [](auto& r) { r[2].list.clear(); }, 5,
         "Enemy roster: zone list 2 is empty: it has no boss (entry 0)"},
        {"boss only", [](auto& r) { r[1].list.resize(1); }, 2,
         "Enemy roster: zone list 1 has a boss but no ordinary enemies"},
        // List 0 and the bosses hold 8 more paths; they must not count.
        {"one ordinary short", [](auto& r) { r[2].list.pop_back(); }, 10,
         "Enemy roster: the zone lists hold 8 different ordinary enemies, but a level of 10 enemies needs 9: a zone "
         "could never be filled"},
        {"a repeated ordinary counts once", [](auto& r) { r[2].list.back() = "Enemy/1_A/a"; }, 10,
         "Enemy roster: the zone lists hold 8 different ordinary enemies, but a level of 10 enemies needs 9: a zone "
         "could never be filled"},
        {"bosses are not ordinary enemies",
         [](auto& r) {
             // The removal leaves 5 + 3 = 8 ordinary enemies. The added zone brings a boss, which
             // does not count, and a path that zone 1 already has, so the total stays 8.
             r[2].list.pop_back();
             r.push_back({{"Enemy/3_C/0_Boss", "Enemy/1_A/a"}});
         },
         10,
         "Enemy roster: the zone lists hold 8 different ordinary enemies, but a level of 10 enemies needs 9: a zone "
         "could never be filled"},
        {"empty path", [](auto& r) { r[1].list[3] = ""; }, 10,
         "Enemy roster: list 1 entry 3 \"\": the path is empty"},
        {"no enemies a level", [](auto& r) {}, 0, "Enemy roster: a level needs at least 1 enemy, not 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto roster = SmallestPlayableRoster();
        c.edit(roster);
        try {
            EnemyRoster::ValidateRoster(roster, c.enemiesPerLevel);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(EnemyRosterTest, ReportsTheFirstPathTheTemplateCheckRejects) {
    int calls = 0;
    auto check = [&](const std::string& path) {
        ++calls;
        // Both g and h would fail, but only g, the earlier one, may be reported.
        if (path == "Enemy/2_B/g" || path == "Enemy/2_B/h") throw std::runtime_error("no \"Enemy\" component");
    };
    try {
        EnemyRoster::ValidateRoster(SmallestPlayableRoster(), 10, check);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Enemy roster: list 2 entry 2 \"Enemy/2_B/g\": no \"Enemy\" component");
    }
    // All 5 paths of list 0, all 6 of list 1, then the boss, f and g of list 2: after the first
    // failure the check is not called again.
    EXPECT_EQ(calls, 5 + 6 + 3);

    // A reason that names the path already is not given the path a second time.
    try {
        EnemyRoster::ValidateRoster(SmallestPlayableRoster(), 10, [](const std::string& path) {
            if (path == "Enemy/1_A/0_Boss") throw std::runtime_error(path + ": ShipLook \"size\": is missing");
        });
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Enemy roster: list 1 entry 0: Enemy/1_A/0_Boss: ShipLook \"size\": is missing");
    }
}

TEST(EnemyRosterTest, LeavesOutWhatTheCheckRejectsAndAZoneWithItsBoss) {
    auto roster = SmallestPlayableRoster();
    // Only the boss of this zone is rejected; j and k pass the check but go with it, because a
    // zone cannot do without entry 0.
    roster.push_back({{"Enemy/3_C/0_Boss", "Enemy/3_C/j", "Enemy/3_C/k"}});
    const std::set<std::string> rejected = {"Enemy/1_A/b", "Enemy/1_A/c", "Enemy/3_C/0_Boss", "Enemy/0_G/4"};
    auto check = [&](const std::string& path) {
        if (rejected.count(path)) throw std::runtime_error("broken " + path);
    };
    const std::vector<std::string> removed = EnemyRoster::RemoveRejected(roster, check);

    auto expected = SmallestPlayableRoster();
    expected[0].list.pop_back();
    // Cuts out entries 2 and 3, which are b and c. That leaves 4 extra-gold ships and 3 + 4 = 7
    // ordinary enemies, short of the 5 and 9 that a level of 10 needs, so the validation further
    // down throws.
    expected[1].list.erase(expected[1].list.begin() + 2, expected[1].list.begin() + 4);
    EXPECT_EQ(roster, expected);
    // One message for each rejected path; j and k, lost with their boss, get none of their own.
    ASSERT_EQ(removed.size(), 4u);
    EXPECT_EQ(removed[0], "list 0 entry 4 \"Enemy/0_G/4\": broken Enemy/0_G/4; the ship is left out of the game");
    EXPECT_EQ(removed[1], "list 1 entry 2 \"Enemy/1_A/b\": broken Enemy/1_A/b; the ship is left out of the game");
    // Entry numbers are those of the roster as it was passed in: c is still entry 3 although b
    // before it is dropped too.
    EXPECT_EQ(removed[2], "list 1 entry 3 \"Enemy/1_A/c\": broken Enemy/1_A/c; the ship is left out of the game");
    EXPECT_EQ(removed[3], "list 3 entry 0 \"Enemy/3_C/0_Boss\": broken Enemy/3_C/0_Boss; its zone is left out of the game");
    // What is left may not be playable any more; saying so is the validation's part.
    EXPECT_THROW(EnemyRoster::ValidateRoster(roster, 10), std::runtime_error);

    auto untouched = SmallestPlayableRoster();
    EXPECT_TRUE(EnemyRoster::RemoveRejected(untouched, [](const std::string&) {}).empty());
    EXPECT_EQ(untouched, SmallestPlayableRoster());
}

// ----- The shipped roster -----

bool IsGold(const ShipLook::Rgb& c) { return c.r >= 0xC0 && c.g >= 0x80 && c.b <= 0x60 && c.r > c.g && c.g > c.b; }

// Makes the shipped resource folder, whose path comes from the build, the only root while a test
// runs, and puts the earlier roots back afterwards.
class ShippedRoster : public ::testing::Test {
protected:
    void SetUp() override {
        _savedRoots = engine::Resources::Roots();
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    }
    void TearDown() override {
        engine::Resources::ClearRoots();
        for (const auto& root : _savedRoots) engine::Resources::AddRoot(root);
    }

private:
    std::vector<std::string> _savedRoots;
};

TEST_F(ShippedRoster, IsPlayableAndEveryShipLooksDifferent) {
    const auto roster = EnemyRoster::BuildEnemyList(STARWAKE_RESOURCES_DIR);
    std::map<std::string, ShipLook> looks;
    // The check doubles as the loader: it sees every path, so looks ends up with an entry for
    // each, and a template that cannot be loaded fails with its list and entry in the message.
    EnemyRoster::ValidateRoster(roster, 10, [&](const std::string& path) {
        looks.emplace(path, ShipLook::FromTemplate(*EnemyRoster::LoadEnemyTemplate(path)));
    });

    ASSERT_GE(roster.size(), 7u) << "extra-gold list and at least 6 zones";
    ASSERT_GE(roster[0].list.size(), 5u);
    for (const auto& path : roster[0].list) {
        SCOPED_TRACE(path);
        // Shimmer and a gold hull belong to the ships of list 0 alone; the zone loop below demands
        // that bosses and ordinary enemies have neither.
        EXPECT_TRUE(looks.at(path).shimmer);
        EXPECT_TRUE(IsGold(looks.at(path).primary));
    }

    // Starts at 1 because list 0 has no boss and follows other rules.
    for (size_t i = 1; i < roster.size(); ++i) {
        const auto& list = roster[i].list;
        SCOPED_TRACE(list[0]);
        ASSERT_GE(list.size(), 9u) << "a boss and at least 8 ordinary enemies";
        // A search backwards from position 0 can only match there, so a result of 0 means that the
        // name starts with the prefix.
        EXPECT_EQ(fs::path(list[0]).filename().string().rfind("0_Boss_", 0), 0u);
        const ShipLook& boss = looks.at(list[0]);
        for (size_t j = 1; j < list.size(); ++j) {
            SCOPED_TRACE(list[j]);
            const ShipLook& ordinary = looks.at(list[j]);
            EXPECT_EQ(fs::path(list[j]).filename().string().find("Boss"), std::string::npos);
            // An ordinary ship of size 2, for example, needs a boss of at least 3. The rule holds
            // against each ordinary ship, so the largest one decides.
            EXPECT_GE(boss.size, 1.5f * ordinary.size);
            EXPECT_GT(boss.PartCount(), ordinary.PartCount());
            EXPECT_FALSE(ordinary.shimmer);
            EXPECT_FALSE(IsGold(ordinary.primary));
        }
        EXPECT_FALSE(boss.shimmer);
        EXPECT_FALSE(IsGold(boss.primary));
        EXPECT_EQ(boss.cockpit, ShipLook::Cockpit::Eye);
    }

    // Within a list every hull differs; across the roster every look and every seed does.
    std::set<uint32_t> seeds;
    for (const auto& list : roster) {
        // Made anew for each list, so two zones may share a hull, while the set of seeds outside
        // the loop spans the whole roster.
        std::set<ShipLook::Hull> hulls;
        for (const auto& path : list.list) {
            // The second member of the result is false when the value was in the set already.
            EXPECT_TRUE(hulls.insert(looks.at(path).hull).second) << path << " repeats a hull of its list";
            EXPECT_TRUE(seeds.insert(looks.at(path).seed).second) << path << " repeats a seed";
            EXPECT_EQ(path.rfind("Enemy/", 0), 0u) << path;
        }
    }
    // The inner loop starts one past the outer one, so each pair is compared once and no look with
    // itself.
    for (auto a = looks.begin(); a != looks.end(); ++a)
        for (auto b = std::next(a); b != looks.end(); ++b) EXPECT_FALSE(a->second == b->second) << a->first << " and " << b->first;
    // emplace keeps the first entry for a key, so a path listed twice would leave the map smaller
    // than the sum of the list sizes.
    EXPECT_EQ(looks.size(), [&] {
        size_t n = 0;
        for (const auto& list : roster) n += list.list.size();
        return n;
    }());
}

TEST_F(ShippedRoster, GeneratedListMatchesTheTemplateFolders) {
    // The build writes Config/EnemyList from the folders before any test runs; it must not be stale.
    auto file = fs::path(STARWAKE_GENERATED_DIR) / "Config/EnemyList.json";
    // Binary mode hands over the bytes as they are, which the exact comparison below needs.
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto roster = EnemyRoster::BuildEnemyList(STARWAKE_RESOURCES_DIR);
    // Compares the whole text, so the step that writes the file has to use the same JSON layout
    // and end it with one line break.
    EXPECT_EQ(text, game::JsonHelper::ToJson(roster, true) + "\n");
    EXPECT_EQ(game::JsonHelper::FromJson<EnemyList>(text), roster);
    // The list belongs in the generated folder only; a copy among the shipped resources fails the
    // test.
    EXPECT_FALSE(fs::exists(fs::path(STARWAKE_RESOURCES_DIR) / "Config/EnemyList.json"));
}

}  // namespace
