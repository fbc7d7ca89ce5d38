#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/GlTextAtlas.h"

namespace {

using app::GlTextAtlas;

const std::vector<std::string> Fonts = {"/usr/share/fonts/truetype/play/Play-Bold.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

// A file long enough to have a font's header, holding text instead.
std::string NotAFont() {
    const std::string path = testing::TempDir() + "/TextAtlasTest-not-a-font.ttf";
    std::ofstream(path) << "This is a text file that only has a font's name, and no tables at all.\n";
    return path;
}

// Baking and laying out need no GL context; only Texture() does.
TEST(TextAtlasTest, GlyphsAreBakedByTheFirstLayoutNotByInit) {
    GlTextAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Init(Fonts, error)) << error;
    EXPECT_FALSE(atlas.GlyphsBaked());
    std::vector<GlTextAtlas::GlyphQuad> quads;
    const float width = atlas.Layout("Level 2", quads);
    EXPECT_TRUE(atlas.GlyphsBaked());
    EXPECT_GT(width, 1.0f);
    // The space has no picture; every other character one quad, left to right, inside the atlas.
    ASSERT_EQ(quads.size(), 6u);
    for (size_t i = 0; i < quads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(quads[i].min.x, quads[i].max.x);
        EXPECT_LT(quads[i].min.y, quads[i].max.y);
        if (i > 0) {
            EXPECT_GT(quads[i].min.x, quads[i - 1].min.x);
        }
        for (float uv : {quads[i].uvMin.x, quads[i].uvMin.y, quads[i].uvMax.x, quads[i].uvMax.y}) {
            EXPECT_GE(uv, 0.0f);
            EXPECT_LE(uv, 1.0f);
        }
    }
    EXPECT_LE(quads.back().max.x, width + 0.1f);
}

TEST(TextAtlasTest, EveryShippedScriptLaysOutAndUnknownCharactersAreSkipped) {
    GlTextAtlas atlas;
    std::string error;
    ASSERT_TRUE(atlas.Init(Fonts, error)) << error;
    struct Case {
        std::string text;
        size_t quads;
    };
    const std::vector<Case> cases = {
        {"Niveau", 6},
        {"\xC3\x89t\xC3\xA9", 3},                  // Latin-1 accents
        {"\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2", 4},   // Cyrillic
        {"a\xE4\xB8\x80" "b", 2},                  // a CJK character the atlas lacks
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<GlTextAtlas::GlyphQuad> quads;
        atlas.Layout(c.text, quads);
        EXPECT_EQ(quads.size(), c.quads);
    }
}

TEST(TextAtlasTest, InitWithoutAUsableFontNamesTheFilesAndLaysOutNothing) {
    GlTextAtlas atlas;
    std::string error;
    // A missing file and a file that is no font are both passed over, and both named.
    const std::string text = NotAFont();
    EXPECT_FALSE(atlas.Init({"/nonexistent/a.ttf", text}, error));
    EXPECT_NE(error.find("/nonexistent/a.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find(text), std::string::npos) << error;
    std::vector<GlTextAtlas::GlyphQuad> quads;
    EXPECT_EQ(atlas.Layout("Level", quads), 0.0f);
    EXPECT_TRUE(quads.empty());
    EXPECT_FALSE(atlas.GlyphsBaked());
}

TEST(TextAtlasTest, AFileThatIsNoFontGivesWayToTheNextOne) {
    GlTextAtlas atlas;
    std::string error;
    std::vector<std::string> files = {NotAFont()};
    files.insert(files.end(), Fonts.begin(), Fonts.end());
    ASSERT_TRUE(atlas.Init(files, error)) << error;
    std::vector<GlTextAtlas::GlyphQuad> quads;
    EXPECT_GT(atlas.Layout("Level", quads), 0.0f);
    EXPECT_EQ(quads.size(), 5u);
}

}  // namespace
