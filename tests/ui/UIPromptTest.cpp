// The question and notice prompt: which buttons show, which action each answer runs, the shadow.
#include "ui/UIPrompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetImage.h"
#include "engine/WidgetText.h"
#include "ui/Window.h"

using namespace game;

namespace {

// Runs the prompt on its real layout without a running game. SetUp loads the widget tree and
// builds the prompt over it, Press and Shown find widgets by name in that tree, and the answers'
// actions append to ran, so its contents tell which action ran and how often.
class UIPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::AddRoot(STARWAKE_RESOURCES_DIR);
        std::string source;
        root = Window::LoadLayout(UIPrompt::LayoutPath, source);
        prompt = std::make_unique<UIPrompt>(*root, source);
    }
    bool Press(const char* name) { return dynamic_cast<engine::WidgetButton&>(*root->FindByName(name)).Click(); }
    bool Shown(const char* name) { return root->FindByName(name)->VisibleInHierarchy(); }

    // Declared before prompt, so it is destroyed after it: the prompt is built over this tree.
    std::unique_ptr<engine::Widget> root;
    std::unique_ptr<UIPrompt> prompt;
    std::vector<std::string> ran;
};

TEST_F(UIPromptTest, AQuestionRunsTheActionOfTheAnswerOnly) {
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_EQ(UIPrompt::Instance, prompt.get());
    for (const char* answer : {"yesButton", "noButton"}) {
        SCOPED_TRACE(answer);
        ran.clear();
        prompt->Show("Warning", "OfflineDescription", "OfflineQuestion", [&] { ran.push_back("yes"); }, [&] { ran.push_back("no"); }, false);
        EXPECT_TRUE(prompt->IsShown());
        EXPECT_TRUE(Shown("panelYesNo"));
        EXPECT_FALSE(Shown("panelOk"));
        EXPECT_TRUE(Shown("questionText"));
        EXPECT_EQ(prompt->backgroundShadow->color.a, 0.0f) << "no shadow asked for";
        ASSERT_TRUE(Press(answer));
        EXPECT_FALSE(prompt->IsShown());
        // std::string makes this a comparison of characters, not of pointers. One element proves
        // that the other action did not run and that this one ran once.
        EXPECT_EQ(ran, std::vector<std::string>{answer == std::string("yesButton") ? "yes" : "no"});
    }
}

TEST_F(UIPromptTest, ANoticeWithoutAnActionJustClosesOnOk) {
    prompt->ShowInfo("Warning", "OfflineStartDescription", nullptr, true);
    EXPECT_TRUE(Shown("panelOk"));
    EXPECT_FALSE(Shown("panelYesNo"));
    EXPECT_FALSE(Shown("questionText"));
    EXPECT_FLOAT_EQ(prompt->backgroundShadow->color.a, UIPrompt::shadowColor.a);
    ASSERT_TRUE(Press("okButton"));
    EXPECT_FALSE(prompt->IsShown());

    // A question's no action does not survive into the notice that replaces it.
    prompt->Show("Warning", "OfflineDescription", "OfflineQuestion", nullptr, [&] { ran.push_back("no"); }, false);
    // Replaces the open question without answering it. No() is then called directly, because a
    // notice does not show that button.
    prompt->ShowInfo("Warning", "OfflineStartDescription", [&] { ran.push_back("ok"); }, false);
    prompt->No();
    // front() is evaluated only when the check fails, so it never reads an empty vector.
    EXPECT_TRUE(ran.empty()) << ran.front();
}

TEST_F(UIPromptTest, AnActionMayShowThePromptAgain) {
    prompt->Show("Warning", "OfflineDescription", "OfflineQuestion",
                 [&] { prompt->ShowInfo("Warning", "OfflineStartDescription", [&] { ran.push_back("ok"); }, false); }, nullptr, false);
    // The yes action opens a notice while the answer is still being handled. A prompt that hid
    // itself after running the action would close that notice too.
    ASSERT_TRUE(Press("yesButton"));
    EXPECT_TRUE(prompt->IsShown()) << "the notice the answer opened stays";
    ASSERT_TRUE(Press("okButton"));
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
    EXPECT_FALSE(prompt->IsShown());
}

}  // namespace
