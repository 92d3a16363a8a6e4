// Progress through the levels: what finishing a level stores and posts, which panel follows,
// where the next-level control leads, and where a first run starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;
namespace keys = zentrik::keys;

namespace {

// Plays the stored level and sends the balls across an end line just above them.
void finishLevel(GameSession& g) {
    g.play();
    g.clearLayout();
    const float y = g.blue().gameObject().position().y + 0.7f;
    g.placeZone("END", "FinishLine", {0, y}, {5.6f, 0.3f});
    ASSERT_GT(g.framesUntil([] { return GameManager::GameFinished; }, 120), 0) << "the blue ball reached the line";
}

// The layout in the scene is the one the scene's level table holds for this mode and index.
void expectLayout(GameSession& g, int mode, int index) {
    const std::string expected = g.layoutOfLevel(mode, index);
    ASSERT_FALSE(expected.empty()) << "the scene has no layout there";
    EXPECT_EQ(g.layoutInScene(), expected);
}

TEST(LevelFinish, StoresTheProgressAndPostsItToTheLeaderboard) {
    struct Case {
        const char* what;
        int mode, level, highest;
        int levelAfter, highestAfter, posted;
        bool lastPanel;
    };
    const std::vector<Case> cases = {
        {"hard, behind the highest", 1, 10, 30, 11, 30, 30, false},
        {"hard, at the highest", 1, 30, 30, 31, 31, 31, false},
        {"hard, replaying an early level", 1, 3, 12, 4, 12, 12, false},
        {"hard, the last level", 1, 249, 249, 249, 249, 250, true},
        {"easy, replaying an early level", 0, 3, 12, 4, 12, 12, false},
        {"easy, the last level", 0, 99, 99, 99, 99, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSession g((c.mode == 1 ? Launch::hard(c.level, c.highest) : Launch::easy(c.level, c.highest)).helpSeen());
        finishLevel(g);
        EXPECT_EQ(keys::currentLevel(c.mode).get(), c.levelAfter);
        EXPECT_EQ(keys::highestLevel(c.mode).get(), c.highestAfter);
        EXPECT_EQ(g.social().posted, (std::vector<int>{c.posted}));
        EXPECT_EQ(keys::currentLevel(1 - c.mode).get(), 0) << "the other mode's progress is untouched";

        g.seconds(0.7);
        EXPECT_EQ(g.menu().ChallengeOverMenu->activeSelf(), !c.lastPanel);
        EXPECT_EQ(g.menu().ChallengeOverMenuLast->activeSelf(), c.lastPanel);
    }
}

TEST(LevelFinish, NextLevelAfterTheLastEasyLevelGoesOnInHardMode) {
    GameSession g(Launch::easy(99).set(keys::LastLevel, 5).set(keys::LevelNumber, 7).helpSeen());
    finishLevel(g);
    g.seconds(0.7);
    g.press("NextButton");
    g.frames(1); // the reloaded scene's first frame
    EXPECT_EQ(keys::ZKGameMode.get(), 1);
    EXPECT_EQ(GameManager::GameMode, 1);
    EXPECT_EQ(keys::LastLevel.get(), 5);
    EXPECT_FALSE(GameManager::GameFinished);
    EXPECT_EQ(g.time().timeScale, 1);
    EXPECT_FALSE(g.blue().easyMode);
    expectLayout(g, 1, 5);
    EXPECT_EQ(g.menu().ModeText->text, "HARD MODE");
    EXPECT_EQ(g.menu().LevelNumber->text, "6");
}

TEST(LevelFinish, NextLevelAfterTheLastHardLevelReplaysIt) {
    GameSession g(Launch::hard(249).helpSeen());
    finishLevel(g);
    g.seconds(0.7);
    g.press("NextButton");
    g.frames(1);
    EXPECT_EQ(GameManager::GameMode, 1);
    EXPECT_EQ(keys::LastLevel.get(), 249);
    expectLayout(g, 1, 249);
    EXPECT_EQ(g.menu().LevelNumber->text, "250");
}

TEST(FirstRun, StartsInEasyModeOnTheFirstLevel) {
    GameSession g; // an empty store
    EXPECT_TRUE(keys::ZKGameMode.has()) << "the mode is stored on the first frame";
    EXPECT_EQ(keys::ZKGameMode.get(), 0);
    EXPECT_EQ(GameManager::GameMode, 0);
    EXPECT_EQ(keys::EasyLastLevel.get(), 0);
    EXPECT_TRUE(g.blue().easyMode);
    EXPECT_TRUE(g.red().easyMode);
    expectLayout(g, 0, 0);
    EXPECT_EQ(g.menu().ModeText->text, "EASY MODE");
    EXPECT_EQ(g.menu().LevelNumber->text, "1");
    EXPECT_EQ(g.menu().levelCount->text, "1/100");
}

} // namespace
