// CenterBox: out to one side past the turning point, back to the centre, pause, then the
// other side.

#include <gtest/gtest.h>

#include <vector>

#include "obstacles/CenterBox.hpp"
#include "obstacles/shuttling_support.hpp"
#include "support/test_engine.hpp"

using namespace shuttling;
using testing_support::TestEngine;
using zentrik::CenterBox;

namespace {

TEST(CenterBox, SwingsPastEachTurningPointBackToTheCentreAndPausesOnlyThere) {
    TestEngine t;
    auto* box = place<CenterBox>(t.world(), {0, 3, 0.5f});
    box->ChangePos = 0.9f;
    box->speed = 1;
    box->Wait = 0.5f;

    t.frames(8, kDt);
    EXPECT_EQ(box->FirstPos, 0.0f);
    EXPECT_EQ(box->PosA, -0.9f);
    EXPECT_EQ(box->PosB, 0.9f);
    EXPECT_EQ(box->Direction, 1) << "the left half-cycle is over once it is back at the centre";

    t.frames(11, kDt);
    // Turns 0.1 beyond each turning point (never clamped); the leg back ends on reaching the
    // centre, since 0 is not past it. The pause of 0.5 s shows 0 for two frames.
    const std::vector<float> expected = {-0.25f, -0.5f, -0.75f, -1.0f, -0.75f, -0.5f, -0.25f, 0, 0,
                                         0.25f,  0.5f,  0.75f,  1.0f,  0.75f,  0.5f,  0.25f,  0, 0, -0.25f};
    EXPECT_EQ(xs(*box), expected);
    EXPECT_EQ(ys(*box), repeated(3, expected.size()));
    EXPECT_EQ(zs(*box), repeated(0.5f, expected.size()));
    EXPECT_EQ(box->Direction, -1);
    EXPECT_EQ(angles(*box), repeated(0, expected.size())) << "a centre box never spins";
}

TEST(CenterBox, StartsFromWhereverItWasPlaced) {
    TestEngine t;
    auto* box = place<CenterBox>(t.world(), {4, 0, 0});
    box->ChangePos = 0.5f;
    box->speed = 2; // steps of 0.5
    box->Wait = 0.25f;
    t.frames(6, kDt);
    EXPECT_EQ(box->PosA, 3.5f);
    EXPECT_EQ(box->PosB, 4.5f);
    // Landing exactly on a turning point ends the leg (3.5 is not past 3.5). A pause of one
    // frame time, begun at the end of the frame that reached the centre, is over by the next.
    EXPECT_EQ(xs(*box), (std::vector<float>{3.5f, 4, 4.5f, 4, 3.5f, 4}));
}

} // namespace
