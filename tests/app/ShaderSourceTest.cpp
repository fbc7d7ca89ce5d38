// The 3D view's shader sources as content files: every one the view builds is there and shaped like a
// shader, variants get their defines right after the #version line with the file's own line numbers
// kept, and a missing or malformed file names itself. (No GL needed; the window tests build them.)
#include "app/GlShaderSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/Resources.h"
#include "support/ConsoleProcess.h"

namespace {

using app::GlShaderSource;

class ShaderSourceTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine::Resources::ClearRoots();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    // A resource folder of the test's own with these shader files in Shaders/.
    void UseFolder(const std::vector<std::pair<std::string, std::string>>& files) {
        folder = testing_support::MakeTempDir("starwake-shaders");
        std::filesystem::create_directories(folder + "/Shaders");
        for (const auto& [name, text] : files) std::ofstream(folder + "/Shaders/" + name) << text;
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(folder);
    }
    std::string folder;
};

TEST_F(ShaderSourceTest, EveryShaderOfTheViewIsInTheResources) {
    engine::Resources::ClearRoots();
    engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
    for (std::string_view file : GlShaderSource::Files) {
        std::string source;
        ASSERT_NO_THROW(source = GlShaderSource::Load(file)) << file;
        EXPECT_EQ(source.rfind("#version 330 core\n", 0), 0u) << file;
    }
}

TEST_F(ShaderSourceTest, DefinesGoRightAfterTheVersionAndTheLinesKeepTheirNumbers) {
    UseFolder({{"Plain.frag", "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(BLEND); }\n"},
               {"Commented.frag", "// a note first\n\n#version 330 core\nvoid main() {}\n"},
               {"NoNewline.frag", "void main() {}\n#version 330 core"}});
    EXPECT_EQ(GlShaderSource::Load("Shaders/Plain.frag"), "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(BLEND); }\n");
    EXPECT_EQ(GlShaderSource::Load("Shaders/Plain.frag", {{"BLEND", 1}, {"WARP", 0}}),
              "#version 330 core\n#define BLEND 1\n#define WARP 0\n#line 2\nout vec4 c;\nvoid main() { c = vec4(BLEND); }\n");
    // Comments may come before the version; the next line after it is still the file's line 4.
    EXPECT_EQ(GlShaderSource::Load("Shaders/Commented.frag", {{"SHIMMER", 0}}),
              "// a note first\n\n#version 330 core\n#define SHIMMER 0\n#line 4\nvoid main() {}\n");
    EXPECT_EQ(GlShaderSource::Load("Shaders/NoNewline.frag", {{"X", 2}}), "void main() {}\n#version 330 core\n#define X 2\n#line 3\n");
}

TEST_F(ShaderSourceTest, MissingOrMalformedFilesNameThemselves) {
    UseFolder({{"NoVersion.vert", "void main() {}\n"},
               {"VersionInAComment.vert", "// #version 330 core\nvoid main() {}\n"},
               {"NoMain.vert", "#version 330 core\nout vec2 v;\n"}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Shaders/Gone.vert", "the shader file Shaders/Gone.vert is missing (looked in " + folder + ")"},
        {"Shaders/NoVersion.vert", "the shader file Shaders/NoVersion.vert has no #version line"},
        {"Shaders/VersionInAComment.vert", "the shader file Shaders/VersionInAComment.vert has no #version line"},
        {"Shaders/NoMain.vert", "the shader file Shaders/NoMain.vert has no main"},
    };
    for (const auto& [file, message] : cases) {
        try {
            GlShaderSource::Load(file);
            ADD_FAILURE() << file << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
