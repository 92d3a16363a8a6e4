// ScaleBox and the ping-pong of the pulses: an even pulse of the size in step with the game
// clock, and a spin when allowed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obstacles/ScaleBox.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::ScaleBox;

namespace {

// The pattern has a period of 2R: u 5 with R 2 leaves 1 after one period of 4 and is still rising,
// while u 0.375 with R 0.25 is past the top and gives 0.5 - 0.375 = 0.125. A length of 0 has no
// period and must still give 0.
TEST(PingPong, RisesToTheLengthFallsBackToZeroAndRepeats) {
    struct Case {
        float u, R, value;
    };
    const std::vector<Case> cases = {
        {0, 1, 0},      {0.25f, 1, 0.25f}, {1, 1, 1},      {1.5f, 1, 0.5f}, {2, 1, 0},
        {2.75f, 1, 0.75f}, {3, 1, 1},      {7.5f, 1, 0.5f}, // repeats
        {3, 2, 1},      {5, 2, 1},         {6, 2, 2},         {8, 2, 0},      {0.5f, 0.25f, 0}, {0.375f, 0.25f, 0.125f},
        {-0.25f, 1, 0.25f}, {-1.5f, 1, 0.5f}, // before 0 the pattern runs backwards
        {1.3f, 0, 0},  // no length: no pulse
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zentrik::pingPong(c.u, c.R), c.value) << "u " << c.u << ", R " << c.R;
}

// The size is the authored width plus the pulse, so the zero-length frame at clock 0 shows the
// plain size before any growth.
TEST(ScaleBox, WithTheDefaultsGrowsToTwiceItsSizeAtOneSecondAndIsBackAtTwo) {
    TestEngine t;
    auto* box = place<ScaleBox>(t.world(), {0, 0, 0});
    EXPECT_EQ(box->ScaleRate, 1.0f);
    EXPECT_EQ(box->ScaleSpeed, 1.0f);
    t.frames(1, 0); // clock 0
    EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{1, 1, 1}));

    struct At {
        double clock;
        float size;
    };
    const std::vector<At> table = {{0.5, 1.5f}, {1, 2}, {1.5, 1.5f}, {2, 1}, {2.5, 1.5f}, {3, 2}, {4, 1}};
    // The clock runs on from row to row, so the rows must stay in ascending order. The small
    // margin keeps a rounding error in the clock from adding a frame.
    for (const At& a : table) {
        while (t.engine().time().clock < a.clock - 1e-9) t.frames(1, kDt);
        SCOPED_TRACE("clock " + std::to_string(a.clock));
        EXPECT_EQ(box->scale, a.size);
        EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{a.size, a.size, 1}));
    }
}

// At clock 0.625 the pulse is at 0.625 x 2 = 1.25, a quarter into its second period of 1, so both
// boxes measure 2.25. Timed from its own appearance at 0.375, the late box would be at 0.5 there.
TEST(ScaleBox, IsMadeSquareAtItsAuthoredWidthAndPulsesInStepWithTheClock) {
    TestEngine t;
    auto* early = place<ScaleBox>(t.world(), {0, 0, 0});
    early->gameObject().setLocalScale({2, 3, 5});
    early->ScaleRate = 0.5f;
    early->ScaleSpeed = 2; // a rise takes a quarter second
    t.frames(3, 0.125f);   // clock 0.375
    auto* late = place<ScaleBox>(t.world(), {1, 0, 0});
    late->gameObject().setLocalScale({2, 0.5f, 1});
    late->ScaleRate = 0.5f;
    late->ScaleSpeed = 2;

    const std::vector<float> pulse = {0, 0.25f, 0.5f, 0.25f, 0}; // clock 0.5 to 1.0
    for (float p : pulse) {
        t.frames(1, 0.125f);
        EXPECT_EQ(early->gameObject().localScale(), (eng::Vec3{2 + p, 2 + p, 1}));
        EXPECT_EQ(late->gameObject().localScale(), early->gameObject().localScale())
            << "a box that appeared later pulses in step, not from its own start";
    }
    // The authored size is kept whole, although only its width is used for the shown size.
    EXPECT_EQ(early->FirstScale, (eng::Vec3{2, 3, 5}));
    EXPECT_EQ(late->FirstScale, (eng::Vec3{2, 0.5f, 1}));
}

// Four frames make one second, so z ends at 30 plus RotateSpeed, for example 30 - 40 = -10, and
// the default pulse stands at its peak of 2.
TEST(ScaleBox, SpinsOnlyWhenAllowed) {
    struct Case {
        bool canRotate;
        float RotateSpeed;
        float perFrame;
    };
    const std::vector<Case> cases = {{false, 90, 0}, {true, 90, 22.5f}, {true, -40, -10}, {true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.canRotate ? "canRotate" : "fixed") + ", RotateSpeed " + std::to_string(c.RotateSpeed));
        TestEngine t;
        auto* box = place<ScaleBox>(t.world(), {0, 0, 0});
        box->gameObject().setLocalEuler({5, 6, 30});
        box->canRotate = c.canRotate;
        box->RotateSpeed = c.RotateSpeed;
        t.frames(4, kDt);
        EXPECT_EQ(box->gameObject().localEuler(), (eng::Vec3{5, 6, 30 + 4 * c.perFrame}));
        EXPECT_EQ(box->scale, 2.0f) << "the pulse goes on either way";
    }
}

} // namespace
