// What all shuttling obstacles share: level files can set their fields, zero travel and zero
// speed, the spin, standing still at time scale 0, and going with their object.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/loader.hpp"
#include "obstacles/CenterBox.hpp"
#include "obstacles/FallBox.hpp"
#include "obstacles/GoBackBox.hpp"
#include "obstacles/Saw.hpp"
#include "obstacles/ShakeBox.hpp"
#include "obstacles/shuttling_support.hpp"
#include "support/test_engine.hpp"

using namespace shuttling;
using testing_support::TestEngine;
using zentrik::CenterBox;
using zentrik::FallBox;
using zentrik::GoBackBox;
using zentrik::Saw;
using zentrik::ShakeBox;

namespace {

// ---------------------------------------------------------------------------------------
// level files

TEST(ShuttlingObstacles, LevelFilesSetEveryFieldAndTheDelayedCallFindsMoveable) {
    // Each value in the layout differs from the field's default, so a field the loader skipped
    // would fail its check. For instance Saw turns Rotate off because it starts on. The numbers
    // are exact in binary, which lets the checks below compare floats with EXPECT_EQ.
    TestEngine t;
    const auto layout = nlohmann::json::parse(R"({
        "name": "layout",
        "children": [
            {"name": "center", "components": [{"type": "CenterBox", "ChangePos": 1.5, "speed": 2, "Wait": 0.75}]},
            {"name": "fall", "components": [{"type": "FallBox", "ChangePos": 2.5, "speed": 3, "Wait": 1.25,
                                             "Invers": true, "Rotate": true, "FirstWait": 0.5}]},
            {"name": "goback", "components": [{"type": "GoBackBox", "ChangePos": 3.5, "speed": 4, "Wait": 1.5,
                                               "Invers": true, "Rotate": true, "Angle": true, "AngleSpeed": 0.25,
                                               "AngleInvers": true}]},
            {"name": "shake", "components": [{"type": "ShakeBox", "ChangePos": 4.5, "speed": 5, "Wait": 1.75,
                                              "Invers": true, "Rotate": true, "RotateSpeed": 90}]},
            {"name": "saw", "components": [{"type": "Saw", "Move": true, "Horizontal": true, "Rotate": false,
                                            "Invers": true, "ChangePos": [0.5, 0.25], "speed": 6, "Wait": 2,
                                            "FirstWait": 0.125}]}
        ]})");
    // No frame is run in this test, so the fields are read as the loader left them, before any
    // obstacle has moved or begun a wait.
    const eng::BuildResult r = eng::buildTemplate(t.world(), layout, "layout.json", {0, 0, 0});
    // Stops here on a failed build, with the loader's message, since everything below needs the
    // root object.
    ASSERT_TRUE(r.ok()) << r.error;
    eng::GameObject& root = *r.roots.at(0);

    const auto& center = *root.child("center")->getComponent<CenterBox>();
    EXPECT_EQ(center.ChangePos, 1.5f);
    EXPECT_EQ(center.speed, 2.0f);
    EXPECT_EQ(center.Wait, 0.75f);

    const auto& fall = *root.child("fall")->getComponent<FallBox>();
    EXPECT_EQ(fall.ChangePos, 2.5f);
    EXPECT_EQ(fall.speed, 3.0f);
    EXPECT_EQ(fall.Wait, 1.25f);
    EXPECT_TRUE(fall.Invers);
    EXPECT_TRUE(fall.Rotate);
    EXPECT_EQ(fall.FirstWait, 0.5f);

    const auto& goback = *root.child("goback")->getComponent<GoBackBox>();
    EXPECT_EQ(goback.ChangePos, 3.5f);
    EXPECT_EQ(goback.speed, 4.0f);
    EXPECT_EQ(goback.Wait, 1.5f);
    EXPECT_TRUE(goback.Invers);
    EXPECT_TRUE(goback.Rotate);
    EXPECT_TRUE(goback.Angle);
    EXPECT_EQ(goback.AngleSpeed, 0.25f);
    EXPECT_TRUE(goback.AngleInvers);

    const auto& shake = *root.child("shake")->getComponent<ShakeBox>();
    EXPECT_EQ(shake.ChangePos, 4.5f);
    EXPECT_EQ(shake.speed, 5.0f);
    EXPECT_EQ(shake.Wait, 1.75f);
    EXPECT_TRUE(shake.Invers);
    EXPECT_TRUE(shake.Rotate);
    EXPECT_EQ(shake.RotateSpeed, 90.0f);

    const auto& saw = *root.child("saw")->getComponent<Saw>();
    EXPECT_TRUE(saw.Move);
    EXPECT_TRUE(saw.Horizontal);
    EXPECT_FALSE(saw.Rotate);
    EXPECT_TRUE(saw.Invers);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(saw.ChangePos, (eng::Vec2{0.5f, 0.25f}));
    EXPECT_EQ(saw.speed, 6.0f);
    EXPECT_EQ(saw.Wait, 2.0f);
    EXPECT_EQ(saw.FirstWait, 0.125f);

    // A delayed call names its operation by string, so the compiler can't notice a missing
    // registration. Each class has to offer "Moveable" in its own class info, and without an
    // argument.
    for (const char* cls : {"CenterBox", "FallBox", "GoBackBox", "ShakeBox", "Saw"}) {
        const eng::ClassInfo* info = eng::Registry::find(cls);
        // ASSERT rather than EXPECT here and for the operation, because the next step dereferences
        // the pointer and a null would crash the whole test run.
        ASSERT_NE(info, nullptr) << cls;
        const eng::OpInfo* op = info->findOp("Moveable");
        ASSERT_NE(op, nullptr) << cls;
        EXPECT_EQ(op->argKind, eng::ArgKind::None) << cls;
    }
}

// The obstacles are built as plain local objects, with no world and no frames, so what is read is
// purely what construction leaves in the fields. The f suffix matters in the checks of 0.1f: the
// double 0.1 is a different number and would not compare equal.
TEST(ShuttlingObstacles, FieldsStartAtTheirDefaults) {
    const CenterBox center;
    EXPECT_EQ(center.ChangePos, 0.0f);
    EXPECT_EQ(center.speed, 0.1f);
    EXPECT_EQ(center.Wait, 0.5f);
    // The starting direction is relied on further down: the zero travel test expects the first
    // flip to give 1, and the zero speed test takes -1 to mean that no leg has ended.
    EXPECT_EQ(center.Direction, -1);

    const FallBox fall;
    EXPECT_EQ(fall.ChangePos, 0.0f);
    EXPECT_EQ(fall.speed, 0.1f);
    EXPECT_EQ(fall.Wait, 0.5f);
    EXPECT_FALSE(fall.Invers);
    EXPECT_FALSE(fall.Rotate);
    EXPECT_EQ(fall.FirstWait, 0.0f);

    const GoBackBox goback;
    EXPECT_EQ(goback.ChangePos, 0.0f);
    EXPECT_EQ(goback.speed, 0.1f);
    EXPECT_EQ(goback.Wait, 0.5f);
    EXPECT_FALSE(goback.Invers);
    EXPECT_FALSE(goback.Rotate);
    EXPECT_FALSE(goback.Angle);
    EXPECT_EQ(goback.AngleSpeed, 0.1f);
    EXPECT_FALSE(goback.AngleInvers);

    const ShakeBox shake;
    EXPECT_EQ(shake.ChangePos, 0.0f);
    EXPECT_EQ(shake.speed, 0.1f);
    EXPECT_EQ(shake.Wait, 0.5f);
    EXPECT_FALSE(shake.Invers);
    EXPECT_FALSE(shake.Rotate);
    EXPECT_EQ(shake.RotateSpeed, 0.0f);

    const Saw saw;
    EXPECT_FALSE(saw.Move);
    EXPECT_FALSE(saw.Horizontal);
    EXPECT_TRUE(saw.Rotate);
    EXPECT_FALSE(saw.Invers);
    EXPECT_EQ(saw.ChangePos, (eng::Vec2{0, 0}));
    EXPECT_EQ(saw.speed, 0.1f);
    EXPECT_EQ(saw.Wait, 0.5f);
    EXPECT_EQ(saw.FirstWait, 0.0f);
    EXPECT_EQ(saw.Direction, -1);
}

// ---------------------------------------------------------------------------------------
// world position

struct WorldCase {
    const char* name;
    // Returns the base type so that different obstacles fit in one table. The turningPoints
    // function of the same row casts back to the real type, so the two must be changed together.
    std::function<eng::Component*(eng::World&, eng::GameObject* parent)> make;
    std::function<std::vector<float>(const eng::Component&)> turningPoints;
    std::vector<float> wantTurningPoints;
    eng::Vec3 firstShown; // world position shown by the first frame
};

// Local and world coordinates are kept far apart, so mixing them up shows at once: a CenterBox
// that took its turning points from local x 1 would report 0.5 and 1.5 instead of 10.5 and 11.5.
TEST(ShuttlingObstacles, AllButShakeBoxWorkInWorldPositionUnderAMovedParent) {
    // Placed at local (1, 2) under a parent at (10, 20): world (11, 22). Half travels 0.5.
    const std::vector<WorldCase> cases = {
        {"CenterBox",
         [](eng::World& w, eng::GameObject* parent) {
             auto* b = place<CenterBox>(w, {1, 2, 0}, parent);
             b->ChangePos = 0.5f;
             b->speed = 1;
             return b;
         },
         [](const eng::Component& c) {
             // This cast is unchecked and holds only because make in the same row placed a
             // CenterBox.
             const auto& b = static_cast<const CenterBox&>(c);
             return std::vector<float>{b.FirstPos, b.PosA, b.PosB};
         },
         {11, 10.5f, 11.5f}, {10.75f, 22, 0}},
        {"FallBox",
         [](eng::World& w, eng::GameObject* parent) {
             // FallBox travels along y: from 22 down to 21.5, and the first step of 1 x 0.25 shows
             // 21.75 while x stays at 11.
             auto* b = place<FallBox>(w, {1, 2, 0}, parent);
             b->ChangePos = 0.5f;
             b->speed = 1;
             return b;
         },
         [](const eng::Component& c) {
             const auto& b = static_cast<const FallBox&>(c);
             return std::vector<float>{b.PosA, b.PosB};
         },
         {22, 21.5f}, {11, 21.75f, 0}},
        {"GoBackBox",
         [](eng::World& w, eng::GameObject* parent) {
             auto* b = place<GoBackBox>(w, {1, 2, 0}, parent);
             b->ChangePos = 0.5f;
             b->speed = 1;
             return b;
         },
         [](const eng::Component& c) {
             // YPos is the height at the start, 22. It is listed with the x turning points, which
             // run left from 11 to 10.5.
             const auto& b = static_cast<const GoBackBox&>(c);
             return std::vector<float>{b.PosA, b.PosB, b.YPos};
         },
         {11, 10.5f, 22}, {10.75f, 22, 0}},
        {"Saw",
         [](eng::World& w, eng::GameObject* parent) {
             auto* s = place<Saw>(w, {1, 2, 0}, parent);
             s->Move = true;
             // Both axes get a travel, so both corners can be checked: PosA is left and up (10.5,
             // 22.5), PosB right and down (11.5, 21.5). Horizontal stays false, so only y moves,
             // and the first step goes up to 22.25.
             s->ChangePos = {0.5f, 0.5f};
             s->speed = 1;
             return s;
         },
         [](const eng::Component& c) {
             const auto& s = static_cast<const Saw&>(c);
             return std::vector<float>{s.PosA.x, s.PosA.y, s.PosA.z, s.PosB.x, s.PosB.y, s.PosB.z};
         },
         {10.5f, 22.5f, 0, 11.5f, 21.5f, 0}, {11, 22.25f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        eng::GameObject* parent = t.world().createObject("layout");
        parent->setPosition({10, 20, 0});
        eng::Component* o = c.make(t.world(), parent);
        // One frame is enough for the obstacle to note its turning points and take its first step,
        // so both can be checked together.
        t.frames(1, kDt);
        EXPECT_EQ(c.turningPoints(*o), c.wantTurningPoints);
        const ShuttleProbe::Seen& first = probeOf(*o).seen.at(0);
        EXPECT_FLOAT_EQ(first.world.x, c.firstShown.x);
        EXPECT_FLOAT_EQ(first.world.y, c.firstShown.y);
        // Taking off the parent's (10, 20) shows that the obstacle itself moved and the parent did
        // not: for CenterBox, 10.75 - 10 leaves local x 0.75.
        EXPECT_FLOAT_EQ(first.local.x, c.firstShown.x - 10);
        EXPECT_FLOAT_EQ(first.local.y, c.firstShown.y - 20);
    }
}

// ---------------------------------------------------------------------------------------
// zero travel, zero speed

// An obstacle made for a case, and its direction where it has one.
struct Made {
    // The world owns the component. These pointers are good only while the test's engine lives and
    // the obstacle has not been destroyed.
    eng::Component* obstacle;
    // Points at the live field instead of holding a copy, so a test can follow its changes from
    // frame to frame. It stays null for obstacles whose case has no direction to watch.
    const int* direction = nullptr;
};

struct ZeroTravelCase {
    const char* name;
    std::function<Made(eng::World&)> make;
};

// ChangePos is left at 0, so both turning points lie on the starting position and a leg is over as
// soon as it begins. The flip of Direction is then the only visible trace of a restart.
TEST(ShuttlingObstacles, ZeroTravelStaysPutAndRestartsEveryWaitWithADirectionFlip) {
    const std::vector<ZeroTravelCase> cases = {
        {"CenterBox",
         [](eng::World& w) {
             auto* b = place<CenterBox>(w, {2, 1, 0});
             b->speed = 1;
             return Made{b, &b->Direction};
         }},
        {"Saw",
         [](eng::World& w) {
             auto* s = place<Saw>(w, {2, 1, 0});
             s->Move = true;
             s->Rotate = false;
             s->speed = 1;
             return Made{s, &s->Direction};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        const Made m = c.make(t.world());
        std::vector<int> directions;
        // Read after each frame: Direction starts at -1, the leg in frame 1 turns it to 1, the
        // pause covers frame 2, and the next leg in frame 3 turns it back to -1. Eight frames show
        // four such restarts.
        for (int i = 0; i < 8; ++i) {
            t.frames(1, kDt);
            directions.push_back(*m.direction);
        }
        // Every leg ends at once; a pause of 0.5 s is two frames.
        EXPECT_EQ(directions, (std::vector<int>{1, 1, -1, -1, 1, 1, -1, -1}));
        // The position has to hold exactly; even one step of 0.25 taken before the end of a leg
        // was noticed would show here.
        EXPECT_EQ(xs(*m.obstacle), repeated(2, 8));
        EXPECT_EQ(ys(*m.obstacle), repeated(1, 8));
    }
}

struct ZeroSpeedCase {
    const char* name;
    std::function<Made(eng::World&)> make;
    // The frame number counts from 1, and the result is a local position. These obstacles have no
    // parent, so it equals the world position.
    std::function<eng::Vec3(int frame)> shown; // where frame 1, 2, ... shows the obstacle
};

// Without speed no bound can be reached, so a run that waits for one must stay in its first leg
// for good instead of pausing and restarting. The last case is the exception, because its bounds
// coincide with its start.
TEST(ShuttlingObstacles, AtSpeedZeroTheFirstLegNeverEndsUnlessAlreadyPastItsBound) {
    const std::vector<ZeroSpeedCase> cases = {
        {"CenterBox",
         [](eng::World& w) {
             auto* b = place<CenterBox>(w, {2, 1, 0});
             b->ChangePos = 1;
             b->speed = 0;
             return Made{b, &b->Direction};
         },
         [](int) { return eng::Vec3{2, 1, 0}; }},
        {"Saw",
         [](eng::World& w) {
             auto* s = place<Saw>(w, {2, 1, 0});
             s->Move = true;
             s->ChangePos = {0, 1};
             s->speed = 0;
             return Made{s, &s->Direction};
         },
         [](int) { return eng::Vec3{2, 1, 0}; }},
        {"GoBackBox keeps drifting, never jumps back",
         [](eng::World& w) {
             // The sideways run has no speed, but the drift along y has its own: 1 x 0.25 down per
             // frame. From y 1 it shows 0.75 in frame 1, 0 in frame 4 and -9 in frame 40. A jump
             // back would break this straight line.
             auto* b = place<GoBackBox>(w, {2, 1, 0});
             b->ChangePos = 1;
             b->speed = 0;
             b->Angle = true;
             b->AngleSpeed = 1;
             return Made{b};
         },
         [](int k) { return eng::Vec3{2, 1 - 0.25f * k, 0}; }},
        {"ShakeBox never snaps to the centre",
         [](eng::World& w) {
             // The bounds are -0.1 and 1.1 around the start at 0.5. Neither is reached, so x must
             // stay at 0.5; a 0 would mean that the snap after a full swing had happened.
             auto* b = place<ShakeBox>(w, {0.5f, 1, 0});
             b->ChangePos = 0.6f;
             b->speed = 0;
             return Made{b};
         },
         [](int) { return eng::Vec3{0.5f, 1, 0}; }},
        {"ShakeBox already at its bounds finishes its first swing at once",
         [](eng::World& w) {
             // ChangePos stays 0, so both bounds are 0.5, the very place where the box stands. The
             // swing is complete within the first frame, and the snap to local x 0 shows from
             // frame 1 on.
             auto* b = place<ShakeBox>(w, {0.5f, 1, 0});
             b->speed = 0;
             return Made{b};
         },
         [](int) { return eng::Vec3{0, 1, 0}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        const Made m = c.make(t.world());
        t.frames(40, kDt); // ten seconds: twenty pauses' worth
        const auto& seen = probeOf(*m.obstacle).seen;
        // The loop below indexes by frame number, so the probe must have noted exactly one entry
        // per frame.
        ASSERT_EQ(seen.size(), 40u);
        for (int k = 1; k <= 40; ++k) {
            const eng::Vec3 want = c.shown(k);
            const eng::Vec3 got = seen[k - 1].local;
            EXPECT_EQ(got.x, want.x) << "frame " << k;
            EXPECT_EQ(got.y, want.y) << "frame " << k;
            EXPECT_EQ(got.z, want.z) << "frame " << k;
        }
        // Only the CenterBox and Saw cases fill this in. A finished leg would have flipped the
        // starting -1.
        if (m.direction) {
            EXPECT_EQ(*m.direction, -1) << "the first run never ended";
        }
    }
}

// ---------------------------------------------------------------------------------------
// spin

struct SpinCase {
    const char* name;
    std::function<eng::Component*(eng::World&)> make;
    // Speed in degrees per second x 0.25. ShakeBox with RotateSpeed -40 gives -10; the 125 of
    // FallBox and GoBackBox corresponds to 500 degrees per second, and Saw's 100 to 400.
    float degreesPerFrame; // at frames of 0.25 s
};

// Each obstacle that can be switched is listed both ways. Saw spins unless told otherwise, and
// does so here with Move left false, so the spin doesn't depend on a run.
TEST(ShuttlingObstacles, SpinningMembersTurnEveryFrameAtTheirOwnSpeed) {
    const std::vector<SpinCase> cases = {
        {"FallBox", [](eng::World& w) { auto* b = place<FallBox>(w, {}); b->Rotate = true; return b; }, 125},
        {"FallBox not rotating", [](eng::World& w) { return place<FallBox>(w, {}); }, 0},
        {"GoBackBox", [](eng::World& w) { auto* b = place<GoBackBox>(w, {}); b->Rotate = true; return b; }, 125},
        {"GoBackBox not rotating", [](eng::World& w) { return place<GoBackBox>(w, {}); }, 0},
        {"ShakeBox",
         [](eng::World& w) {
             auto* b = place<ShakeBox>(w, {});
             b->Rotate = true;
             b->RotateSpeed = -40;
             return b;
         },
         -10},
        {"ShakeBox not rotating",
         [](eng::World& w) {
             // A RotateSpeed alone must have no effect while Rotate is false.
             auto* b = place<ShakeBox>(w, {});
             b->RotateSpeed = 40;
             return b;
         },
         0},
        {"Saw", [](eng::World& w) { return place<Saw>(w, {}); }, 100},
        {"Saw not rotating", [](eng::World& w) { auto* s = place<Saw>(w, {}); s->Rotate = false; return s; }, 0},
        {"CenterBox", [](eng::World& w) { return place<CenterBox>(w, {}); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        eng::Component* o = c.make(t.world());
        // Starting from uneven angles shows that the spin adds to the z angle already there and
        // leaves x and y alone.
        o->gameObject().setLocalEuler({10, 20, 30});
        t.frames(5, kDt);
        std::vector<float> want;
        // The angle is expected to run on without wrapping: FallBox goes 155, 280, 405, 530, 655,
        // and the negative ShakeBox goes 20, 10, 0, -10, -20.
        for (int k = 1; k <= 5; ++k) want.push_back(30 + c.degreesPerFrame * k);
        EXPECT_EQ(angles(*o), want) << "from the first frame on";
        for (const auto& s : probeOf(*o).seen) {
            EXPECT_EQ(s.euler.x, 10);
            EXPECT_EQ(s.euler.y, 20);
        }
    }
}

// ---------------------------------------------------------------------------------------
// first wait

struct FirstWaitCase {
    const char* name;
    std::function<eng::Component*(eng::World&)> make;
    // Start height 2 with one step of 0.25 applied: FallBox goes down to 1.75, Saw goes up to
    // 2.25.
    float firstStep;       // y shown by the frame of the first step
    float degreesPerFrame; // spin at frames of 0.25 s
};

// Both reach their first run through the delayed call "Moveable".
TEST(ShuttlingObstacles, FirstWaitDelaysTheFirstRunOfFallBoxAndSawButNotTheSpin) {
    const std::vector<FirstWaitCase> cases = {
        {"FallBox",
         [](eng::World& w) {
             auto* b = place<FallBox>(w, {0, 2, 0});
             b->ChangePos = 0.6f;
             b->speed = 1;
             b->Rotate = true;
             b->FirstWait = 1;
             return b;
         },
         1.75f, 125},
        {"Saw",
         [](eng::World& w) {
             auto* s = place<Saw>(w, {0, 2, 0});
             s->Move = true;
             s->ChangePos = {0, 0.6f};
             s->speed = 1;
             s->FirstWait = 1;
             return s;
         },
         2.25f, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        eng::Component* o = c.make(t.world());
        t.frames(5, kDt);
        // Armed on the first frame (game clock 0.25), due at 1.25: the fifth frame.
        EXPECT_EQ(ys(*o), (std::vector<float>{2, 2, 2, 2, c.firstStep}));
        // The spin is counted from frame 1, so the first four values, up to 500 for FallBox, fall
        // in frames where y still stands at 2.
        std::vector<float> spin;
        for (int k = 1; k <= 5; ++k) spin.push_back(c.degreesPerFrame * k);
        EXPECT_EQ(angles(*o), spin);
    }
}

// ---------------------------------------------------------------------------------------
// time scale 0

TEST(ShuttlingObstacles, AtTimeScaleZeroNothingMovesOrSpinsAndNoPauseRunsOut) {
    // The four obstacles are set up so that the clock stops them in different states: moving,
    // pausing, waiting for the first call, and moving while spinning. One run then covers each
    // kind of progress that time scale 0 has to hold.
    TestEngine t;
    eng::World& w = t.world();
    auto* center = place<CenterBox>(w, {0, 0, 0}, nullptr, "center"); // mid-leg when time stops
    center->ChangePos = 0.9f;
    center->speed = 1;
    auto* fall = place<FallBox>(w, {0, 2, 0}, nullptr, "fall"); // pausing at the far end
    fall->ChangePos = 0.3f;
    fall->speed = 1;
    auto* saw = place<Saw>(w, {0, 0, 0}, nullptr, "saw"); // first call still pending
    saw->Move = true;
    saw->ChangePos = {0, 1};
    saw->speed = 1;
    saw->FirstWait = 1;
    auto* shake = place<ShakeBox>(w, {0, 0, 0}, nullptr, "shake"); // moving and spinning
    shake->ChangePos = 0.9f;
    shake->speed = 1;
    shake->Rotate = true;
    shake->RotateSpeed = 40;
    const std::vector<eng::Component*> all = {center, fall, saw, shake};

    // Gathers local position and angles of all four, read afresh at each call, into one list that
    // can be compared exactly with ==.
    auto state = [&] {
        std::vector<float> s;
        for (eng::Component* c : all) {
            const eng::Vec3 p = c->gameObject().localPosition();
            const eng::Vec3 e = c->gameObject().localEuler();
            s.insert(s.end(), {p.x, p.y, p.z, e.x, e.y, e.z});
        }
        return s;
    };

    // After two frames center is at x -0.5, fall has passed its bound of 1.7 and rests at 1.5, saw
    // has turned 200 degrees but not moved, and shake is at x -0.5 with 20 degrees.
    t.frames(2, kDt);
    const std::vector<float> frozen = state();
    t.engine().time().timeScale = 0;
    // Forty frames would be ten seconds at normal speed, far longer than any wait set here, so a
    // wait that ignored the time scale would run out within the loop.
    for (int i = 0; i < 40; ++i) {
        t.frames(1, kDt);
        ASSERT_EQ(state(), frozen) << "frame " << i + 1 << " at time scale 0";
    }
    // The first call must still be waiting, neither fired nor dropped, or the saw could not start
    // on time later.
    EXPECT_TRUE(saw->isInvoking("Moveable"));

    t.engine().time().timeScale = 1;
    t.frames(3, kDt);
    // The probe also noted the forty frozen frames, so only the last three entries belong to the
    // time after the restart. The list must hold at least three.
    auto last3 = [](std::vector<float> v) { return std::vector<float>(v.end() - 3, v.end()); };
    // Carries on as if time had never stopped: the leg goes on to its turning point, the pause
    // (begun at the end of frame 2) runs out in the second frame back, and the first call is due
    // 1 s after the first frame, i.e. in the third frame back.
    EXPECT_EQ(last3(xs(*center)), (std::vector<float>{-0.75f, -1.0f, -0.75f}));
    // The pause lasts through the first frame back at 1.5. Then a new fall begins from the top at
    // 2, which shows 1.75 and then 1.5.
    EXPECT_EQ(last3(ys(*fall)), (std::vector<float>{1.5f, 1.75f, 1.5f}));
    EXPECT_EQ(last3(ys(*saw)), (std::vector<float>{0, 0, 0.25f}));
    // At 100 degrees per frame, 300 in the first frame back means that only the two frames before
    // the stop had counted.
    EXPECT_EQ(last3(angles(*saw)), (std::vector<float>{300, 400, 500}));
    EXPECT_EQ(last3(angles(*shake)), (std::vector<float>{30, 40, 50}));
}

// ---------------------------------------------------------------------------------------
// removal

struct UnderWayCase {
    const char* name;
    std::function<eng::Component*(eng::World&)> make;
};

// Shared by both removal tests, which run four frames before removing anything; the names describe
// the state at that moment. The static table is built once, on the first call, and the reference
// stays good for the whole run. Each make gets a fresh world from its test.
const std::vector<UnderWayCase>& underWay() {
    static const std::vector<UnderWayCase> cases = {
        {"CenterBox in a leg",
         [](eng::World& w) {
             auto* b = place<CenterBox>(w, {});
             // Four frames cover 1.0 of this travel of 2, so the leg is still running at removal.
             // ShakeBox and Saw below use the same numbers.
             b->ChangePos = 2;
             b->speed = 1;
             return b;
         }},
        {"FallBox before its first run",
         [](eng::World& w) {
             auto* b = place<FallBox>(w, {});
             b->ChangePos = 2;
             b->speed = 1;
             b->Rotate = true;
             // Armed at clock 0.25 and due at 2.25, the ninth frame. The call is pending at
             // removal, yet would fire within the frames that the tests run afterwards.
             b->FirstWait = 2;
             return b;
         }},
        {"GoBackBox pausing",
         [](eng::World& w) {
             auto* b = place<GoBackBox>(w, {});
             // The third step reaches -0.75, past the bound at -0.6, so the box is pausing by
             // frame 4. The wait of 5 s would end around frame 23, still inside the 25 frames of
             // each test, so a surviving pause would be noticed.
             b->ChangePos = 0.6f;
             b->speed = 1;
             b->Rotate = true;
             b->Wait = 5;
             return b;
         }},
        {"ShakeBox in a leg",
         [](eng::World& w) {
             auto* b = place<ShakeBox>(w, {});
             b->ChangePos = 2;
             b->speed = 1;
             b->Rotate = true;
             b->RotateSpeed = 40;
             return b;
         }},
        {"Saw in a leg",
         [](eng::World& w) {
             auto* s = place<Saw>(w, {});
             s->Move = true;
             s->ChangePos = {0, 2};
             s->speed = 1;
             return s;
         }},
    };
    return cases;
}

TEST(ShuttlingObstacles, RemovedBehaviourLeavesItsObjectWhereItIs) {
    for (const auto& c : underWay()) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        eng::Component* obstacle = c.make(t.world());
        // Taken before the removal, because the component pointer must not be used once the
        // component is gone. The object itself lives on.
        eng::GameObject& o = obstacle->gameObject();
        t.frames(4, kDt);
        t.world().destroy(*obstacle);
        t.frames(1, kDt); // removal takes effect at the end of this frame
        // Noted only after the removing frame, since the obstacle may still move during it.
        const eng::Vec3 p = o.localPosition();
        const eng::Vec3 e = o.localEuler();
        // Both counts matter: a run or pause may live on as a sequence, and a delayed first call
        // as a timer.
        EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u);
        EXPECT_EQ(t.world().scheduler().timerCount(), 0u);
        t.frames(20, kDt);
        EXPECT_EQ(o.localPosition(), p);
        EXPECT_EQ(o.localEuler(), e);
    }
}

TEST(ShuttlingObstacles, RemovedObjectTakesItsRunsAndPendingCallsWithIt) {
    for (const auto& c : underWay()) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        eng::GameObject* layout = t.world().createObject("layout");
        eng::Component* obstacle = c.make(t.world());
        // The object is hung under the layout before the first frame, so that destroying the
        // layout takes it along.
        obstacle->gameObject().setParent(layout);
        t.frames(4, kDt);
        // Guards the checks below: if nothing were running or pending here, the zero counts after
        // the removal would prove nothing.
        EXPECT_GT(t.world().scheduler().sequenceCount() + t.world().scheduler().timerCount(), 0u);
        t.world().destroy(*layout); // as when the level layout is replaced
        t.frames(1, kDt);
        // The name is the default that place() gives. From here on the obstacle pointer is
        // dangling and must not be touched.
        EXPECT_EQ(t.world().find("obstacle"), nullptr);
        EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u);
        EXPECT_EQ(t.world().scheduler().timerCount(), 0u);
        t.frames(20, kDt); // nothing left to resume
    }
}

} // namespace
