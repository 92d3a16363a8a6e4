// GoBackBox: sideways one way (drifting up or down with Angle), a pause at the far end, a jump
// back to where it was placed and off again without a pause.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obstacles/GoBackBox.hpp"
#include "obstacles/shuttling_support.hpp"
#include "support/test_engine.hpp"

using namespace shuttling;
using testing_support::TestEngine;
using zentrik::GoBackBox;

namespace {

struct DriftCase {
    bool Angle;
    bool Invers;
    bool AngleInvers;
    float xSign; // sense of the travel
    float ySign; // sense of the drift
};

TEST(GoBackBox, TravelsSidewaysWithItsDriftAndJumpsBackToWhereItWasPlaced) {
    const std::vector<DriftCase> cases = {
        {true, false, false, -1, -1},
        {true, false, true, -1, +1},
        {true, true, false, +1, +1},
        {true, true, true, +1, -1},
        {false, false, true, -1, 0},
        {false, true, false, +1, 0},
    };
    for (const DriftCase& c : cases) {
        SCOPED_TRACE(std::string("Angle ") + (c.Angle ? "on" : "off") + ", Invers " + (c.Invers ? "on" : "off") +
                     ", AngleInvers " + (c.AngleInvers ? "on" : "off"));
        TestEngine t;
        auto* box = place<GoBackBox>(t.world(), {1, 2, 0.5f});
        box->ChangePos = 0.6f;
        box->speed = 1;
        box->Wait = 0.5f;
        box->Angle = c.Angle;
        box->AngleSpeed = 0.5f; // 0.125 a frame
        box->Invers = c.Invers;
        box->AngleInvers = c.AngleInvers;
        t.frames(9, kDt);

        EXPECT_EQ(box->PosA, 1.0f);
        EXPECT_EQ(box->PosB, 1 + c.xSign * 0.6f);
        EXPECT_EQ(box->YPos, 2.0f);
        // Only x is compared with the far end: it passes it by 0.15 whatever the drift. The frame
        // that ends the pause shows the first step from the start again.
        EXPECT_EQ(xs(*box), offsets(1, c.xSign, {0.25f, 0.5f, 0.75f, 0.75f, 0.25f, 0.5f, 0.75f, 0.75f, 0.25f}));
        EXPECT_EQ(ys(*box),
                  offsets(2, c.ySign, {0.125f, 0.25f, 0.375f, 0.375f, 0.125f, 0.25f, 0.375f, 0.375f, 0.125f}));
        EXPECT_EQ(zs(*box), repeated(0.5f, 9));
    }
}

TEST(GoBackBox, JumpBackRestoresTheFirstXAndYButKeepsDepth) {
    TestEngine t;
    auto* box = place<GoBackBox>(t.world(), {1, 2, 0.5f});
    box->ChangePos = 0.6f;
    box->speed = 1;
    t.frames(4, kDt); // pausing at the far end
    box->gameObject().setPosition({7, 8, 0.75f});
    t.frames(1, kDt);
    EXPECT_EQ(xs(*box).back(), 0.75f) << "first step from the first x";
    EXPECT_EQ(ys(*box).back(), 2.0f);
    EXPECT_EQ(zs(*box).back(), 0.75f);
}

} // namespace
