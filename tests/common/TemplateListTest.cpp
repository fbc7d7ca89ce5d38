/*
 * Checks that TemplateList::Load answers a name from its cache after the first look-up, whatever
 * that look-up gave. The fixture writes a scratch folder with one text file and one JSON template
 * and makes it the only resource root. Roots and cache are static, so both are cleared before and
 * after each test. Comparing ResourceLookups before and after a step tells a cached answer from a
 * real look-up.
 */
#include "common/TemplateList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/NodeTemplate.h"
#include "engine/Resources.h"

using game::Sprite;
using game::TemplateList;
using game::TextAsset;

namespace {

class TemplateListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test programs that run side by side out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("templatelist-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Config");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test loads it.
        std::ofstream(dir / "Config" / "Text.txt") << "hello";
        std::ofstream(dir / "Ship.json") << R"({"name":"Ship"})";
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(dir.string());
        TemplateList::ClearDictionaries();
    }
    void TearDown() override {
        TemplateList::ClearDictionaries();
        engine::Resources::ClearRoots();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

}  // namespace

TEST_F(TemplateListTest, LoadsOnceAndCachesMissesToo) {
    const size_t before = TemplateList::ResourceLookups();
    auto text = TemplateList::Load<TextAsset>("Config/Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "hello");
    EXPECT_EQ(TemplateList::Load<TextAsset>("Config/Text"), text);  // the same object, from the cache

    EXPECT_EQ(TemplateList::Load<TextAsset>("Config/Missing"), nullptr);
    EXPECT_EQ(TemplateList::Load<TextAsset>("Config/Missing"), nullptr);
    EXPECT_EQ(TemplateList::ResourceLookups() - before, 2u);  // one look-up each, the miss included

    // A miss stays a miss even if the file appears later: assets load once per game.
    std::ofstream(dir / "Config" / "Missing.txt") << "late";
    EXPECT_EQ(TemplateList::Load<TextAsset>("Config/Missing"), nullptr);
}

TEST_F(TemplateListTest, EmptyNameAndPreRegisteredSprites) {
    const size_t before = TemplateList::ResourceLookups();
    EXPECT_EQ(TemplateList::Load<TextAsset>(""), nullptr);
    auto sprite = std::make_shared<Sprite>(Sprite{"Star"});
    TemplateList::LoadSprite("UI/Star", sprite);
    TemplateList::LoadSprite("UI/Star", std::make_shared<Sprite>(Sprite{"Other"}));  // first registration wins
    // No file backs UI/Star in the scratch folder, so this pointer can only come from the
    // registration.
    EXPECT_EQ(TemplateList::Load<Sprite>("UI/Star"), sprite);
    EXPECT_EQ(TemplateList::ResourceLookups(), before);
}

TEST_F(TemplateListTest, TemplatesAndKindMismatch) {
    auto t = TemplateList::Load<engine::NodeTemplate>("Ship");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), "Ship");
    // Ship is already cached as a NodeTemplate; asking for it as another kind throws instead of
    // giving null.
    EXPECT_THROW(TemplateList::Load<TextAsset>("Ship"), std::logic_error);
}
