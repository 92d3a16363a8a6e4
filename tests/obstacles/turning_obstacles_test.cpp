// What the turning, scaling and wandering obstacles share: level files set their fields and
// reach their operations by name, and at time scale 0 they stand still with their waits held.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/loader.hpp"
#include "obstacles/PivotBox.hpp"
#include "obstacles/RandomMovement.hpp"
#include "obstacles/RotateBox.hpp"
#include "obstacles/Rotator.hpp"
#include "obstacles/ScaleBox.hpp"
#include "obstacles/ScaleSideBox.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::PivotBox;
using zentrik::RandomMovement;
using zentrik::RotateBox;
using zentrik::Rotator;
using zentrik::ScaleBox;
using zentrik::ScaleSideBox;

namespace {

// The first half reads the fields before any frame has run. The second half runs three frames and
// then calls operations by name, the way delayed calls reach them.
TEST(TurningObstacles, LevelFilesSetEveryFieldAndTheBoxReference) {
    TestEngine t;
    const auto layout = nlohmann::json::parse(R"({
        "name": "layout",
        "children": [
            {"name": "rotate", "components": [{"type": "RotateBox", "Speed": 3, "Wait": 1.5}]},
            {"name": "pivot", "components": [{"type": "PivotBox", "Box": "layout/pivot/box", "Speed": 5,
                                              "Wait": 2.5, "CHangePos": 0.75, "LoopNumber": 3,
                                              "Down": true, "Right": true}],
             "children": [{"name": "box", "position": [1, 0, 0]}]},
            {"name": "rotator", "components": [{"type": "Rotator", "Speed": 45}]},
            {"name": "scale", "components": [{"type": "ScaleBox", "ScaleRate": 0.5, "ScaleSpeed": 2,
                                              "canRotate": true, "RotateSpeed": 30}]},
            {"name": "side", "components": [{"type": "ScaleSideBox", "ScaleRate_X": 0.25, "ScaleRate_Y": 0.75,
                                             "ScaleSpeed_X": 1.5, "ScaleSpeed_Y": 2.5, "canRotate": true,
                                             "RotateSpeed": 60, "firstWait": 0.5}]},
            {"name": "wander", "components": [{"type": "RandomMovement", "moveSpeed": 1.5, "maxX": 2,
                                               "minX": -3, "maxY": 1, "minY": -0.5}]}
        ]})");
    // Box is given in the layout as a path that starts at the root's own name, so it can only be
    // resolved against the tree being built here.
    const eng::BuildResult r = eng::buildTemplate(t.world(), layout, "layout.json", {0, 0, 0});
    ASSERT_TRUE(r.ok()) << r.error;
    eng::GameObject& root = *r.roots.at(0);

    const auto& rotate = *root.child("rotate")->getComponent<RotateBox>();
    EXPECT_EQ(rotate.Speed, 3.0f);
    EXPECT_EQ(rotate.Wait, 1.5f);

    auto& pivot = *root.child("pivot")->getComponent<PivotBox>();
    // The reference must be the very object in this tree, so pointers are compared. The path here
    // starts below the root and therefore lacks the "layout" part.
    EXPECT_EQ(pivot.Box, root.findPath("pivot/box"));
    EXPECT_EQ(pivot.Speed, 5.0f);
    EXPECT_EQ(pivot.Wait, 2.5f);
    EXPECT_EQ(pivot.CHangePos, 0.75f);
    EXPECT_EQ(pivot.LoopNumber, 3);
    EXPECT_TRUE(pivot.Down);
    EXPECT_TRUE(pivot.Right);

    EXPECT_EQ(root.child("rotator")->getComponent<Rotator>()->Speed, 45.0f);

    const auto& scale = *root.child("scale")->getComponent<ScaleBox>();
    EXPECT_EQ(scale.ScaleRate, 0.5f);
    EXPECT_EQ(scale.ScaleSpeed, 2.0f);
    EXPECT_TRUE(scale.canRotate);
    EXPECT_EQ(scale.RotateSpeed, 30.0f);

    auto& side = *root.child("side")->getComponent<ScaleSideBox>();
    EXPECT_EQ(side.ScaleRate_X, 0.25f);
    EXPECT_EQ(side.ScaleRate_Y, 0.75f);
    EXPECT_EQ(side.ScaleSpeed_X, 1.5f);
    EXPECT_EQ(side.ScaleSpeed_Y, 2.5f);
    EXPECT_TRUE(side.canRotate);
    EXPECT_EQ(side.RotateSpeed, 60.0f);
    EXPECT_EQ(side.firstWait, 0.5f);

    const auto& wander = *root.child("wander")->getComponent<RandomMovement>();
    EXPECT_EQ(wander.moveSpeed, 1.5f);
    EXPECT_EQ(wander.maxX, 2.0f);
    EXPECT_EQ(wander.minX, -3.0f);
    EXPECT_EQ(wander.maxY, 1.0f);
    EXPECT_EQ(wander.minY, -0.5f);

    // The delayed call finds its operation by name; so do the pivot's calls.
    t.frames(3, kDt);
    // With firstWait 0.5 the call is armed at clock 0.25 and due at 0.75, which is the third
    // frame.
    EXPECT_TRUE(side.scaleActive);
    // The pivot's own Wait of 2.5 s is far from over at clock 0.75, and no frame runs between the
    // calls below. Each change of Rot, from -90 to 0 and back to -90, therefore comes from the
    // call just made.
    EXPECT_EQ(pivot.Rot, -90.0f);
    EXPECT_TRUE(pivot.callOp("ChangeRot"));
    EXPECT_EQ(pivot.Rot, 0.0f);
    EXPECT_TRUE(pivot.callOp("ChangeRot2"));
    EXPECT_EQ(pivot.Rot, -90.0f);
    EXPECT_TRUE(pivot.callOp("Reload"));
    EXPECT_EQ(pivot.Loop, 1.0f) << "a reloaded step starts at once";
}

TEST(TurningObstacles, AtTimeScaleZeroNothingMovesAndNoWaitRunsOut) {
    TestEngine t;
    eng::World& w = t.world();
    // Waits count from the first frame at clock 0.25, so a wait of 1 is due at 1.25. The three
    // waiting obstacles share that moment, which lets a single frame at the end check them
    // together.
    auto* rotate = place<RotateBox>(w, {0, 0, 0}, nullptr, "rotate");
    rotate->Speed = 2;
    rotate->Wait = 1; // first turn due at clock 1.25

    eng::GameObject* layout = w.createObject("layout");
    auto* pivot = place<PivotBox>(w, {0, 0, 0}, layout, "pivot");
    // The box has to be a child of the pivot and assigned before the first frame, as in a level
    // file.
    eng::GameObject* box = w.createObject("box", &pivot->gameObject());
    box->setLocalPosition({1, 0, 0});
    pivot->Box = box;
    pivot->Speed = 2;
    pivot->Wait = 1; // first step due at clock 1.25

    auto* rotator = place<Rotator>(w, {0, 0, 0}, nullptr, "rotator");
    auto* scale = place<ScaleBox>(w, {0, 0, 0}, nullptr, "scale");
    scale->canRotate = true;
    scale->RotateSpeed = 90;
    auto* side = place<ScaleSideBox>(w, {0, 0, 0}, nullptr, "side");
    side->firstWait = 1; // active from clock 1.25
    auto* wander = place<RandomMovement>(w, {0, 0, 0}, nullptr, "wander");
    wander->moveSpeed = 1;

    t.frames(3, kDt); // clock 0.75
    // Holds what can be seen, such as angles, sizes and places, together with inner state such as
    // Rot, Loop and the wanderer's target and timer. Progress that had no visible effect yet would
    // otherwise go unnoticed.
    struct Snapshot {
        float rotateAngle, rotateRot, pivotAngle, pivotRot, pivotY, pivotLoop, rotatorAngle;
        eng::Vec3 scaleSize, scaleEuler, sideSize, wanderAt;
        float wanderX, wanderY, wanderChange;
        bool sideActive;
        // The defaulted comparison goes through every member exactly, with no tolerance, so a
        // newly added member is compared without further work.
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [&] {
        return Snapshot{angleOf(rotate->gameObject()),   rotate->Rot,
                        angleOf(pivot->gameObject()),    pivot->Rot,
                        pivot->gameObject().position().y, pivot->Loop,
                        rotator->gameObject().localEuler().z, scale->gameObject().localScale(),
                        scale->gameObject().localEuler(), side->gameObject().localScale(),
                        wander->gameObject().localPosition(), wander->randomX,
                        wander->randomY,                 wander->tChange,
                        side->scaleActive};
    };
    // Taken at clock 0.75, with 0.5 s of each wait still to go.
    const Snapshot before = snapshot();
    const double clock = t.engine().time().clock;

    t.engine().time().timeScale = 0;
    // At normal speed 200 frames would be 50 seconds, many times the waits of 1 s. ASSERT ends the
    // test at the first frame that differs.
    for (int i = 0; i < 200; ++i) {
        t.frames(1, kDt);
        ASSERT_TRUE(snapshot() == before) << "frame " << i + 1 << " at time scale 0";
    }
    // The clock itself must not have crept on, because the frame counts below start from 0.75.
    EXPECT_EQ(t.engine().time().clock, clock);

    // Back to normal time the waits go on from where they stood: one more frame (clock 1.0)
    // is still short of them, the next (1.25) ends them all.
    t.engine().time().timeScale = 1;
    t.frames(1, kDt);
    EXPECT_EQ(rotate->Rot, 0.0f);
    EXPECT_EQ(pivot->Loop, 0.0f);
    EXPECT_FALSE(side->scaleActive);
    // The rotator and the scale box have no wait, so they must change in the very first frame
    // back, while the three checks above still find the waiting ones idle.
    EXPECT_NE(rotator->gameObject().localEuler().z, before.rotatorAngle);
    EXPECT_NE(scale->gameObject().localScale(), before.scaleSize);
    // Clock 1.25: the turn of 90 degrees, the first pivot step and the scaling all begin in this
    // one frame, exactly as they would have without the stop.
    t.frames(1, kDt);
    EXPECT_EQ(rotate->Rot, 90.0f);
    EXPECT_EQ(pivot->Loop, 1.0f);
    EXPECT_TRUE(side->scaleActive);
}

} // namespace
