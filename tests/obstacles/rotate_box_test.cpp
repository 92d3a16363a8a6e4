// RotateBox: eases towards its target angle the shorter way, a quarter turn counter-clockwise
// every Wait seconds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obstacles/RotateBox.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::RotateBox;

namespace {

struct EaseCase {
    float start;   // authored angle
    float Rot;     // target
    float first;   // angle shown after one frame covering half of what is left
    float second;  // and after the next
};

TEST(RotateBox, EachFrameCoversItsShareOfTheRemainingTurnTheShorterWay) {
    const std::vector<EaseCase> cases = {
        {0, 90, 45, 67.5f},        // counter-clockwise
        {0, 270, 315, 292.5f},     // clockwise is shorter
        {0, 180, 90, 135},         // half a turn: counter-clockwise
        {90, -90, 180, 225},       // half a turn from a negative target: counter-clockwise too
        {270, 90, 0, 45},          // half a turn across 360: counter-clockwise
        {350, 30, 10, 20},         // across 360, counter-clockwise
        {40, 330, 5, 347.5f},      // across 0, clockwise
        {350, 450, 40, 65},        // a target past 360
        {0, 630, 315, 292.5f},     // past 360, clockwise is shorter
        {45, 45 + 720, 45, 45},    // whole turns away: already there
        {100, 460, 100, 100},
        {10, 730, 10, 10},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " towards " + std::to_string(c.Rot));
        TestEngine t;
        auto* box = place<RotateBox>(t.world(), {0, 0, 0});
        box->gameObject().setLocalEuler({12, 34, c.start});
        box->Speed = 2; // x 0.25 s: half of what is left per frame
        box->Wait = 100;
        box->Rot = c.Rot;

        t.frames(1, kDt);
        EXPECT_NEAR(angleGap(angleOf(box->gameObject()), c.first), 0, 1e-3f);
        const eng::Vec3 e = box->gameObject().localEuler();
        EXPECT_EQ(e.x, 0.0f) << "the other two angles are set to 0";
        EXPECT_EQ(e.y, 0.0f);
        t.frames(1, kDt);
        EXPECT_NEAR(angleGap(angleOf(box->gameObject()), c.second), 0, 1e-3f);
        EXPECT_EQ(box->Rot, c.Rot) << "the target is never wrapped";
    }
}

TEST(RotateBox, AFrameStepOfOneOrMoreLandsOnTheTargetAndTheTurnsGoOnPastAFullTurn) {
    // Speed x frame time 1, 2.5 and 25: always exactly onto the target, never beyond it.
    for (float speed : {4.0f, 10.0f, 100.0f}) {
        SCOPED_TRACE("Speed " + std::to_string(speed));
        TestEngine t;
        auto* box = place<RotateBox>(t.world(), {0, 0, 0});
        box->Speed = speed;
        box->Wait = 1; // four frames

        std::vector<float> angles, rots;
        for (int i = 0; i < 33; ++i) {
            t.frames(1, kDt);
            angles.push_back(angleOf(box->gameObject()));
            rots.push_back(box->Rot);
        }
        // The first wait began on the first frame (clock 0.25), so the target moves on in the
        // sequence phase of frames 5, 9, 13, ... and the box shows it from the next frame on.
        for (int n = 1; n <= 33; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            const int turnsSet = n >= 5 ? (n - 1) / 4 : 0;
            const int turnsShown = n >= 6 ? (n - 2) / 4 : 0;
            EXPECT_EQ(rots[n - 1], 90.0f * turnsSet);
            EXPECT_NEAR(angleGap(angles[n - 1], 90.0f * turnsShown), 0, 1e-3f);
        }
        EXPECT_EQ(rots.back(), 720.0f) << "two full turns, still growing";
    }
}

TEST(RotateBox, TheTurnsThroughAndBeyond360GoCounterClockwiseEveryFrame) {
    TestEngine t;
    auto* box = place<RotateBox>(t.world(), {0, 0, 0});
    box->Speed = 2; // half of what is left per frame
    box->Wait = 1;
    float before = 0;
    for (int i = 0; i < 60; ++i) {
        t.frames(1, kDt);
        const float now = angleOf(box->gameObject());
        EXPECT_GE(angleGap(now, before), 0.0f) << "frame " << i + 1 << ": never clockwise";
        before = now;
    }
    EXPECT_EQ(box->Rot, 1260.0f) << "set in frame 57";
    // Each turn carries 6 degrees over into the next ((90 + 6) / 16 = 6 are left after its four
    // frames); three frames into the last one, towards 1260 (180 around), 96 / 8 = 12 are left.
    EXPECT_NEAR(angleGap(before, 168), 0, 0.01f);
}

TEST(RotateBox, AuthoredAtAnAngleItEasesToZeroDuringTheFirstWaitThenQuarterTurns) {
    TestEngine t;
    auto* box = place<RotateBox>(t.world(), {0, 0, 0});
    box->gameObject().setLocalEuler({0, 0, 30});
    box->Speed = 2; // half per frame
    box->Wait = 2;  // eight frames

    std::vector<float> angles, rots;
    for (int i = 0; i < 34; ++i) {
        t.frames(1, kDt);
        angles.push_back(angleOf(box->gameObject()));
        rots.push_back(box->Rot);
    }
    // Clockwise down towards 0, halving the rest each frame.
    float rest = 30;
    for (int n = 1; n <= 9; ++n) {
        rest /= 2;
        EXPECT_NEAR(angles[n - 1], rest, 1e-4f) << "frame " << n;
        EXPECT_EQ(rots[n - 1], n < 9 ? 0.0f : 90.0f) << "frame " << n;
    }
    EXPECT_LT(angles[8], 0.1f) << "within a tenth of a degree of 0 when the first wait ends";
    // Then counter-clockwise quarter turns every two seconds.
    EXPECT_NEAR(angles[9], angles[8] + (90 - angles[8]) / 2, 1e-3f);
    EXPECT_EQ(rots[16], 180.0f);
    EXPECT_EQ(rots[24], 270.0f);
    EXPECT_EQ(rots[32], 360.0f);
    EXPECT_NEAR(angleGap(angles[16], 90), 0, 0.5f) << "all but the remainder of the turn made";
    EXPECT_NEAR(angleGap(angles[24], 180), 0, 0.5f);
    EXPECT_NEAR(angleGap(angles[32], 270), 0, 0.5f);
    EXPECT_NEAR(angleGap(angles[33], 315), 0, 0.5f) << "goes on past 270 the short way to 360";
}

TEST(RotateBox, ChangeRotTurnsAtOnceAndStartsAnotherChain) {
    TestEngine t;
    auto* box = place<RotateBox>(t.world(), {0, 0, 0});
    box->Speed = 4;
    box->Wait = 1;
    t.frames(2, kDt); // clock 0.5; the first chain's wait ends at 1.25
    ASSERT_TRUE(box->callOp("ChangeRot"));
    EXPECT_EQ(box->Rot, 90.0f);
    t.frames(1, kDt);
    EXPECT_NEAR(angleGap(angleOf(box->gameObject()), 90), 0, 1e-3f);
    t.frames(2, kDt); // clock 1.25: the first chain turns
    EXPECT_EQ(box->Rot, 180.0f);
    t.frames(1, kDt); // clock 1.5: the second chain turns
    EXPECT_EQ(box->Rot, 270.0f);
    EXPECT_EQ(t.world().scheduler().sequenceCount(), 2u);
}

} // namespace
