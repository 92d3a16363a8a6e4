// The camera rig in play: it follows the higher ball (the second target at equal heights), sinks
// at most 5 units below the highest point it reached and never below its start, stands still
// while play is off, and glides to just below the end line after a win.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;

namespace {

float rigY(GameSession& g) { return g.camera().gameObject().position().y; }

// A hard game just released, with an empty shaft; the balls go where the test sends them.
void release(GameSession& g) {
    g.play();
    g.clearLayout();
}

TEST(CameraFollow, FollowsTheHigherBall) {
    struct Case {
        const char* what;
        float blueY, redY, followed;
    };
    // The scene's first target is the blue ball, the second the red one. At equal heights the
    // second is followed; either choice reads the same height.
    const std::vector<Case> cases = {
        {"blue higher", 2, 0, 2},
        {"red higher", 0, 2.5f, 2.5f},
        {"level", 1, 1, 1},
    };
    GameSession g(Launch::hard(3).helpSeen());
    release(g);
    ASSERT_EQ(g.camera().target1, &g.blue().gameObject());
    ASSERT_EQ(g.camera().target2, &g.red().gameObject());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.launchBall(g.blue(), {1.2f, c.blueY});
        g.launchBall(g.red(), {-1.2f, c.redY});
        g.frames(6);
        EXPECT_FLOAT_EQ(g.camera().TargeY, c.followed);
        EXPECT_NEAR(rigY(g), c.followed - g.camera().cameraOffset.y, 0.01) << "settled on the followed ball";
    }
}

TEST(CameraFollow, FollowsAFallAtMostFiveUnitsDownAndNeverBelowTheStart) {
    for (bool climbFirst : {true, false}) {
        SCOPED_TRACE(climbFirst ? "the balls climbed before they fell" : "the balls fell at once");
        GameSession g(Launch::hard(3).helpSeen());
        release(g);
        const float start = g.camera().FirstPos;
        float highest = rigY(g);
        if (climbFirst) {
            g.launchBall(g.blue(), {1.2f, 12});
            g.launchBall(g.red(), {-1.2f, 12});
            for (int i = 0; i < 20; ++i) {
                g.frames(1);
                highest = std::max(highest, rigY(g));
            }
            ASSERT_GT(highest, start + 10);
        }
        g.launchBall(g.blue(), {1.2f, -20});
        g.launchBall(g.red(), {-1.2f, -20});
        g.frames(20);
        const float floor = climbFirst ? highest - 5 : start;
        EXPECT_NEAR(rigY(g), floor, 1e-4);
        EXPECT_NEAR(g.camera().MinY, floor, 1e-4);
    }
}

TEST(CameraFollow, StandsStillWithItsSmoothingWhilePlayIsOff) {
    GameSession g(Launch::hard(3).helpSeen());
    release(g);
    g.launchBall(g.blue(), {1.2f, 0}, {0, 6});
    g.launchBall(g.red(), {-1.2f, 0}, {0, 6});
    g.frames(10);
    const eng::Vec3 at = g.camera().gameObject().position();
    const eng::Vec3 velocity = g.camera()._smoothDampVelocity;
    ASSERT_NE(velocity.y, 0) << "the camera is on its way after the climbing balls";

    GameManager::Enable = false;
    const float ballY = g.blue().gameObject().position().y;
    g.frames(30);
    ASSERT_GT(g.blue().gameObject().position().y, ballY + 2) << "the balls climbed on";
    EXPECT_EQ(g.camera().gameObject().position(), at);
    EXPECT_EQ(g.camera()._smoothDampVelocity, velocity) << "no decay of the smoothing while off";

    GameManager::Enable = true;
    g.frames(3);
    EXPECT_GT(rigY(g), at.y + 1) << "following again";
}

TEST(WinGlide, SettlesJustBelowTheEndLine) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    g.clearLayout();
    g.placeZone("END", "FinishLine", {0, 2}, {5.6f, 0.3f});
    ASSERT_GT(g.framesUntil([] { return GameManager::GameFinished; }, 120), 0);
    const float target = GameManager::EndPos - 0.2f;
    ASSERT_GT(rigY(g), target + 1) << "the camera was above the end line";

    // Each frame closes 4 x frame time of the remaining distance.
    for (int i = 0; i < 5; ++i) {
        const float before = rigY(g) - target;
        g.frames(1);
        EXPECT_NEAR(rigY(g) - target, before * (1 - 4 * GameSession::kFrame), 1e-4);
    }
    g.seconds(3);
    const float settled = rigY(g);
    EXPECT_LE(std::fabs(settled - target), 0.02f);
    g.frames(30);
    EXPECT_EQ(rigY(g), settled) << "the glide has ended";
}

TEST(WinGlide, AGlideStartingWithinReachOfItsTargetDoesNotMove) {
    struct Case {
        float offset; // from the glide's target
        bool moves;
    };
    for (const Case& c : {Case{0.015f, false}, Case{-0.015f, false}, Case{0.5f, true}, Case{-0.5f, true}}) {
        SCOPED_TRACE("starting " + std::to_string(c.offset) + " from the target");
        GameSession g(Launch::hard(3).helpSeen());
        GameManager::EndPos = 10;
        eng::GameObject& rig = g.camera().gameObject();
        const eng::Vec3 start{0, 9.8f + c.offset, -10};
        rig.setPosition(start);
        ASSERT_TRUE(g.world().findWithTag("Cam")->sendMessage("Win"));
        g.frames(1);
        if (c.moves) {
            EXPECT_LT(std::fabs(rigY(g) - 9.8f), std::fabs(c.offset));
            g.seconds(3);
            EXPECT_LE(std::fabs(rigY(g) - 9.8f), 0.02f);
        } else {
            EXPECT_EQ(rig.position(), start);
        }
        EXPECT_EQ(rig.position().x, 0);
        EXPECT_EQ(rig.position().z, -10);
    }
}

} // namespace
