// What the balls touch: obstacles and deadly zones kill both balls with one game over, the end
// line finishes the level when the blue ball crosses it, and some hard levels change colours on
// wall and ball contacts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/render.hpp"
#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;
using zentrik::MyPlayer;
namespace keys = zentrik::keys;

namespace {

// Centre lanes of the balls in the scene: the blue ball climbs at +0.37, the red one at -0.37.
constexpr float kBlueLane = 0.37f;
constexpr float kRedLane = -0.37f;

// An easy game on level index 3 whose shaft holds only what the test places; the balls climb
// their centre lanes from y -3 at 5 units a second.
Launch easyClimb() { return Launch::easy(3).helpSeen(); }
void startClimbing(GameSession& g) {
    g.play();
    g.clearLayout();
}

bool eitherDead(GameSession& g) { return g.blue().isDead || g.red().isDead; }

// The revive countdown of the game-over panel, once it runs: how much the ring grows in one
// frame. Each game over starts one countdown, so this tells how many game overs there were.
float ringGrowthPerFrame(GameSession& g) {
    eng::Image* ring = g.menu().ReviveTimeIcon;
    if (g.framesUntil([&] { return ring->fillAmount() > 0; }, 200) < 0) return 0;
    g.frames(10);
    const float before = ring->fillAmount();
    g.frames(1);
    return ring->fillAmount() - before;
}

void expectDeadAndHidden(MyPlayer& b) {
    SCOPED_TRACE(b.gameObject().name());
    EXPECT_TRUE(b.isDead);
    EXPECT_EQ(b.Direction, 0);
    EXPECT_FALSE(b.Body->isSimulated()) << "frozen where it died";
    EXPECT_EQ(b.Body->bodyType(), eng::BodyType::Kinematic);
    EXPECT_FALSE(b.BoxRenderer->enabled());
    EXPECT_FALSE(b.HighLight->enabled());
    EXPECT_EQ(b.gameObject().layer(), 8);
}

// ---------------------------------------------------------------------------------------
// death

TEST(Death, EitherBallTouchingAnObstacleTakesBothWithOneGameOver) {
    for (const auto& [who, lane] : std::vector<std::pair<const char*, float>>{{"red", kRedLane}, {"blue", kBlueLane}}) {
        SCOPED_TRACE(std::string("the obstacle is in the lane of the ") + who + " ball");
        GameSession g(easyClimb().set(keys::LastScore, 9));
        startClimbing(g);
        g.placeObstacle({lane, 0}, {0.3f, 0.3f});
        ASSERT_GT(g.framesUntil([&] { return eitherDead(g); }, 120), 0);

        expectDeadAndHidden(g.blue());
        expectDeadAndHidden(g.red());
        EXPECT_EQ(g.countNamed("Explode"), 2) << "one explosion per ball";
        EXPECT_TRUE(GameManager::GameFinished);
        EXPECT_TRUE(GameManager::Enable) << "play stays enabled while the balls lie dead";
        EXPECT_EQ(keys::LastScore.get(), 0) << "the game over stored the score";
        eng::Animator* shake = g.camera().animator;
        ASSERT_NE(shake, nullptr);
        EXPECT_EQ(shake->currentState(), "Shake");
        EXPECT_NEAR(ringGrowthPerFrame(g), 0.2f * GameSession::kFrame, 1e-5) << "one revive countdown: one game over";
    }
}

TEST(Death, BothBallsHittingObstaclesInTheSameStepStillEndTheGameOnce) {
    GameSession g(easyClimb());
    startClimbing(g);
    g.placeObstacle({kBlueLane, 0}, {0.3f, 0.3f}, "BlueSide");
    g.placeObstacle({kRedLane, 0}, {0.3f, 0.3f}, "RedSide");
    ASSERT_GT(g.framesUntil([&] { return eitherDead(g); }, 120), 0);
    EXPECT_TRUE(g.blue().isDead && g.red().isDead) << "both died in the step that touched both obstacles";
    EXPECT_EQ(g.countNamed("Explode"), 2);
    EXPECT_NEAR(ringGrowthPerFrame(g), 0.2f * GameSession::kFrame, 1e-5);
}

TEST(Death, OnlyZonesNamedDeadZoneStayArmedAfterAKill) {
    for (const auto& [name, armed] : std::vector<std::pair<std::string, bool>>{{"DeadZone", true}, {"Spikes", false}}) {
        SCOPED_TRACE("a deadly zone named \"" + name + "\"");
        GameSession g(easyClimb());
        startClimbing(g);
        eng::GameObject& zone = g.placeZone("DeadZone", name, {kRedLane, 0}, {0.3f, 0.3f});
        ASSERT_GT(g.framesUntil([&] { return eitherDead(g); }, 120), 0);
        EXPECT_TRUE(g.blue().isDead && g.red().isDead);
        EXPECT_TRUE(GameManager::GameFinished);
        EXPECT_EQ(zone.getComponent<eng::Collider>()->enabled(), armed);
    }
}

// ---------------------------------------------------------------------------------------
// the end line

TEST(EndLine, TheRedBallCrossingItAloneFinishesNothing) {
    GameSession g(easyClimb());
    startClimbing(g);
    eng::GameObject& line = g.placeZone("END", "RedSideLine", {kRedLane, 0}, {0.3f, 0.3f});
    ASSERT_GT(g.framesUntil([&] { return g.red().gameObject().position().y > 1; }, 120), 0);
    g.seconds(1);
    EXPECT_FALSE(GameManager::GameFinished);
    EXPECT_TRUE(GameManager::Enable);
    EXPECT_FALSE(g.blue().levelFinished);
    EXPECT_TRUE(line.getComponent<eng::Collider>()->enabled());
    EXPECT_EQ(keys::EasyLastLevel.get(), 3);
    EXPECT_EQ(keys::EasyLevelNumber.get(), 3);
    EXPECT_TRUE(g.social().posted.empty());
    EXPECT_FLOAT_EQ(g.red().Body->velocity().y, g.red().EVelocity) << "still climbing";
    EXPECT_FALSE(g.menu().ChallengeOverMenu->activeSelf());
}

TEST(EndLine, TheBlueBallCrossingItFinishesTheLevelForBoth) {
    GameSession g(easyClimb());
    startClimbing(g);
    eng::GameObject& line = g.placeZone("END", "FinishLine", {0, 1}, {5.6f, 0.3f});
    ASSERT_GT(g.framesUntil([] { return GameManager::GameFinished; }, 120), 0);

    EXPECT_FALSE(line.getComponent<eng::Collider>()->enabled());
    EXPECT_FLOAT_EQ(GameManager::EndPos, 1);
    EXPECT_TRUE(g.blue().levelFinished);
    EXPECT_FALSE(GameManager::Enable);
    EXPECT_EQ(keys::EasyLastLevel.get(), 4);
    EXPECT_EQ(keys::EasyLevelNumber.get(), 4);
    EXPECT_EQ(g.social().posted, (std::vector<int>{4}));
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_EQ(b->Body->velocity(), (eng::Vec2{0, b->Velocity * 2.8f})) << "thrown up out of the view";
        EXPECT_EQ(b->Body->getGravityScale(), 0);
    }
    EXPECT_FALSE(g.menu().PlayMenu->activeSelf());

    g.frames(37); // 0.63 s after the finish
    EXPECT_FALSE(g.menu().ChallengeOverMenu->activeSelf());
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_EQ(b->gameObject().position().xy(), b->FirstPos) << "parked back on the start 0.6 s after the throw";
        EXPECT_FALSE(b->Body->isSimulated());
    }
    g.frames(3); // 0.68 s
    EXPECT_TRUE(g.menu().ChallengeOverMenu->activeSelf());
    EXPECT_FALSE(g.menu().ChallengeOverMenuLast->activeSelf());
}

// ---------------------------------------------------------------------------------------
// colour levels (hard mode)

// Sends the blue ball, weightless, sideways into a wall; true once it bounced off.
bool hitWall(GameSession& g, bool right) {
    MyPlayer& b = g.blue();
    b.Direction = right ? 1 : -1;
    g.launchBall(b, {right ? 2.0f : -2.0f, 0}, {right ? 6.0f : -6.0f, 0});
    return g.framesUntil([&] { return b.Direction == (right ? -1 : 1); }, 30) > 0;
}

TEST(ColourLevels, RightWallTouchesOnLevel10StepThroughTheObstacleColours) {
    GameSession g(Launch::hard(10).helpSeen());
    g.play();
    g.clearLayout();
    zentrik::MapGenerator& map = g.map();
    const std::vector<eng::Color>& set = g.blue().ColorSet2;
    ASSERT_GE(set.size(), 3u);
    const eng::Color second = map.ObstaclesMaterial2->color, third = map.ObstaclesMaterial3->color;
    g.launchBall(g.red(), {-1, 0});

    for (std::size_t entry : {1u, 2u}) {
        SCOPED_TRACE("right-wall touch " + std::to_string(entry));
        ASSERT_TRUE(hitWall(g, true));
        EXPECT_EQ(map.ObstaclesMaterial->color, set[entry]);
        EXPECT_EQ(map.WallMaterial->color, set[entry]);
        EXPECT_EQ(map.EndPointMaterial->color, set[entry]);
        EXPECT_EQ(map.ObstaclesMaterial2->color, second);
        EXPECT_EQ(map.ObstaclesMaterial3->color, third);
        EXPECT_EQ(g.blue().SetColorNumber, static_cast<int>(entry));
    }
    ASSERT_TRUE(hitWall(g, false));
    EXPECT_EQ(map.ObstaclesMaterial->color, set[2]) << "a left-wall touch changes no colours";
    EXPECT_EQ(g.blue().SetColorNumber, 2);
}

TEST(ColourLevels, BallContactOnLevel33TintsEachBallAndSoundsOnce) {
    GameSession g(Launch::hard(33).helpSeen());
    g.play(); // released towards each other, the balls meet at once
    ASSERT_GT(g.framesUntil([&] { return g.blue().SetColorNumber > 0 || g.red().SetColorNumber > 0; }, 30), 0);
    for (MyPlayer* b : {&g.blue(), &g.red()}) {
        SCOPED_TRACE(b->gameObject().name());
        EXPECT_EQ(b->SetColorNumber, 1) << "each ball counts its own colour changes";
        ASSERT_GE(b->ColorSet1.size(), 2u);
        EXPECT_EQ(b->BoxRenderer->tint, b->ColorSet1[1]);
    }
    EXPECT_EQ(g.effectVoices(), 1) << "the box sound, from the ball that was heading left only";
    EXPECT_EQ(g.blue().Direction, 1) << "bounced apart";
    EXPECT_EQ(g.red().Direction, -1);
}

} // namespace
