// Saw: half the way to one end first, then end to end along x or y with a pause at each end;
// it spins unless told not to, and travels only when told to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obstacles/Saw.hpp"
#include "obstacles/shuttling_support.hpp"
#include "support/test_engine.hpp"

using namespace shuttling;
using testing_support::TestEngine;
using zentrik::Saw;

namespace {

struct TravelCase {
    bool Horizontal;
    bool Invers;
    float sign; // sense of the first run along the travel axis
};

TEST(Saw, ShuttlesEndToEndAlongItsTravelAxisOnly) {
    const std::vector<TravelCase> cases = {
        {false, false, +1}, // up to PosA
        {false, true, -1},  // down to PosB
        {true, false, -1},  // left to PosA
        {true, true, +1},   // right to PosB
    };
    for (const TravelCase& c : cases) {
        SCOPED_TRACE(std::string(c.Horizontal ? "horizontal" : "vertical") + (c.Invers ? ", Invers" : ""));
        TestEngine t;
        auto* saw = place<Saw>(t.world(), {2, 1, 0.5f});
        saw->Move = true;
        saw->Rotate = false;
        saw->Horizontal = c.Horizontal;
        saw->Invers = c.Invers;
        // Half travel 0.6 along the travel axis; a far larger one on the other axis, which must
        // play no part.
        saw->ChangePos = c.Horizontal ? eng::Vec2{0.6f, 3} : eng::Vec2{3, 0.6f};
        saw->speed = 1;
        saw->Wait = 0.5f;
        t.frames(12, kDt);

        EXPECT_EQ(saw->PosA, (c.Horizontal ? eng::Vec3{2 - 0.6f, 4, 0.5f} : eng::Vec3{-1, 1 + 0.6f, 0.5f}));
        EXPECT_EQ(saw->PosB, (c.Horizontal ? eng::Vec3{2 + 0.6f, -2, 0.5f} : eng::Vec3{5, 1 - 0.6f, 0.5f}));
        // Half the way past one end (by 0.15), two frames of pause, then the full way past the
        // other end, a pause, and back.
        const std::vector<float> travelled = {0.25f, 0.5f,   0.75f, 0.75f,  0.5f,   0.25f,
                                              0,     -0.25f, -0.5f, -0.75f, -0.75f, -0.5f};
        const std::vector<float> along = c.Horizontal ? xs(*saw) : ys(*saw);
        const std::vector<float> across = c.Horizontal ? ys(*saw) : xs(*saw);
        EXPECT_EQ(along, offsets(c.Horizontal ? 2 : 1, c.sign, travelled));
        EXPECT_EQ(across, repeated(c.Horizontal ? 1 : 2, 12));
        EXPECT_EQ(zs(*saw), repeated(0.5f, 12));
    }
}

struct MoveRotateCase {
    bool Move;
    bool Rotate;
};

TEST(Saw, TravelsOnlyWithMoveAndSpinsAtFourHundredDegreesOnlyWithRotate) {
    const std::vector<MoveRotateCase> cases = {{false, true}, {false, false}, {true, false}};
    for (const MoveRotateCase& c : cases) {
        SCOPED_TRACE(std::string("Move ") + (c.Move ? "on" : "off") + ", Rotate " + (c.Rotate ? "on" : "off"));
        TestEngine t;
        auto* saw = place<Saw>(t.world(), {0, 0, 0});
        saw->Move = c.Move;
        saw->Rotate = c.Rotate;
        saw->ChangePos = {0, 1};
        saw->speed = 1;
        t.frames(4, kDt);

        EXPECT_EQ(ys(*saw), c.Move ? (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}) : repeated(0, 4));
        EXPECT_EQ(xs(*saw), repeated(0, 4));
        EXPECT_EQ(angles(*saw), c.Rotate ? (std::vector<float>{100, 200, 300, 400}) : repeated(0, 4));
        if (!c.Move) {
            EXPECT_FALSE(saw->isInvoking("Moveable")) << "a blade that does not move arms no first run";
            EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u);
        }
    }
}

} // namespace
