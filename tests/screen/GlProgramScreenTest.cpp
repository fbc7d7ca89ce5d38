// A shader program built on demand, in a real GL context on the test's X server: it is checked and its
// uniforms found when built, holds nothing linked once let go, and links again on its first use with
// the uniforms where they were, so a frame drawn with it looks as one drawn with a program kept linked.
#include <GL/glcorearb.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "CoreGlWindow.h"
#include "app/GlProgram.h"

namespace {

constexpr int Size = 16;

const char* Vertex = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";
const char* Fragment = R"(#version 330 core
uniform float uUnused;
uniform vec3 uTint;
uniform float uGain;
out vec4 fragColor;
void main() { fragColor = vec4(uTint * uGain, 1.0); }
)";

class GlProgramScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string glError;
        ASSERT_TRUE(screen_tests::OpenCoreGlWindow("program", Size, Size, 0, window, context, glError)) << glError;
        glGenVertexArrays(1, &vao);
    }
    void TearDown() override {
        if (context) {
            glDeleteVertexArrays(1, &vao);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // Draws the whole window with the program and reads the middle pixel.
    std::array<unsigned char, 4> DrawWith(const app::GlProgram& program, GLint tint, GLint gain) {
        glViewport(0, 0, Size, Size);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        program.Use();
        glUniform3f(tint, 1.0f, 0.5f, 0.25f);
        glUniform1f(gain, 0.8f);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::array<unsigned char, 4> pixel{};
        glReadPixels(Size / 2, Size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint vao = 0;
};

TEST_F(GlProgramScreenTest, AProgramLetGoLinksAgainOnItsFirstUseAndDrawsTheSame) {
    std::string error;
    app::GlProgram kept, onDemand;
    ASSERT_TRUE(kept.Build("kept", Vertex, Fragment, error)) << error;
    ASSERT_TRUE(onDemand.Build("on demand", Vertex, Fragment, error, true)) << error;
    const GLint tint = onDemand.Uniform("uTint"), gain = onDemand.Uniform("uGain");
    EXPECT_EQ(onDemand.Uniform("uUnused"), -1);  // optimised away, as GL reports it
    ASSERT_NE(tint, -1);
    ASSERT_NE(gain, -1);
    onDemand.LetGo();
    EXPECT_FALSE(onDemand.Linked());
    // A program built to stay is never let go.
    kept.LetGo();
    EXPECT_TRUE(kept.Linked());

    const auto want = DrawWith(kept, kept.Uniform("uTint"), kept.Uniform("uGain"));
    const auto got = DrawWith(onDemand, tint, gain);
    EXPECT_TRUE(onDemand.Linked());
    EXPECT_EQ(onDemand.Uniform("uTint"), tint);
    EXPECT_EQ(onDemand.Uniform("uGain"), gain);
    EXPECT_EQ(got, want);
    EXPECT_NEAR(got[0], 204, 2);  // 1.0 * 0.8
    EXPECT_NEAR(got[1], 102, 2);
    EXPECT_NEAR(got[2], 51, 2);
}

TEST_F(GlProgramScreenTest, ABrokenProgramIsRefusedWhenBuiltEvenOnDemand) {
    std::string error;
    app::GlProgram program;
    const char* broken = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(undefinedThing); }\n";
    EXPECT_FALSE(program.Build("broken", Vertex, broken, error, true));
    EXPECT_NE(error.find("the broken fragment shader does not compile"), std::string::npos) << error;
    EXPECT_FALSE(program.Linked());
    // Nothing is kept to link later: its use draws with no program rather than trying again.
    program.LetGo();
    program.Use();
    EXPECT_FALSE(program.Linked());
}

}  // namespace
