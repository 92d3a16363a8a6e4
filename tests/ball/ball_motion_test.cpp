// The two balls in play: the release after Play, input and the half-second lock in hard mode,
// the per-frame fade of the sideways speed, the lanes and the glide of easy mode, and the holds
// of the help popup and the pause menu. Driven frame by frame through the real game scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;
using zentrik::MyPlayer;

namespace {

// ---------------------------------------------------------------------------------------
// release

TEST(BallRelease, HardModeThrowsTheBallsApartWithSpinAndGravity) {
    GameSession g(Launch::hard(3).helpSeen());
    g.press("PlayButton");
    EXPECT_FALSE(GameManager::Enable) << "the release waits 0.01 s after Play";
    EXPECT_TRUE(g.blue().PlayerDisable);
    EXPECT_EQ(g.blue().Direction, 0);
    EXPECT_TRUE(GameManager::GameInProcess);

    g.frames(1);
    ASSERT_TRUE(GameManager::Enable);
    struct Expect {
        MyPlayer* ball;
        int direction;
        float sideways; // factor of DirectionVelocity
        float spin;
    };
    for (const Expect& e : {Expect{&g.blue(), -1, -1.2f, 320}, Expect{&g.red(), +1, 1.2f, -320}}) {
        SCOPED_TRACE(e.ball->gameObject().name());
        const MyPlayer& b = *e.ball;
        EXPECT_EQ(b.Direction, e.direction);
        EXPECT_FLOAT_EQ(b.Body->velocity().x, b.DirectionVelocity * e.sideways);
        EXPECT_FLOAT_EQ(b.Body->velocity().y, b.Velocity * 1.2f);
        EXPECT_NEAR(b.Body->angularVelocity(), e.spin, 1e-3);
        EXPECT_FLOAT_EQ(b.Body->getGravityScale(), b.GravityS);
        EXPECT_GT(b.GravityS, 0) << "the scene's gravity scale was kept for the release";
        EXPECT_EQ(b.Body->bodyType(), eng::BodyType::Dynamic);
        EXPECT_TRUE(b.Body->isSimulated());
        EXPECT_TRUE(b.PlayerDisable) << "input waits half a second after a hard release";
    }
}

TEST(BallRelease, EasyModeClimbsAtAConstantSpeedWithoutGravity) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    g.clearLayout();
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_FALSE(b->PlayerDisable) << "easy input is on at once";
        EXPECT_EQ(b->Body->getGravityScale(), 0);
    }
    g.frames(3);
    const float y0 = g.blue().gameObject().position().y;
    const auto steps0 = g.engine().fixedStepCount();
    g.seconds(1);
    const auto steps = g.engine().fixedStepCount() - steps0;
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_FLOAT_EQ(b->Body->velocity().y, b->EVelocity);
        EXPECT_EQ(b->Body->velocity().x, 0);
        EXPECT_NEAR(b->gameObject().position().y, y0 + b->EVelocity * 0.02f * static_cast<float>(steps), 1e-3)
            << "a straight climb: no gravity pulls it back";
    }
}

// ---------------------------------------------------------------------------------------
// hard-mode input

struct BallState {
    eng::Vec3 position;
    eng::Vec2 velocity;
};

BallState stateOf(const MyPlayer& b) { return {b.gameObject().position(), b.Body->velocity()}; }

// A hard game released and run `framesAfterRelease` frames, with one tap at `tapFrame`
// (counted from the release; -1 for none).
std::vector<BallState> hardRun(int tapFrame, int framesAfterRelease) {
    GameSession g(Launch::hard(3).helpSeen());
    g.play();
    g.clearLayout();
    for (int f = 1; f <= framesAfterRelease; ++f) {
        if (f == tapFrame)
            g.tap();
        else
            g.frames(1);
    }
    return {stateOf(g.blue()), stateOf(g.red())};
}

TEST(HardInput, ATapInTheFirstHalfSecondChangesNothing) {
    // 25 frames after the release is well inside the lock; the runs are compared 5 frames on.
    const auto untouched = hardRun(-1, 30);
    const auto tapped = hardRun(25, 30);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "blue" : "red");
        EXPECT_EQ(tapped[i].position, untouched[i].position);
        EXPECT_EQ(tapped[i].velocity, untouched[i].velocity);
    }
}

TEST(HardInput, TapsCountFromHalfASecondAfterTheRelease) {
    GameSession g(Launch::hard(3).helpSeen());
    g.play();
    g.clearLayout();
    g.frames(28); // 28 frames after the release: 0.47 s
    EXPECT_TRUE(g.blue().PlayerDisable);
    g.frames(3);
    EXPECT_FALSE(g.blue().PlayerDisable);
    EXPECT_FALSE(g.red().PlayerDisable);

    g.tap();
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        ASSERT_NE(b->Direction, 0);
        const float dir = static_cast<float>(b->Direction);
        EXPECT_FLOAT_EQ(b->Body->velocity().y, b->Velocity);
        EXPECT_NEAR(b->Body->velocity().x, dir * (b->DirectionVelocity - 0.02f), 1e-5)
            << "the tap's sideways speed, less the fade of its own frame";
    }
}

// Both balls weightless, far from each other and from the walls, heading in their directions.
void spreadOut(GameSession& g, float dirBlue, float dirRed) {
    g.clearLayout();
    g.blue().Direction = static_cast<int>(dirBlue);
    g.red().Direction = static_cast<int>(dirRed);
    g.launchBall(g.blue(), {-1.8f * dirBlue, -1});
    g.launchBall(g.red(), {-1.8f * dirRed, 1});
}

TEST(HardInput, TwoFingersInOneFrameGiveTheSameImpulseTwice) {
    GameSession g(Launch::hard(3).helpSeen());
    g.play();
    g.seconds(0.6);
    spreadOut(g, +1, -1);
    const int voices = g.effectVoices();
    g.tap(2);
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        const float dir = static_cast<float>(b->Direction);
        EXPECT_FLOAT_EQ(b->Body->velocity().y, b->Velocity) << "the second impulse replaces the first";
        EXPECT_NEAR(b->Body->velocity().x, dir * (b->DirectionVelocity - 0.02f), 1e-5);
    }
    EXPECT_EQ(g.effectVoices() - voices, 2) << "the blue ball sounds each of the two taps";
}

TEST(HardInput, SidewaysSpeedFadesByTwoHundredthsEveryFrame) {
    GameSession g(Launch::hard(3).helpSeen());
    g.play();
    g.seconds(0.6);
    spreadOut(g, +1, -1);
    g.blue().DirectionVelocity = 3;
    g.red().DirectionVelocity = 3;
    g.tap();
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " after the tap");
        const float expected = 3 - 0.02f * static_cast<float>(frame + 1);
        EXPECT_NEAR(g.blue().Body->velocity().x, expected, 1e-4);
        EXPECT_NEAR(g.red().Body->velocity().x, -expected, 1e-4) << "heading left, the speed rises towards -0.5";
        g.frames(1);
    }
}

TEST(HardInput, FadeStopsAtHalfAndLeavesOtherMotionAlone) {
    struct Case {
        const char* what;
        int direction;
        float vx;
        float afterOne, afterTwo;
    };
    const std::vector<Case> cases = {
        {"just above the floor", +1, 0.51f, 0.49f, 0.49f},
        {"below the floor", +1, 0.3f, 0.3f, 0.3f},
        {"pushed against its direction", +1, -2, -2, -2},
        {"heading left, just beyond the floor", -1, -0.51f, -0.49f, -0.49f},
        {"heading left, pushed right", -1, 2, 2, 2},
        {"no direction", 0, 3, 3, 3},
    };
    GameSession g(Launch::hard(3).helpSeen());
    g.play();
    g.seconds(0.6);
    g.clearLayout();
    g.launchBall(g.red(), {-1.5f, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.blue().Direction = c.direction;
        g.launchBall(g.blue(), {1, 0}, {c.vx, 0});
        g.frames(1);
        EXPECT_NEAR(g.blue().Body->velocity().x, c.afterOne, 1e-5);
        g.frames(1);
        EXPECT_NEAR(g.blue().Body->velocity().x, c.afterTwo, 1e-5);
        EXPECT_EQ(g.blue().Body->velocity().y, 0) << "the fade leaves the climb alone";
    }
}

// ---------------------------------------------------------------------------------------
// easy-mode lanes

TEST(EasyInput, TapsMoveTheBallsToTheSideLanesAndBack) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    g.clearLayout();
    MyPlayer& b = g.blue();
    MyPlayer& r = g.red();
    ASSERT_FLOAT_EQ(b.MainXpos, b.CenterPos) << "the scene starts the balls on their centre lanes";

    int voices = g.effectVoices();
    g.tap();
    EXPECT_FLOAT_EQ(b.MainXpos, b.SidePos);
    EXPECT_FLOAT_EQ(r.MainXpos, -r.SidePos);
    EXPECT_FALSE(b.Center);
    EXPECT_EQ(g.effectVoices() - voices, 1) << "one tap, one tap sound (from the blue ball)";

    g.seconds(1);
    EXPECT_NEAR(b.gameObject().position().x, b.SidePos, 0.01) << "glided over to the lane";
    EXPECT_NEAR(r.gameObject().position().x, -r.SidePos, 0.01);

    voices = g.effectVoices();
    g.tap();
    EXPECT_FLOAT_EQ(b.MainXpos, b.CenterPos);
    EXPECT_FLOAT_EQ(r.MainXpos, -r.CenterPos);
    EXPECT_TRUE(b.Center);
    EXPECT_EQ(g.effectVoices() - voices, 1);
}

TEST(EasyInput, TwoFingersInOneFrameFlipTheLanesTwice) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    const int voices = g.effectVoices();
    g.tap(2);
    EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().CenterPos) << "out to the side and back in one frame";
    EXPECT_FLOAT_EQ(g.red().MainXpos, -g.red().CenterPos);
    EXPECT_TRUE(g.blue().Center);
    EXPECT_TRUE(g.red().Center);
    EXPECT_EQ(g.effectVoices() - voices, 2);
}

TEST(EasyInput, ALongPhysicsStepPutsTheBallExactlyOnItsLane) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    // 6 x 0.2 = 1.2: the glide factor is clamped to 1.
    g.time().fixedDeltaTime = 0.2f;
    ASSERT_GE(g.blue().EDirectionVelocity * g.time().fixedDeltaTime, 1);
    g.tap();
    const auto steps = g.engine().fixedStepCount();
    ASSERT_GT(g.framesUntil([&] { return g.engine().fixedStepCount() > steps; }, 30), 0);
    EXPECT_FLOAT_EQ(g.blue().gameObject().position().x, g.blue().MainXpos);
    EXPECT_FLOAT_EQ(g.red().gameObject().position().x, g.red().MainXpos);
    EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().SidePos);
}

// ---------------------------------------------------------------------------------------
// holds

TEST(Holds, TheEasyHelpPopupHoldsTheBallsStillAndIgnoresTaps) {
    GameSession g(Launch::easy(0)); // the first easy game ever: the help popup comes
    g.play();
    g.clearLayout();
    ASSERT_GT(g.framesUntil([] { return GameManager::Popup; }, 120), 0);
    g.frames(2);
    const eng::Vec3 blueAt = g.blue().gameObject().position();
    const eng::Vec3 redAt = g.red().gameObject().position();
    g.tap();
    g.seconds(1);
    EXPECT_EQ(g.blue().gameObject().position(), blueAt);
    EXPECT_EQ(g.red().gameObject().position(), redAt);
    EXPECT_EQ(g.blue().Body->velocity(), (eng::Vec2{0, 0}));
    EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().CenterPos) << "the tap under the popup did not count";
    EXPECT_TRUE(g.blue().Center);
}

TEST(Holds, TapsWhilePausedAreIgnored) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    g.clearLayout();
    g.seconds(0.4); // the play overlay with its pause button is up 0.3 s after Play
    g.press("PauseButton");
    ASSERT_TRUE(GameManager::InMenu);
    const int voices = g.effectVoices();
    g.tap();
    g.tap(2);
    EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().CenterPos);
    EXPECT_FLOAT_EQ(g.red().MainXpos, -g.red().CenterPos);
    EXPECT_TRUE(g.blue().Center);
    EXPECT_EQ(g.effectVoices(), voices) << "no tap sound either";

    g.press("ResumeButton");
    g.tap();
    EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().SidePos) << "taps count again once resumed";
}

} // namespace
