#include <gtest/gtest.h>

#include <vector>

#include "app/SkyResidency.h"

namespace {

using app::SkyResidency;
using Indices = std::vector<size_t>;

// Runs frames showing the given skies each and returns the last frame's plan.
SkyResidency::Plan Frames(SkyResidency& r, int frames, const Indices& shown, bool withNext = true) {
    SkyResidency::Plan plan;
    for (int i = 0; i < frames; ++i) {
        for (size_t s : shown) r.Show(s, withNext);
        plan = r.EndFrame();
    }
    return plan;
}

TEST(SkyResidencyTest, TheShownSkyComesFirstThenTheNextWarpsWrappingAtTheEnd) {
    struct Case {
        size_t count;
        Indices shown;
        Indices make;
        size_t room = 2;
    };
    const std::vector<Case> cases = {
        {6, {0}, {0, 1}},
        {6, {5}, {5, 0}},           // the last zone's successor is the first
        {6, {2, 3}, {2, 3}},        // a cross-fade shows two, which fill the room: the successor waits
        {6, {2, 3}, {2, 3, 4}, 3},  // with room for three it comes at once, the only extra
        {6, {0, 2, 4}, {0, 2, 4}},  // shown skies are made whatever the room
        {1, {0}, {0}},              // a single sky is its own successor
        {6, {9}, {}},               // no such sky: nothing to make
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", first shown " + std::to_string(c.shown[0]) + ", room " +
                     std::to_string(c.room));
        SkyResidency r(c.count, 3, c.room);
        const SkyResidency::Plan plan = Frames(r, 1, c.shown);
        EXPECT_EQ(plan.make, c.make);
        EXPECT_TRUE(plan.release.empty());
        // Asked for once: the next frames do not ask again while the worker makes them.
        EXPECT_TRUE(Frames(r, 1, c.shown).make.empty());
    }
}

TEST(SkyResidencyTest, AWarpKeepsTheNextSkyAndLetsTheOldOneGoAfterTheGraceTime) {
    SkyResidency r(6, 3);
    Frames(r, 1, {0});
    EXPECT_FALSE(r.ShownResident()) << "the shown sky is still being made";
    EXPECT_TRUE(r.Arrived(0));
    EXPECT_TRUE(r.ShownResident());
    EXPECT_TRUE(r.Arrived(1));
    Frames(r, 1, {0});
    EXPECT_EQ(r.ResidentCount(), 2u);

    // The warp cross-fades into sky 1, then shows it alone. Sky 0 stays for the grace frames, and sky
    // 2 waits for its room: never three full skies at once. The frame that lets sky 0 go asks for 2.
    EXPECT_TRUE(Frames(r, 1, {0, 1}).make.empty());
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const SkyResidency::Plan plan = Frames(r, 1, {1});
        EXPECT_TRUE(plan.release.empty());
        EXPECT_TRUE(plan.make.empty());
    }
    const SkyResidency::Plan afterGrace = Frames(r, 1, {1});
    EXPECT_EQ(afterGrace.release, Indices{0});
    EXPECT_EQ(afterGrace.make, Indices{2});
    EXPECT_FALSE(r.Resident(0));
    EXPECT_TRUE(r.Arrived(2));
    EXPECT_TRUE(r.Resident(1));
    EXPECT_TRUE(r.Resident(2));
    EXPECT_EQ(r.ResidentCount(), 2u);

    // Shown again later (a restart back to the first zone), the sky let go is made again.
    EXPECT_EQ(Frames(r, 1, {0}).make, Indices{0});
}

TEST(SkyResidencyTest, FramesThatShowNoSkyOnlyLetGoAfterTheGraceTime) {
    SkyResidency r(6, 3);
    Frames(r, 1, {3});
    r.Arrived(3);
    r.Arrived(4);
    // A few frames without a sky (loading) keep what is there...
    EXPECT_TRUE(Frames(r, 2, {}).release.empty());
    EXPECT_TRUE(r.Resident(3));
    // ...a longer stretch lets both go, and nothing is made while nothing is shown.
    const SkyResidency::Plan plan = Frames(r, 2, {});
    EXPECT_EQ(plan.release, (Indices{3, 4}));
    EXPECT_TRUE(plan.make.empty());
    EXPECT_EQ(r.ResidentCount(), 0u);
    EXPECT_FALSE(r.ShownResident()) << "the latest frame that showed a sky showed sky 3, now gone";
}

TEST(SkyResidencyTest, ASkyThatArrivesAfterTheScreenMovedOnIsDroppedAndMadeAgainWhenWanted) {
    SkyResidency r(6, 2);
    Frames(r, 1, {0});
    Frames(r, 4, {3});  // a restart to another zone before sky 0 was made
    EXPECT_FALSE(r.Arrived(0)) << "sky 0 is no longer needed";
    EXPECT_FALSE(r.Resident(0));
    EXPECT_TRUE(r.Arrived(3));
    EXPECT_EQ(Frames(r, 1, {0}).make, Indices{0});
    EXPECT_FALSE(r.Arrived(42));
}

TEST(SkyResidencyTest, TheNextSkyIsOnlyMadeAndKeptWhileAWarpIsNear) {
    SkyResidency r(6, 3);
    EXPECT_EQ(Frames(r, 1, {2}, false).make, Indices{2}) << "far from a warp only the shown sky is made";
    EXPECT_TRUE(r.Arrived(2));
    EXPECT_TRUE(Frames(r, 5, {2}, false).make.empty());
    EXPECT_EQ(r.ResidentCount(), 1u);

    // The warp comes near: the next sky is asked for once and kept.
    EXPECT_EQ(Frames(r, 1, {2}).make, Indices{3});
    EXPECT_TRUE(r.Arrived(3));
    EXPECT_TRUE(Frames(r, 5, {2}).release.empty());

    // Far again (a new level after a warp that went elsewhere): the next sky goes after the grace time,
    // not at once, and the shown one stays.
    EXPECT_TRUE(Frames(r, 3, {2}, false).release.empty());
    EXPECT_EQ(Frames(r, 1, {2}, false).release, Indices{3});
    EXPECT_TRUE(r.Resident(2));
    EXPECT_EQ(r.ResidentCount(), 1u);
}

TEST(SkyResidencyTest, AWarpIsNearFromAFewKillsBeforeTheBossAndThroughItsStages) {
    struct Case {
        int killed, perLevel;
        bool bossStage, near;
    };
    const int lead = SkyResidency::NextSkyLeadKills;
    const std::vector<Case> cases = {
        {0, 10, false, false},
        {10 - lead - 1, 10, false, false},  // one kill short of the lead
        {10 - lead, 10, false, true},
        {10, 10, false, true},              // the boss is next
        {14, 10, false, true},              // kills past the level's count (a lost boss adds some)
        {0, 10, true, true},                // a boss stage whatever the count says
        {0, 2, false, true},                // a level shorter than the lead is always near
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.killed) + " of " + std::to_string(c.perLevel) + (c.bossStage ? ", boss" : ""));
        EXPECT_EQ(SkyResidency::WarpNear(c.killed, c.perLevel, c.bossStage), c.near);
    }
}

TEST(SkyResidencyTest, NothingShownCountsAsFinished) {
    SkyResidency r(6, 3);
    EXPECT_TRUE(r.ShownResident());
    Frames(r, 5, {});
    EXPECT_TRUE(r.ShownResident());
    EXPECT_EQ(r.ResidentCount(), 0u);
}

}  // namespace
