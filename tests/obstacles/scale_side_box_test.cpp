// ScaleSideBox: width and height pulse separately once the first wait is over, taking up the
// pulse at the game clock's phase; the spin starts with the pulse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obstacles/ScaleSideBox.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::ScaleSideBox;

namespace {

TEST(ScaleSideBox, ShowsItsAuthoredSizeAndStandsStillUntilTheFirstWaitIsOver) {
    for (bool canRotate : {true, false}) {
        SCOPED_TRACE(canRotate ? "canRotate" : "fixed");
        TestEngine t;
        auto* box = place<ScaleSideBox>(t.world(), {0, 0, 0});
        box->gameObject().setLocalScale({2, 0.5f, 3});
        box->gameObject().setLocalEuler({0, 0, 30});
        box->firstWait = 3;
        box->canRotate = canRotate;
        box->RotateSpeed = 90;

        // The delayed call is made on the first frame (clock 0.25) and runs in frame 13, after
        // that frame's every-frame hooks.
        for (int n = 1; n <= 13; ++n) {
            t.frames(1, kDt);
            SCOPED_TRACE("frame " + std::to_string(n));
            EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{2, 0.5f, 3}));
            EXPECT_EQ(box->gameObject().localEuler(), (eng::Vec3{0, 0, 30}));
            EXPECT_EQ(box->scaleActive, n == 13);
            EXPECT_EQ(box->isInvoking("ActiveMovement"), n < 13);
        }
        EXPECT_EQ(box->FirstScale, (eng::Vec3{2, 0.5f, 3}));

        // Clock 3.5 and 3.75: half and three quarters into the first rise; z is set to 1.
        t.frames(1, kDt);
        EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{2.5f, 1, 1}));
        EXPECT_EQ(box->gameObject().localEuler().z, canRotate ? 52.5f : 30.0f);
        t.frames(1, kDt);
        EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{2.75f, 1.25f, 1}));
        EXPECT_EQ(box->scale, (eng::Vec2{2.75f, 1.25f}));
        EXPECT_EQ(box->gameObject().localEuler().z, canRotate ? 75.0f : 30.0f);
    }
}

TEST(ScaleSideBox, TakesUpThePulseAtTheClocksPhaseWidthAndHeightEachAtTheirOwnRate) {
    TestEngine t;
    t.frames(4, kDt); // clock 1: the box appears late
    auto* box = place<ScaleSideBox>(t.world(), {0, 0, 0});
    box->firstWait = 0.5f;
    box->ScaleRate_Y = 2;
    box->ScaleSpeed_Y = 0.5f;

    t.frames(3, kDt); // first frame at clock 1.25; active from the sequence phase at 1.75
    EXPECT_TRUE(box->scaleActive);
    EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{1, 1, 1}));

    struct At {
        double clock;
        float width, height;
    };
    // u = clock - 0.5: the width ping-pongs u over 1, the height u / 2 over 2.
    const std::vector<At> table = {
        {2.0, 1.5f, 1.75f},   // not from the authored size
        {2.25, 1.25f, 1.875f},
        {2.5, 1, 2},
        {3.0, 1.5f, 2.25f},
        {4.5, 1, 3},
        {5.0, 1.5f, 2.75f},
    };
    for (const At& a : table) {
        while (t.engine().time().clock < a.clock - 1e-9) t.frames(1, kDt);
        SCOPED_TRACE("clock " + std::to_string(a.clock));
        EXPECT_EQ(box->gameObject().localScale(), (eng::Vec3{a.width, a.height, 1}));
    }
}

} // namespace
