// The revive after a death: the rewarded video through the desktop's ad overlay, the return of
// both balls below the camera, the revive circle that clears obstacles while it is on, one
// revive per load, and one revive per earned reward however often the game scene was loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/render.hpp"
#include "platform/ads_desktop.hpp"
#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;
using zentrik::MyPlayer;
namespace ads = platform::ads;

namespace {

// Kills both balls: an obstacle appears where each of them is.
void killBalls(GameSession& g) {
    for (MyPlayer* b : {&g.blue(), &g.red()}) g.placeObstacle(b->gameObject().position().xy(), {0.4f, 0.4f}, "Killer");
    ASSERT_GT(g.framesUntil([&] { return g.blue().isDead && g.red().isDead; }, 120), 0);
}

// Played until both balls died on level index 3 of the mode, with only the test's own objects
// in the shaft.
void playAndDie(GameSession& g) {
    g.play();
    g.clearLayout();
    g.frames(2);
    killBalls(g);
}

bool gameOverPanelUp(GameSession& g) { return g.menu().GameOverMenu->activeInHierarchy(); }

void expectReturned(GameSession& g, float cameraY) {
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_FALSE(b->isDead);
        EXPECT_TRUE(b->BoxRenderer->enabled());
        EXPECT_EQ(b->gameObject().position().x, b->Blue ? 0.65f : -0.65f);
        EXPECT_FLOAT_EQ(b->gameObject().position().y, cameraY - 2);
        EXPECT_TRUE(b->Body->isSimulated());
        EXPECT_EQ(b->Body->bodyType(), eng::BodyType::Dynamic);
        EXPECT_FALSE(b->PlayerDisable) << "input is on at once";
        // What the return does not undo.
        EXPECT_EQ(b->gameObject().layer(), 8);
        EXPECT_FALSE(b->HighLight->enabled());
    }
    EXPECT_TRUE(GameManager::Enable);
    EXPECT_TRUE(GameManager::GameFinished) << "a revive does not clear the finished game";
}

// Runs frames until the balls are back; returns the main camera's height in the frame they
// came back (they are placed from it).
float untilReturned(GameSession& g) {
    float cameraY = 0;
    g.framesUntil(
        [&] {
            cameraY = g.mainCamera().position().y;
            return !g.blue().isDead;
        },
        120);
    return cameraY;
}

TEST(Revive, AWatchedRewardedVideoBringsBothBallsBackBelowTheCamera) {
    GameSession g(Launch::easy(3).helpSeen().simulatedAds());
    playAndDie(g);
    ASSERT_GT(g.framesUntil([&] { return gameOverPanelUp(g); }, 120), 0);
    ASSERT_TRUE(g.menu().ReviveButton->activeInHierarchy());

    // The game over also asks for an interstitial; the player closes it.
    ASSERT_GT(g.framesUntil([&] { return g.adShown(); }, 120), 0);
    g.press("AdClose");
    ASSERT_FALSE(g.adShown());

    g.press("ReviveButton");
    ASSERT_GT(g.framesUntil([&] { return g.adShown(); }, 10), 0) << "the rewarded video is up";
    g.frames(2);
    EXPECT_TRUE(g.blue().isDead) << "nothing is paid before the video was watched";
    g.frames(static_cast<int>(ads::DesktopAdNetwork::RewardSeconds * 60) + 5);
    g.press("AdClose");
    ASSERT_GT(g.framesUntil([&] { return g.gm().ReviveUsed; }, 10), 0) << "the reward paid out";

    EXPECT_FALSE(g.menu().GameOverMenu->activeSelf());
    EXPECT_FALSE(g.menu().ReviveButton->activeSelf());
    EXPECT_TRUE(g.reviveCircle().enabled());
    g.frames(70); // 1.17 s
    EXPECT_TRUE(g.blue().isDead && g.red().isDead) << "the balls come back 1.2 s after the reward";
    expectReturned(g, untilReturned(g));
    EXPECT_EQ(g.countNamed("ReviveFx"), 1);
}

TEST(Revive, SkippingTheRewardedVideoRevivesNobody) {
    GameSession g(Launch::easy(3).helpSeen().simulatedAds());
    playAndDie(g);
    ASSERT_GT(g.framesUntil([&] { return g.adShown(); }, 120), 0); // the interstitial
    g.press("AdClose");
    g.press("ReviveButton");
    ASSERT_GT(g.framesUntil([&] { return g.adShown(); }, 10), 0);
    g.seconds(2);
    g.press("AdClose"); // "Skip"
    g.seconds(2);
    EXPECT_FALSE(g.gm().ReviveUsed);
    EXPECT_TRUE(g.blue().isDead && g.red().isDead);
    EXPECT_TRUE(g.menu().GameOverMenu->activeInHierarchy());
}

TEST(Revive, BallsReturnInTheWayOfTheirMode) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "hard mode" : "easy mode");
        GameSession g((mode == 1 ? Launch::hard(3) : Launch::easy(3)).helpSeen());
        playAndDie(g);
        g.gm().ReviveActivate();
        expectReturned(g, untilReturned(g));
        for (MyPlayer* b : {&g.blue(), &g.red()}) {
            SCOPED_TRACE(b->gameObject().name());
            const float side = b->Blue ? -1.0f : 1.0f;
            if (mode == 1) {
                EXPECT_EQ(b->Direction, b->Blue ? -1 : 1);
                EXPECT_EQ(b->Body->velocity(), (eng::Vec2{b->DirectionVelocity * 1.2f * side, b->Velocity * 1.2f}));
                EXPECT_NEAR(b->Body->angularVelocity(), -320 * side, 1e-3);
                EXPECT_FLOAT_EQ(b->Body->getGravityScale(), b->GravityS);
            } else {
                EXPECT_EQ(b->Body->angularVelocity(), 0);
                EXPECT_EQ(b->gameObject().rotationZ(), 0);
            }
        }
    }
}

TEST(Revive, TheCircleClearsObstaclesOnlyWhileItIsOn) {
    GameSession g(Launch::easy(3).helpSeen());
    playAndDie(g);
    g.gm().ReviveActivate();
    EXPECT_TRUE(g.reviveCircle().enabled());
    eng::GameObject& zone = g.reviveCircle().gameObject();
    // Inside the circle (radius 2.3 about the zone), beside and below the returning balls.
    auto besideTheBalls = [&] { return eng::Vec2{zone.position().x + 1.4f, zone.position().y - 1.0f}; };

    g.frames(78); // 1.3 s: the balls are back, the circle still on
    ASSERT_FALSE(g.blue().isDead);
    g.placeObstacle(besideTheBalls(), {0.3f, 0.3f}, "Early");
    g.frames(2);
    EXPECT_EQ(g.countNamed("Early"), 0) << "an obstacle that came into the circle was removed";

    g.frames(19); // 1.65 s
    EXPECT_TRUE(g.reviveCircle().enabled());
    g.frames(6); // 1.75 s
    EXPECT_FALSE(g.reviveCircle().enabled()) << "the circle is on for 1.7 s";
    g.placeObstacle(besideTheBalls(), {0.3f, 0.3f}, "Late");
    g.frames(10);
    EXPECT_EQ(g.countNamed("Late"), 1);
    EXPECT_FALSE(g.blue().isDead);
}

TEST(Revive, OneRevivePerLoadAndASecondDeathOffersNone) {
    GameSession g(Launch::easy(3).helpSeen());
    playAndDie(g);
    ASSERT_GT(g.framesUntil([&] { return gameOverPanelUp(g); }, 120), 0);
    g.press("ReviveButton");
    ASSERT_TRUE(g.ads().showing());
    g.ads().finish();
    untilReturned(g);
    ASSERT_FALSE(g.blue().isDead);

    // The revive operation once more (the button is gone): nothing is asked, nothing changes.
    const int shows = g.ads().showCount(ads::AdFormat::Rewarded);
    g.gm().Revive();
    g.frames(2);
    EXPECT_EQ(g.ads().showCount(ads::AdFormat::Rewarded), shows);
    EXPECT_FALSE(g.ads().showing());
    EXPECT_FALSE(g.blue().isDead);

    g.seconds(0.6); // the revive circle, which would clear the next obstacle, is off
    killBalls(g);
    ASSERT_GT(g.framesUntil([&] { return gameOverPanelUp(g); }, 120), 0);
    g.frames(2);
    EXPECT_FALSE(g.menu().ReviveButton->activeInHierarchy()) << "no revive offer after the revive";
    EXPECT_TRUE(g.find("RetryButton") != nullptr);
}

TEST(Revive, EachEarnedRewardRevivesOnceAcrossSceneLoads) {
    GameSession g(Launch::easy(3).helpSeen());
    for (int load = 1; load <= 3; ++load) {
        SCOPED_TRACE("game scene load " + std::to_string(load));
        playAndDie(g);
        ASSERT_GT(g.framesUntil([&] { return gameOverPanelUp(g); }, 120), 0);
        eng::log::ScopedCapture log;
        g.press("ReviveButton");
        ASSERT_TRUE(g.ads().showing());
        const int voices = g.effectVoices();
        g.ads().finish();
        g.seconds(0.2);
        EXPECT_EQ(log.count("i got the reward from pelta"), 1u);
        EXPECT_EQ(g.countNamed("ReviveFx"), 1) << "one revive sequence";
        EXPECT_EQ(g.effectVoices() - voices, 1) << "one revive sound";
        untilReturned(g);
        EXPECT_FALSE(g.blue().isDead);

        g.seconds(0.6);
        killBalls(g);
        ASSERT_GT(g.framesUntil([&] { return gameOverPanelUp(g); }, 120), 0);
        g.press("RetryButton");
        g.frames(1);
    }
}

} // namespace
