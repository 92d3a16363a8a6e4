// PivotBox: a box rolled a quarter turn at a time about a pivot that moves up or down while the
// box is let go, LoopNumber turns one way, then back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "obstacles/PivotBox.hpp"
#include "obstacles/Rotator.hpp"
#include "obstacles/turning_support.hpp"
#include "support/test_engine.hpp"

using namespace turning;
using testing_support::TestEngine;
using zentrik::PivotBox;

namespace {

constexpr float kStep = 0.5f;    // CHangePos
constexpr float kLayoutY = 10;   // world y of the level layout, and so of the pivot at first

// A level layout at (0, 10) holding the pivot at local (1, 0), with the box one unit right of
// the pivot as the pivot's child.
struct Rig {
    eng::GameObject* layout;
    PivotBox* pivot;
    eng::GameObject* box;
    eng::GameObject& pivotObject() const { return pivot->gameObject(); }
};

Rig makeRig(eng::World& w, bool boxCarriesAComponent = false) {
    Rig r;
    r.layout = w.createObject("layout");
    r.layout->setLocalPosition({0, kLayoutY, 0});
    r.pivot = place<PivotBox>(w, {1, 0, 0}, r.layout, "pivot");
    r.box = w.createObject("box", &r.pivot->gameObject());
    r.box->setLocalPosition({1, 0, 0.25f});
    if (boxCarriesAComponent) r.box->addComponent<zentrik::Rotator>()->Speed = 0;
    r.pivot->Box = r.box;
    r.pivot->Speed = 4;   // x 0.25 s: each frame lands on the target
    r.pivot->Wait = 0.5f; // two frames
    r.pivot->CHangePos = kStep;
    r.pivot->LoopNumber = 2;
    return r;
}

eng::Vec3 rotated(eng::Vec3 v, float degrees) {
    const float r = degrees * 3.14159265358979f / 180;
    return {std::cos(r) * v.x - std::sin(r) * v.y, std::sin(r) * v.x + std::cos(r) * v.y, v.z};
}

void expectNear(eng::Vec3 a, eng::Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The rig after a frame has ended.
struct Seen {
    float y;        // pivot world y
    bool Down;
    float Loop;
    float Rot;
    float angle;    // pivot angle as the engine reports it
    bool letGo;     // the box hangs from the layout instead of the pivot
    eng::Vec3 boxAt; // box world position
    eng::Vec3 pivotAt;
};

std::vector<Seen> run(TestEngine& t, const Rig& r, int frames) {
    std::vector<Seen> out;
    for (int i = 0; i < frames; ++i) {
        t.frames(1, kDt);
        const eng::GameObject& p = r.pivotObject();
        out.push_back({p.position().y, r.pivot->Down, r.pivot->Loop, r.pivot->Rot, angleOf(p),
                       r.box->parent() != &p, r.box->position(), p.position()});
    }
    return out;
}

// ---------------------------------------------------------------------------------------

TEST(PivotBox, GivesTheBoxAQuarterTurnAboutItsStartingPivotOnTheFirstFrame) {
    for (bool down : {false, true}) {
        SCOPED_TRACE(down ? "Down" : "not Down");
        TestEngine t;
        Rig r = makeRig(t.world());
        r.pivot->Down = down;
        r.pivot->Speed = 2; // half of what is left per frame
        const std::vector<Seen> seen = run(t, r, 2);

        const float turn = down ? -90.0f : 90.0f;
        EXPECT_EQ(r.pivot->LevelRoot, r.layout);
        EXPECT_EQ(seen[0].Rot, turn);
        EXPECT_NEAR(angleGap(seen[0].angle, turn / 2), 0, 1e-3f);
        EXPECT_NEAR(angleGap(seen[1].angle, turn * 3 / 4), 0, 1e-3f);
        expectNear(seen[1].boxAt, eng::Vec3{1, kLayoutY, 0} + rotated({1, 0, 0.25f}, turn * 3 / 4));
        for (const Seen& s : seen) {
            EXPECT_EQ(s.y, kLayoutY) << "the pivot stays put during the first wait";
            EXPECT_FALSE(s.letGo);
            EXPECT_EQ(s.Loop, 0.0f);
            EXPECT_EQ(s.Down, down);
        }
    }
}

struct RollCase {
    bool Down;  // as authored
    bool Right;
};

TEST(PivotBox, RollsLoopNumberTurnsOneWayThenBackWithThePivotMovingWhileTheBoxIsLetGo) {
    // After each frame, for Down false and Right false (s = +CHangePos): the pivot's offset in
    // steps of s, Down, Loop, Rot and the angle shown in quarter turns, and whether the box is
    // let go.
    struct Frame {
        int y;
        bool Down;
        int Loop;
        int Rot;
        int angle;
        bool letGo;
    };
    const std::vector<Frame> expected = {
        {0, false, 0, 1, 1, false}, // 1: the first-frame turn; the first wait runs
        {0, false, 0, 1, 1, false}, // 2
        {1, false, 1, 1, 1, true},  // 3: wait over: let go, the pivot moves by s
        {1, false, 1, 1, 1, false}, // 4: taken back
        {1, false, 1, 2, 1, false}, // 5: the next target
        {1, false, 1, 2, 2, false}, // 6: turned about the moved pivot
        {2, false, 2, 2, 2, true},  // 7
        {2, false, 2, 2, 2, false}, // 8
        {2, false, 2, 3, 2, false}, // 9
        {2, false, 2, 3, 3, false}, // 10
        {3, true, 0, 3, 3, true},   // 11: far end: out by s ...
        {3, true, 1, 3, 3, true},   // 12: ... taken back and let go again at once ...
        {2, true, 1, 3, 3, true},   // 13: ... and straight back by -s
        {2, true, 1, 3, 3, false},  // 14
        {2, true, 1, 2, 3, false},  // 15: turning back, about the same pivot as the last turn
        {2, true, 1, 2, 2, false},  // 16
        {1, true, 2, 2, 2, true},   // 17
        {1, true, 2, 2, 2, false},  // 18
        {1, true, 2, 1, 2, false},  // 19
        {1, true, 2, 1, 1, false},  // 20
        {0, false, 0, 1, 1, true},  // 21: near end: back by -s without a turn ...
        {0, false, 1, 1, 1, true},  // 22: ... and the next step at once, without a wait ...
        {1, false, 1, 1, 1, true},  // 23: ... out by s again
        {1, false, 1, 1, 1, false}, // 24
        {1, false, 1, 2, 1, false}, // 25: as in frame 5: the second cycle
        {1, false, 1, 2, 2, false}, // 26
        {2, false, 2, 2, 2, true},  // 27
    };
    const std::vector<RollCase> cases = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const RollCase& c : cases) {
        SCOPED_TRACE(std::string(c.Down ? "Down" : "not Down") + (c.Right ? ", Right" : ""));
        TestEngine t;
        Rig r = makeRig(t.world());
        r.pivot->Down = c.Down;
        r.pivot->Right = c.Right;
        const std::vector<Seen> seen = run(t, r, static_cast<int>(expected.size()));

        // Right flips the moves; Down as authored mirrors the whole roll.
        const float moveSign = (c.Right ? -1.0f : 1.0f) * (c.Down ? -1.0f : 1.0f);
        const float turnSign = c.Down ? -1.0f : 1.0f;
        eng::Vec3 boxBefore = eng::Vec3{1, kLayoutY, 0} + eng::Vec3{1, 0, 0.25f};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            const Frame& e = expected[i];
            const Seen& s = seen[i];
            EXPECT_NEAR(s.y, kLayoutY + moveSign * kStep * e.y, 1e-5f);
            EXPECT_EQ(s.Down, e.Down != c.Down);
            EXPECT_EQ(s.Loop, static_cast<float>(e.Loop));
            EXPECT_EQ(s.Rot, turnSign * 90.0f * e.Rot);
            EXPECT_NEAR(angleGap(s.angle, turnSign * 90.0f * e.angle), 0, 1e-3f);
            EXPECT_EQ(s.letGo, e.letGo);
            EXPECT_EQ(s.pivotAt.x, 1.0f) << "the pivot moves along y only";
            // The box moves only when the pivot turns with it attached: about the pivot.
            const int turned = e.angle - (i == 0 ? 0 : expected[i - 1].angle);
            const eng::Vec3 boxNow =
                turned == 0 ? boxBefore : s.pivotAt + rotated(boxBefore - s.pivotAt, turnSign * 90.0f * turned);
            expectNear(s.boxAt, boxNow);
            boxBefore = s.boxAt;
        }
        EXPECT_FALSE(r.pivot->GetReload);
        EXPECT_EQ(t.world().scheduler().sequenceCount(), 1u) << "one chain of steps";
    }
}

TEST(PivotBox, WithLoopNumberZeroOnlyTheFirstTurnIsMadeAndThePivotGoesOutAndBackWithoutWaits) {
    TestEngine t;
    Rig r = makeRig(t.world());
    r.pivot->LoopNumber = 0;
    const std::vector<Seen> seen = run(t, r, 40);
    const eng::Vec3 boxAfterTheTurn = seen[0].boxAt;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const int n = static_cast<int>(i) + 1;
        const int phase = (n - 3) % 4; // from frame 3 on: out, taken back, back, taken back
        const bool out = n >= 3 && phase < 2;
        EXPECT_NEAR(seen[i].y, kLayoutY + (out ? kStep : 0), 1e-5f);
        EXPECT_EQ(seen[i].Down, n >= 3 && (phase == 0 || phase == 3));
        EXPECT_EQ(seen[i].Loop, 0.0f);
        EXPECT_EQ(seen[i].Rot, 90.0f);
        EXPECT_NEAR(angleGap(seen[i].angle, 90), 0, 1e-3f);
        expectNear(seen[i].boxAt, boxAfterTheTurn);
    }
    EXPECT_FALSE(r.pivot->GetReload);
    EXPECT_EQ(t.world().scheduler().sequenceCount(), 1u);
}

TEST(PivotBox, WithoutAParentTheBoxIsLetGoToTheTopLevel) {
    TestEngine t;
    auto* pivot = place<PivotBox>(t.world(), {1, 2, 0}, nullptr, "pivot");
    eng::GameObject* box = t.world().createObject("box", &pivot->gameObject());
    box->setLocalPosition({1, 0, 0});
    pivot->Box = box;
    pivot->Speed = 4;
    pivot->Wait = 0.5f;
    pivot->CHangePos = kStep;
    t.frames(3, kDt);
    EXPECT_EQ(pivot->LevelRoot, nullptr);
    EXPECT_EQ(box->parent(), nullptr);
    expectNear(box->position(), {1, 3, 0});
    EXPECT_NEAR(pivot->gameObject().position().y, 2 + kStep, 1e-5f);
    t.frames(1, kDt);
    EXPECT_EQ(box->parent(), &pivot->gameObject());
    expectNear(box->position(), {1, 3, 0});
}

struct GoneCase {
    std::string name;
    int goneAfter;       // frames run before the box is destroyed; -1: no box at all
    bool boxComponent;   // the box carries a component of its own
    float Rot;           // what is left once the chain has ended
    int y;               // pivot offset, in steps of CHangePos
    float Loop;
    bool Down;
};

TEST(PivotBox, AMissingOrDestroyedBoxEndsTheChainAtTheNextCheckWhileTheEasingGoesOn) {
    const std::vector<GoneCase> cases = {
        {"empty reference", -1, false, 90, 0, 0, false},
        {"destroyed before the first frame", 0, false, 90, 0, 0, false},
        {"destroyed during the wait: no let-go", 1, true, 90, 0, 1, false},
        {"destroyed while let go: not taken back", 3, false, 90, 1, 1, false},
        {"destroyed once taken back: the next step ends at once", 4, true, 180, 1, 1, false},
        {"destroyed in the far-end turnaround", 11, false, 270, 3, 0, true},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        Rig r = makeRig(t.world(), c.boxComponent);
        r.pivot->Speed = 2; // half of what is left per frame: the easing takes frames to finish
        if (c.goneAfter < 0) {
            t.world().destroy(*r.box);
            r.pivot->Box = nullptr;
        }
        if (c.goneAfter >= 0) {
            t.frames(c.goneAfter, kDt);
            t.world().destroy(*r.box);
        }
        t.frames(1, kDt);
        // Any later frame shows the same, apart from the easing.
        std::vector<float> angles;
        for (int i = 0; i < 40; ++i) {
            t.frames(1, kDt);
            angles.push_back(angleOf(r.pivotObject()));
            EXPECT_NEAR(r.pivotObject().position().y, kLayoutY + kStep * c.y, 1e-5f);
            EXPECT_EQ(r.pivot->Rot, c.Rot);
            EXPECT_EQ(r.pivot->Loop, c.Loop);
            EXPECT_EQ(r.pivot->Down, c.Down);
        }
        EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u) << "no step is left or started";
        EXPECT_NEAR(angleGap(angles.back(), c.Rot), 0, 1e-3f) << "the pivot still turns to its last target";
        EXPECT_EQ(t.world().find("layout/box"), nullptr);
        EXPECT_EQ(t.world().find("layout/pivot/box"), nullptr);
    }
}

TEST(PivotBox, TheBoxGoingEndsTheChainBeforeTheEasingIsDoneWithTheLastTarget) {
    TestEngine t;
    Rig r = makeRig(t.world());
    r.pivot->Speed = 2;
    t.frames(4, kDt); // taken back after the first step; the next target follows in frame 5
    t.world().destroy(*r.box);
    t.frames(2, kDt);
    EXPECT_EQ(r.pivot->Rot, 180.0f);
    // Frame 6 covers half the turn from 90 towards 180.
    EXPECT_NEAR(angleGap(angleOf(r.pivotObject()), 135), 0, 1e-2f);
    t.frames(1, kDt);
    EXPECT_NEAR(angleGap(angleOf(r.pivotObject()), 157.5f), 0, 1e-2f);
}

TEST(PivotBox, AnObjectMadeAfterTheBoxWentIsNotTakenForIt) {
    TestEngine t;
    Rig r = makeRig(t.world(), true);
    t.frames(1, kDt);
    eng::GameObject* const gone = r.box;
    t.world().destroy(*r.box);
    t.frames(1, kDt); // the box is removed at the end of this frame, during the first wait
    // New objects, one of which may well take the removed box's place in memory.
    std::vector<eng::GameObject*> made;
    for (int i = 0; i < 8; ++i) {
        eng::GameObject* o = t.world().createObject("newcomer");
        o->addComponent<zentrik::Rotator>()->Speed = 0;
        made.push_back(o);
    }
    t.frames(20, kDt);
    EXPECT_EQ(r.pivot->Box, gone) << "the reference itself is left as it was";
    EXPECT_EQ(r.pivot->Loop, 1.0f) << "the step ended at its check before letting go";
    EXPECT_NEAR(r.pivotObject().position().y, kLayoutY, 1e-6f);
    EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u);
    for (eng::GameObject* o : made) EXPECT_EQ(o->parent(), nullptr) << "nothing else is rolled";
}

} // namespace
