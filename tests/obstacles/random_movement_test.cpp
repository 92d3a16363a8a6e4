// RandomMovement: wanders in random directions drawn every 0.5 to 1.5 s, along its own axes,
// bouncing off the edges of its rectangle (in local position).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/random.hpp"
#include "obstacles/RandomMovement.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::RandomMovement;

namespace {

// The draws the behaviour will make, in order, from a freshly seeded generator (which is seeded
// again afterwards so that the behaviour gets the same numbers).
struct Draw {
    float x, y, wait;
};
// Three draws per entry, taken in the order x, y, wait from one shared sequence, so the order must
// match the behaviour's. Call it right before the frames under test: another draw in between would
// shift every later number.
std::vector<Draw> upcomingDraws(std::uint32_t seed, int n) {
    eng::random::seed(seed);
    std::vector<Draw> out;
    for (int i = 0; i < n; ++i) {
        const float x = eng::random::range(-2.0f, 2.0f);
        const float y = eng::random::range(-2.0f, 2.0f);
        const float wait = eng::random::range(0.5f, 1.5f);
        out.push_back({x, y, wait});
    }
    eng::random::seed(seed);
    return out;
}

// Predicts from the clock which frames must draw. A wait of 0.6 drawn at clock 0.25 sets tChange
// to 0.85, so the frames at 0.5 and 0.75 leave it alone and the one at 1.0 draws again.
TEST(RandomMovement, WithNoSpeedItNeverMovesButStillDrawsANewDirectionWhenTheTimeComes) {
    TestEngine t;
    eng::GameObject* parent = t.world().createObject("layout");
    parent->setLocalPosition({5, 5, 0});
    auto* wander = place<RandomMovement>(t.world(), {1, 2, 3}, parent);
    EXPECT_EQ(wander->moveSpeed, 0.0f);
    // A frame makes at most one draw, so 40 entries are enough for 40 frames and at() stays in
    // range.
    const std::vector<Draw> draws = upcomingDraws(4711, 40);

    std::size_t made = 0;
    float due = 0; // tChange starts at 0: the first frame draws
    for (int n = 1; n <= 40; ++n) {
        t.frames(1, kDt);
        SCOPED_TRACE("frame " + std::to_string(n));
        const double clock = t.engine().time().clock;
        if (clock >= due) {
            const Draw& d = draws.at(made++);
            EXPECT_EQ(wander->randomX, d.x);
            EXPECT_EQ(wander->randomY, d.y);
            // The sum is made in double and narrowed once; adding in float could round differently
            // and break the exact comparison.
            EXPECT_EQ(wander->tChange, static_cast<float>(clock + d.wait));
            due = wander->tChange;
        } else {
            EXPECT_EQ(wander->tChange, due) << "no draw before the time of the next change";
        }
        EXPECT_EQ(wander->gameObject().localPosition(), (eng::Vec3{1, 2, 3}));
    }
    // With the longest wait of 1.5 the draws fall at 0.25, 1.75, 3.25, 4.75, 6.25, 7.75 and 9.25:
    // seven before the clock ends at 10.
    EXPECT_GE(made, 7u) << "ten seconds hold at least seven draws";
    for (std::size_t i = 0; i < made; ++i) {
        EXPECT_GE(draws[i].wait, 0.5f);
        EXPECT_LE(draws[i].wait, 1.5f);
    }
}

// The first frame draws, takes one step, then clamps and reverses, and the expected values repeat
// this from the predicted draw. Nothing is rotated here, so the step can be added straight to the
// local position.
TEST(RandomMovement, PlacedOutsideItsRectangleItIsPulledOntoTheNearestEdgeInTheFirstFrame) {
    struct Case {
        eng::Vec3 at;   // local position
        // The flags hold whatever is drawn, because one step is at most 2 x 0.25 = 0.5 on an axis:
        // from 10 the object gets no nearer than 9.5, still beyond 6.1, and from 3 no further than
        // 3.5.
        bool offX, offY; // outside across x, across y
    };
    const std::vector<Case> cases = {
        {{10, 0, 0.5f}, true, false},
        {{-8, 9, 0.5f}, true, true},
        {{0, -5, 0.5f}, false, true},
        {{3, 1, 0.5f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        TestEngine t;
        eng::GameObject* parent = t.world().createObject("layout");
        parent->setLocalPosition({100, 50, 0});
        auto* wander = place<RandomMovement>(t.world(), c.at, parent);
        wander->moveSpeed = 1;
        const Draw d = upcomingDraws(99, 1).front();
        t.frames(1, kDt);

        const eng::Vec3 moved = c.at + eng::Vec3{d.x, d.y, 0} * kDt;
        const eng::Vec3 expected{std::clamp(moved.x, -6.1f, 6.1f), std::clamp(moved.y, -4.2f, 4.2f), 0.5f};
        const eng::Vec3 local = wander->gameObject().localPosition();
        EXPECT_NEAR(local.x, expected.x, 1e-5f);
        EXPECT_NEAR(local.y, expected.y, 1e-5f);
        EXPECT_EQ(local.z, 0.5f);
        // A clamped coordinate is the limit itself and compares exactly; an unclamped one carries
        // the rounding of the step, hence the tolerance above.
        if (c.offX) {
            EXPECT_EQ(local.x, expected.x) << "exactly on the edge";
            EXPECT_EQ(std::fabs(expected.x), 6.1f);
        }
        if (c.offY) {
            EXPECT_EQ(local.y, expected.y) << "exactly on the edge";
            EXPECT_EQ(std::fabs(expected.y), 4.2f);
        }
        const eng::Vec3 world = wander->gameObject().position();
        EXPECT_NEAR(world.x, 100 + expected.x, 1e-4f) << "the rectangle is relative to the parent";
        EXPECT_NEAR(world.y, 50 + expected.y, 1e-4f);
        EXPECT_EQ(wander->randomX, c.offX ? -d.x : d.x) << "reversed at the edge it was set onto";
        EXPECT_EQ(wander->randomY, c.offY ? -d.y : d.y);
    }
}

// Steps and limits are binary fractions, so the positions add up without rounding and can be
// compared exactly over all nine frames.
TEST(RandomMovement, ReversesAtAnEdgeReachedOrCrossedAndStandsOnItInTheSameFrame) {
    TestEngine t;
    auto* wander = place<RandomMovement>(t.world(), {0, 0, 0.75f});
    wander->moveSpeed = 1;
    wander->maxX = 1;
    wander->minX = -1;
    wander->maxY = 0.5f;
    wander->minY = -0.625f;
    wander->randomX = 2;   // steps of 0.5
    wander->randomY = -1;  // steps of 0.25
    wander->tChange = 1e6f; // no draw in this test

    struct Frame {
        // State after the frame, so the factor already has its new sign in the row that meets an
        // edge: 0.5 + 0.5 = 1 reaches maxX and shows -2.
        float x, y, randomX, randomY;
    };
    // Overshoot is dropped, not mirrored: in the third row -0.5 - 0.25 = -0.75 passes minY by
    // 0.125, and y becomes -0.625.
    const std::vector<Frame> expected = {
        {0.5f, -0.25f, 2, -1},
        {1, -0.5f, -2, -1},        // reached maxX
        {0.5f, -0.625f, -2, 1},    // crossed minY: set onto it
        {0, -0.375f, -2, 1},
        {-0.5f, -0.125f, -2, 1},
        {-1, 0.125f, 2, 1},        // reached minX
        {-0.5f, 0.375f, 2, 1},
        {0, 0.5f, 2, -1},          // crossed maxY
        {0.5f, 0.25f, 2, -1},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        t.frames(1, kDt);
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Frame& e = expected[i];
        EXPECT_EQ(wander->gameObject().localPosition(), (eng::Vec3{e.x, e.y, 0.75f}));
        EXPECT_EQ(wander->randomX, e.randomX);
        EXPECT_EQ(wander->randomY, e.randomY);
    }
}

// The step is turned by the object's angle in the world, then read in the parent's frame. In the
// last case 90 and -90 cancel out: the world step (0.25, 0.125) becomes (0.125, -0.25) seen from a
// parent turned by 90.
TEST(RandomMovement, MovesAlongItsOwnRotatedAxes) {
    struct Case {
        float parentAngle, ownAngle;
        eng::Vec3 localStep; // per frame, in the parent's frame
    };
    // Velocity factors (1, 0.5) at moveSpeed 1: (0.25, 0.125) per frame along the object's axes.
    const std::vector<Case> cases = {
        {0, 0, {0.25f, 0.125f, 0}},
        {0, 90, {-0.125f, 0.25f, 0}},
        {0, 180, {-0.25f, -0.125f, 0}},
        {0, 270, {0.125f, -0.25f, 0}},
        {90, 0, {0.25f, 0.125f, 0}},  // turned with its parent: the same in local position
        {90, -90, {0.125f, -0.25f, 0}}, // facing the world's way: the world's axes, seen from the parent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("parent at " + std::to_string(c.parentAngle) + ", own angle " + std::to_string(c.ownAngle));
        TestEngine t;
        eng::GameObject* parent = t.world().createObject("layout");
        parent->setLocalEuler({0, 0, c.parentAngle});
        auto* wander = place<RandomMovement>(t.world(), {0, 0, 0}, parent);
        wander->gameObject().setLocalEuler({0, 0, c.ownAngle});
        wander->moveSpeed = 1;
        wander->randomX = 1;
        wander->randomY = 0.5f;
        wander->tChange = 1e6f;
        for (int n = 1; n <= 3; ++n) {
            t.frames(1, kDt);
            const eng::Vec3 p = wander->gameObject().localPosition();
            // Three steps reach 0.75 at most, far inside the default limits, so no bounce disturbs
            // the direction being measured.
            EXPECT_NEAR(p.x, c.localStep.x * n, 1e-5f) << "frame " << n;
            EXPECT_NEAR(p.y, c.localStep.y * n, 1e-5f) << "frame " << n;
        }
    }
}

} // namespace
