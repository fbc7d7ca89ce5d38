/*
 * Drives the floating-number layer as the game would, through its Show calls, and checks the texts
 * that come out. Two separate time sources feed it: a clock the tests set by hand, which decides
 * whether a damage number is dropped, and the frame loop, which moves and fades the texts and
 * paces the diamonds. A text runs from a Show call into the active list, rises, fades and returns
 * to a pool, so most tests follow that loop and count steps. The frame loop, the random state and
 * the number style are shared by the whole process, which is why the fixture sets them again
 * before each test.
 */
#include "ui/UIInfoController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "engine/Task.h"

// Counts heap allocations while a test asks for it, to prove the warm text layer allocates nothing.
#include "support/CountingAllocator.h"

using testing_support::allocations;
using testing_support::countAllocations;

using namespace game;
using engine::DateTime;
using engine::TimeSpan;
using Kind = UIDamageText::Kind;

namespace {

// Stands still unless a test moves it, so running frames never brings a damage number closer to
// being allowed.
DateTime testNow;
DateTime TestClock() { return testNow; }

// The controller's template text gets this size. Damage keeps it, a critical hit adds 30 to reach
// 102, and a reused text must come back to it.
constexpr int TemplateSize = 72;

engine::Color C(const Color& c) { return {c.r, c.g, c.b, c.a}; }

class UIInfoControllerTest : public ::testing::Test {
protected:
    // The clock, camera and template size are in place before Start runs. The fixed seed makes the
    // random x positions the same on each run, and testNow is reset because it is a global that
    // would otherwise carry over from the previous test.
    void SetUp() override {
        engine::FrameLoop::Instance().RunFrame(0);
        engine::Random::InitState(11);
        NumberFormatter::style = NumberFormatter::Style::Simplified;
        testNow = DateTime::FromParts(2026, 4, 2, 10, 0, 0, 0, engine::DateTimeKind::Local);
        engine::Node* root = engine::Node::Create("Info");
        rig = engine::Node::Create("Camera Rig");
        info = root->AddComponent<UIInfoController>();
        info->clock = &TestClock;
        info->camera = rig;
        info->uiDamageText.text.fontSize = TemplateSize;
        info->Start();
    }
    // One animation step per frame: frames of exactly the step.
    static void Steps(int count) {
        for (int i = 0; i < count; ++i) engine::FrameLoop::Instance().RunFrame(UIInfoController::AnimationStep);
    }
    // Moves the clock only. Texts neither rise nor fade until Steps runs frames.
    static void Advance(int ms) { testNow = testNow + TimeSpan::FromMilliseconds(ms); }

    // A wrong count is reported without stopping the test, since a fatal assertion cannot be used
    // in a function that returns a value. An empty list gives null, so callers assert on the
    // result before using it.
    UIDamageText* Only() const {
        EXPECT_EQ(info->ActiveTexts().size(), 1u);
        return info->ActiveTexts().empty() ? nullptr : info->ActiveTexts().back();
    }

    engine::Node* rig = nullptr;
    UIInfoController* info = nullptr;
};

struct ShowCase {
    const char* name;
    std::function<void(UIInfoController&)> show;
    std::string text;
    int fontSize;
    Color color;
    // Units risen per animation step, not per second.
    int speed;
    int fadeStartY;
    // The height is fixed and compared exactly, while x is random and spread is only the largest
    // distance from the centre.
    float startY;
    float spread;
    Kind kind;
};

// Gold text grows with its scale from a base of 46 and the fraction is cut: scale 2 gives 92, and
// the extra-gold scale (0.1 + 1) * 1.3 = 1.43 gives 65.78, so 65. In the simplified style
// thousands end in A and millions in B, and plain damage of 42.7 reads 42.
const ShowCase ShowCases[] = {
    {"damage", [](UIInfoController& c) { c.ShowDamage(42.7, false); }, "42", TemplateSize, Const::damageColor, 10, 100, 0, 10,
     Kind::Damage},
    {"critical damage", [](UIInfoController& c) { c.ShowDamage(12345, true); }, "12.34A", TemplateSize + 30, Const::damageColor, 10,
     100, 0, 10, Kind::CriticalDamage},
    {"gold", [](UIInfoController& c) { c.ShowGold(1000, 1); }, "$ 1.00A", 46, Const::colorGold, 5, -110, -210, 10, Kind::Gold},
    // The game controller's scale for an extra-gold enemy with the default multiplier of 1.
    {"extra gold", [](UIInfoController& c) { c.ShowGold(7, (1.0f / 10.0f + 1.0f) * 1.3f); }, "$ 7", 65, Const::colorGold, 5, -110,
     -210, 10, Kind::Gold},
    {"bonus gold", [](UIInfoController& c) { c.ShowGold(123456789, 2); }, "$ 123.46B", 92, Const::colorGold, 5, -110, -210, 10,
     Kind::Gold},
    {"pre-relic gold", [](UIInfoController& c) { c.ShowPreRelicGold(3); }, "* 3", 100, Const::colorPreRelicGold, 5, -170, -270, 30,
     Kind::PreRelicGold},
    {"relics", [](UIInfoController& c) { c.ShowRelics(1375); }, "& 1.37A", 100, Const::colorRelic, 5, -170, -270, 30, Kind::Relics},
    {"diamonds", [](UIInfoController& c) { c.ShowDiamond(25); }, "\u00BA 25", 100, Const::colorDiamond, 5, -270, -370, 100,
     Kind::Diamond},
};

}  // namespace

TEST_F(UIInfoControllerTest, EveryKindOfNumberGetsItsTextSizeColourMotionAndPlace) {
    for (const ShowCase& c : ShowCases) {
        SCOPED_TRACE(c.name);
        c.show(*info);
        UIDamageText* t = Only();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text.value, c.text);
        EXPECT_EQ(t->text.fontSize, c.fontSize);
        EXPECT_EQ(t->text.color, C(c.color));
        EXPECT_TRUE(t->text.enabled);
        EXPECT_EQ(t->speed, c.speed);
        EXPECT_EQ(t->fadeStartY, c.fadeStartY);
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->anchoredPosition.y, c.startY);
        EXPECT_LE(std::abs(t->anchoredPosition.x), c.spread);
        // Let it play out before the next case, so each case sees a single text.
        Steps(60);
        ASSERT_TRUE(info->ActiveTexts().empty());
        // The second damage case would be dropped as too close to the first if the clock stayed
        // where it was.
        Advance(1000);
    }
}

TEST_F(UIInfoControllerTest, HorizontalSpreadCoversItsRangeAndNoMore) {
    const std::pair<std::function<void()>, float> kinds[] = {
        {[this] { info->ShowGold(1, 1); }, 10.0f},
        {[this] { info->ShowPreRelicGold(1); }, 30.0f},
    };
    for (const auto& [show, spread] : kinds) {
        // Both start far outside any possible position, so the first text read replaces them.
        float lowest = 1e9f, highest = -1e9f;
        // No step runs between the calls, so all 200 texts are still active when their positions
        // are read.
        for (int i = 0; i < 200; ++i) show();
        for (const UIDamageText* t : info->ActiveTexts()) {
            lowest = std::min(lowest, t->anchoredPosition.x);
            highest = std::max(highest, t->anchoredPosition.x);
        }
        EXPECT_GE(lowest, -spread);
        EXPECT_LE(highest, spread);
        // 200 uniform draws leave no large gap at either end.
        EXPECT_LT(lowest, -spread * 0.8f);
        EXPECT_GT(highest, spread * 0.8f);
        Steps(60);
    }
}

// The gap is measured from the last number shown and must be strictly more than 50 ms.
TEST_F(UIInfoControllerTest, DamageNumbersCloserThanFiftyMillisecondsAreDropped) {
    struct Case {
        const char* name;
        std::vector<int> hitTimesMs;
        size_t shown;
    };
    const Case cases[] = {
        {"30 ms apart", {0, 30}, 1},
        {"exactly 50 ms apart", {0, 50}, 1},
        {"51 ms apart", {0, 51}, 2},
        // A dropped hit does not restart the wait: 60 ms after the shown one counts.
        {"dropped hit in between", {0, 30, 60}, 2},
        {"steady 51 ms", {0, 51, 102, 153}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the last hit of the previous case out of reach, so the first hit of this one always
        // counts.
        Advance(1000);
        const DateTime start = testNow;
        for (int ms : c.hitTimesMs) {
            // Each time is set from the start of the case rather than added to the last one, so
            // the listed values are offsets, not gaps.
            testNow = start + TimeSpan::FromMilliseconds(ms);
            info->ShowDamage(5, false);
        }
        EXPECT_EQ(info->ActiveTexts().size(), c.shown);
        Steps(60);
        ASSERT_TRUE(info->ActiveTexts().empty());
    }
    // Gold and the other rewards are never held back.
    info->ShowGold(1, 1);
    info->ShowGold(2, 1);
    info->ShowRelics(3);
    EXPECT_EQ(info->ActiveTexts().size(), 3u);
}

// Fading begins on the first step that ends above the fade height. Damage rises 10 a step: after
// 10 steps it is at 100, which is not yet above, and step 11 takes it to 110 and costs the first
// 0.07 of alpha. After 14 such steps 0.02 is left, and the 15th takes it below zero and removes
// the text, 25 steps in all.
TEST_F(UIInfoControllerTest, TextsRiseThenFadeOutFifteenStepsAfterPassingTheirFadeHeight) {
    struct Case {
        const char* name;
        std::function<void(UIInfoController&)> show;
        int stepsAlive;  // steps until above the fade height, plus 15 to fade out
    };
    const Case cases[] = {
        {"damage", [](UIInfoController& c) { c.ShowDamage(1, false); }, 10 + 15},  // 0 -> 110 after 11 steps
        {"gold", [](UIInfoController& c) { c.ShowGold(1, 1); }, 20 + 15},          // -210 -> -105 after 21
        {"relics", [](UIInfoController& c) { c.ShowRelics(1); }, 20 + 15},
        {"diamonds", [](UIInfoController& c) { c.ShowDiamond(1); }, 20 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Advance(1000);
        c.show(*info);
        UIDamageText* t = Only();
        ASSERT_NE(t, nullptr);
        const float startY = t->anchoredPosition.y;
        const int risePerStep = t->speed;
        // The steps that bring the text exactly to its fade height: 10 for damage, 20 for the
        // others.
        const int fadeSteps = c.stepsAlive - 15;
        Steps(fadeSteps);
        EXPECT_FLOAT_EQ(t->anchoredPosition.y, startY + static_cast<float>(risePerStep * fadeSteps));
        EXPECT_FLOAT_EQ(t->text.color.a, 1.0f) << "no fading at or below the fade height";
        Steps(1);
        EXPECT_NEAR(t->text.color.a, 0.93f, 1e-5f);
        // With the step above this makes 14 fading steps, leaving alpha at 1 - 14 * 0.07 = 0.02.
        Steps(13);
        ASSERT_EQ(info->ActiveTexts().size(), 1u) << "still there one step before the end";
        EXPECT_GT(t->text.color.a, 0.0f);
        // Read just before the last step, so the difference is this one text.
        const size_t pooled = info->PooledCount();
        Steps(1);
        EXPECT_TRUE(info->ActiveTexts().empty());
        EXPECT_EQ(info->PooledCount(), pooled + 1) << "a faded text goes back to the pool";
        Steps(30);  // the diamond task's pause runs out
    }
}

// The texts end out of the order they were shown in, so removal happens in the middle of the list.
// At step 25 the first damage number goes from between its neighbours, and at step 30 the second
// does.
TEST_F(UIInfoControllerTest, RemovingAFadedTextKeepsTheOthersInOrder) {
    info->ShowGold(1, 1);          // fades out after 35 steps
    info->ShowDamage(2, false);    // after 25
    Steps(5);
    // Without this the second damage number would fall within 50 ms of the first and be dropped.
    Advance(100);
    info->ShowDamage(3, false);    // after 5 + 25
    info->ShowPreRelicGold(4);     // after 5 + 35
    Steps(20);
    ASSERT_EQ(info->ActiveTexts().size(), 3u);
    EXPECT_EQ(info->ActiveTexts()[0]->text.value, "$ 1");
    EXPECT_EQ(info->ActiveTexts()[1]->text.value, "3");
    EXPECT_EQ(info->ActiveTexts()[2]->text.value, "* 4");
    Steps(5);
    ASSERT_EQ(info->ActiveTexts().size(), 2u);
    EXPECT_EQ(info->ActiveTexts()[0]->text.value, "$ 1");
    EXPECT_EQ(info->ActiveTexts()[1]->text.value, "* 4");
}

TEST_F(UIInfoControllerTest, AReusedTextStartsFresh) {
    info->ShowDiamond(9);
    UIDamageText* first = Only();
    ASSERT_NE(first, nullptr);
    first->text.color.a = 0.01f;  // nearly gone: out at the first step above its fade height
    // Twenty steps of 5 lift the diamond from -370 to -270, its fade height. Step 21 passes it and
    // takes 0.07 from an alpha of 0.01, which ends the text at once.
    Steps(21);
    ASSERT_TRUE(info->ActiveTexts().empty());
    ASSERT_EQ(info->CreatedCount(), 1u);

    // The diamond had its own size, colour, speed, fade height and kind, so any value GetText
    // failed to reset would show up in the checks below.
    UIDamageText* reused = info->GetText({0, 0}, 0);
    EXPECT_EQ(reused, first) << "taken from the pool, not made anew";
    EXPECT_EQ(info->CreatedCount(), 1u);
    EXPECT_EQ(reused->text.fontSize, TemplateSize);
    EXPECT_EQ(reused->text.color, C(Const::damageColor));
    EXPECT_EQ(reused->speed, 10);
    EXPECT_EQ(reused->fadeStartY, 100);
    EXPECT_EQ(reused->kind, Kind::Damage);
    EXPECT_EQ(reused->anchoredPosition, glm::vec2(0, 0));
    EXPECT_TRUE(reused->text.enabled);
    EXPECT_EQ(UIDamageText::initialSize, static_cast<float>(TemplateSize));
}

TEST_F(UIInfoControllerTest, DiamondRewardsGrantedTogetherAppearHalfASecondApart) {
    // Frames of 1/64 s add up exactly, so the half seconds fall on frames.
    auto& loop = engine::FrameLoop::Instance();
    for (int i = 0; i < 7; ++i) loop.RunFrame(1.0 / 64);
    const double start = loop.Time();
    info->ShowDiamond(1);
    info->ShowDiamond(2);
    info->ShowDiamond(3);
    std::map<std::string, double> appeared;
    // Notes only the first sighting of each text, keyed by its distinct wording. Looking after
    // each frame means a text that fades before the next one appears is still recorded.
    auto look = [&] {
        for (const UIDamageText* t : info->ActiveTexts())
            if (!appeared.count(t->text.value)) appeared[t->text.value] = loop.Time() - start;
    };
    look();
    EXPECT_TRUE(info->DiamondTaskRunning());
    // 80 frames are 1.25 s, enough to pass the third reward at 1.0 s.
    for (int i = 0; i < 80; ++i) {
        loop.RunFrame(1.0 / 64);
        look();
    }
    ASSERT_EQ(appeared.size(), 3u);
    EXPECT_DOUBLE_EQ(appeared["\u00BA 1"], 0.0);
    EXPECT_DOUBLE_EQ(appeared["\u00BA 2"], 0.5);
    EXPECT_DOUBLE_EQ(appeared["\u00BA 3"], 1.0);

    // Half a second after the last one the task has ended; the next reward shows at once.
    for (int i = 0; i < 32; ++i) loop.RunFrame(1.0 / 64);
    // 112 frames have now run, 1.75 s, which is past the 1.5 s at which the pause after the third
    // reward ends.
    EXPECT_FALSE(info->DiamondTaskRunning());
    EXPECT_EQ(info->QueuedDiamonds(), 0u);
    info->ShowDiamond(4);
    bool shown = false;
    for (const UIDamageText* t : info->ActiveTexts()) shown = shown || t->text.value == "\u00BA 4";
    EXPECT_TRUE(shown);
}

// The layer moves against the rig, 40 units for each unit of height, from 460 at rest: a height of
// 2 gives 460 - 80 = 380, and -1.5 gives 460 + 60 = 520.
TEST_F(UIInfoControllerTest, TheTextLayerFollowsTheCameraRigsHeight) {
    info->ShowDamage(1, false);
    UIDamageText* t = Only();
    ASSERT_NE(t, nullptr);
    t->anchoredPosition.x = 25;  // no random spread in the figures below
    const std::pair<float, float> cases[] = {{0, 460}, {2, 380}, {-1.5f, 520}};
    // The same text is used for all cases, so its own rise of 10 a step adds up. Three steps keep
    // it well below its fade height of 100.
    float risen = 0;
    for (auto [height, layerY] : cases) {
        rig->localPosition.y = height;
        Steps(1);
        risen += 10;
        EXPECT_FLOAT_EQ(info->anchoredPosition.y, layerY) << height;
        // Canvas: x right from the left edge, y down from the top; anchored: y up from the centre.
        const glm::vec2 canvas = info->CanvasPosition(*t);
        EXPECT_FLOAT_EQ(canvas.x, 540 + 25);
        // In the first case the text is 460 + 10 = 470 above the centre, so 960 - 470 = 490 down
        // from the top.
        EXPECT_FLOAT_EQ(canvas.y, 960 - (layerY + risen));
    }
}

TEST_F(UIInfoControllerTest, WarmTextsAllocateNothingWhileTappingAndKilling) {
    auto& loop = engine::FrameLoop::Instance();
    double amount = 1;
    long frame = 0;
    // A tap every frame (shown every third), a kill every 40 frames, pre-relic gold every 120: the
    // pattern repeats every 120 frames, so after a few rounds the pool has met its peak.
    auto play = [&](int frames) {
        for (int f = 0; f < frames; ++f, ++frame) {
            // Taps 22 ms apart fall at 22, 44 and 66 ms after a shown one. Only the last is beyond
            // 50 ms, hence one in three.
            Advance(22);
            info->ShowDamage(amount, frame % 7 == 0);
            if (frame % 40 == 0) info->ShowGold(amount * 3, 1.43f);
            if (frame % 120 == 0) info->ShowPreRelicGold(amount);
            amount *= 1.37;
            // Keeps the amount finite however many frames are played, while its growth takes the
            // formatter through ever larger numbers.
            if (amount > 1e300) amount = 1;
            loop.RunFrame(1.0 / 45);
        }
    };
    // 360 frames are three whole rounds, and frame keeps counting across calls, so the measured
    // run starts at the same point of the pattern.
    play(120 * 3);
    const size_t created = info->CreatedCount();
    const uint64_t shownBefore = info->ShownCount();
    allocations = 0;
    countAllocations = true;
    play(120 * 8);
    // Counting stops before the checks, so that allocations made by the test framework are not
    // included.
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(info->CreatedCount(), created);
    // Guards against a run that allocates nothing because it shows nothing. One tap in three over
    // 960 frames is already 320 numbers.
    EXPECT_GE(info->ShownCount() - shownBefore, 120u * 8 / 3) << "the numbers were really shown";
}
