// The screens around play: the back key in each state, pause and what it stops, restart from the
// pause menu, the game-over panel with and without the revive offer, the title opening and the
// easy help popup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui.hpp"
#include "obstacles/Saw.hpp"
#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;
using zentrik::MenuManager;
namespace keys = zentrik::keys;

namespace {

bool shown(eng::GameObject* o) { return o && o->activeInHierarchy(); }

// Play until the play overlay (with its pause button) is up.
void playOn(GameSession& g) {
    g.play();
    g.clearLayout();
    g.seconds(0.4);
}

// Kills both balls where they are; returns once they are dead.
void die(GameSession& g) {
    g.clearLayout();
    for (zentrik::MyPlayer* b : {&g.blue(), &g.red()}) g.placeObstacle(b->gameObject().position().xy(), {0.4f, 0.4f});
    ASSERT_GT(g.framesUntil([&] { return g.blue().isDead; }, 30), 0);
}

// Sends the balls across an end line just above the blue one; returns once the level is done.
void finish(GameSession& g) {
    g.clearLayout();
    g.placeZone("END", "FinishLine", {0, g.blue().gameObject().position().y + 0.7f}, {5.6f, 0.3f});
    ASSERT_GT(g.framesUntil([] { return GameManager::GameFinished; }, 120), 0);
}

// ---------------------------------------------------------------------------------------
// back key

TEST(BackKey, PausesDuringPlayAndResumesOnTheNextPress) {
    GameSession g(Launch::easy(3).helpSeen());
    playOn(g);
    g.back();
    EXPECT_EQ(g.time().timeScale, 0);
    EXPECT_TRUE(GameManager::InMenu);
    EXPECT_TRUE(shown(g.menu().PauseMenu));
    g.back();
    EXPECT_EQ(g.time().timeScale, 1);
    EXPECT_FALSE(GameManager::InMenu);
    EXPECT_FALSE(shown(g.menu().PauseMenu));
}

TEST(BackKey, DoesNothingOnTheGameOverOrLevelFinishedPanel) {
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "game over" : "level finished");
        GameSession g(Launch::easy(3).helpSeen());
        playOn(g);
        if (lost)
            die(g);
        else
            finish(g);
        g.seconds(1.2);
        ASSERT_TRUE(shown(lost ? g.menu().GameOverMenu : g.menu().ChallengeOverMenu));
        g.back();
        g.back();
        g.back();
        EXPECT_EQ(g.time().timeScale, 1);
        EXPECT_FALSE(GameManager::InMenu);
        EXPECT_FALSE(shown(g.menu().PauseMenu));
        EXPECT_FALSE(shown(g.menu().ExitMenu));
    }
}

TEST(BackKey, BeforePlayTogglesTheExitPanel) {
    GameSession g(Launch::easy(3).helpSeen());
    MenuManager& m = g.menu();
    g.back();
    EXPECT_TRUE(shown(m.ExitMenu));
    EXPECT_TRUE(m.isExitPanel);
    g.back();
    EXPECT_FALSE(shown(m.ExitMenu));
    EXPECT_FALSE(m.isExitPanel);
    EXPECT_EQ(g.time().timeScale, 1) << "no pause before play";
}

TEST(BackKey, ClosesAnOpenSharePanelBeforeOfferingTheExit) {
    // The share prompt comes on the menu that follows the 34th game.
    GameSession g(Launch::easy(3).helpSeen().set(keys::GamePlayed, 34));
    MenuManager& m = g.menu();
    ASSERT_TRUE(shown(m.ShareMenu));
    ASSERT_TRUE(m.SharePanleOpen);
    g.back();
    EXPECT_FALSE(shown(m.ShareMenu));
    EXPECT_FALSE(m.SharePanleOpen);
    EXPECT_FALSE(shown(m.ExitMenu));
    g.back();
    EXPECT_TRUE(shown(m.ExitMenu));
}

// ---------------------------------------------------------------------------------------
// pause

TEST(Pause, StopsTheObstaclesAndEveryWaitOfTheGame) {
    GameSession g(Launch::hard(3).helpSeen());
    eng::GameObject* saw = &g.placeObstacle({0, 4}, {0.5f, 0.5f}, "SpinningSaw");
    saw->addComponent<zentrik::Saw>(); // spins by itself, every frame
    g.frames(2);
    ASSERT_NE(saw->rotationZ(), 0);

    // Paused in the same frame as Play: the release (0.01 s) and the menu change (0.3 s) wait.
    g.engine().input().queue({eng::InputEvent::Kind::Press, 0, {}, "PlayButton"});
    g.engine().input().queue({eng::InputEvent::Kind::Back, 0, {}, {}});
    g.frames(1);
    ASSERT_EQ(g.time().timeScale, 0);
    const float angle = saw->rotationZ();
    g.seconds(1);
    EXPECT_EQ(saw->rotationZ(), angle) << "the saw stopped spinning";
    EXPECT_FALSE(GameManager::Enable) << "the release waits";
    EXPECT_FALSE(shown(g.menu().PlayMenu)) << "the menu change waits";

    g.back();
    g.seconds(0.4);
    EXPECT_NE(saw->rotationZ(), angle);
    EXPECT_TRUE(GameManager::Enable);
    EXPECT_FALSE(shown(g.menu().MainMenu));
    EXPECT_TRUE(shown(g.menu().PlayMenu));
}

TEST(Pause, RestartFromThePauseMenuStartsAFreshLoadAtFullSpeed) {
    GameSession g(Launch::easy(3).helpSeen());
    playOn(g);
    g.press("PauseButton");
    ASSERT_EQ(g.time().timeScale, 0);
    g.press("RestartButton");
    g.frames(1); // the new load's first frame
    EXPECT_EQ(g.time().timeScale, 1);
    EXPECT_FALSE(GameManager::InMenu);
    EXPECT_FALSE(GameManager::GameInProcess);
    EXPECT_FALSE(GameManager::Enable);
    EXPECT_TRUE(shown(g.menu().MainMenu));
    EXPECT_FALSE(shown(g.menu().PauseMenu));
    EXPECT_TRUE(g.blue().PlayerDisable) << "fresh balls wait for Play";
}

// ---------------------------------------------------------------------------------------
// game over

TEST(GameOverPanel, OnTheFirstLevelOfAModeItComesAfterASecondWithoutRevive) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "hard level 1" : "easy level 1");
        GameSession g((mode == 1 ? Launch::hard(0) : Launch::easy(0)).helpSeen());
        g.play();
        die(g);
        g.frames(57); // 0.95 s after the death
        EXPECT_FALSE(shown(g.menu().GameOverMenu));
        g.frames(6); // 1.05 s
        EXPECT_TRUE(shown(g.menu().GameOverMenu));
        EXPECT_FALSE(shown(g.menu().ReviveButton));
        EXPECT_TRUE(shown(g.find("RetryButton")));
    }
}

TEST(GameOverPanel, OnLaterLevelsTheReviveOfferRunsOutWithItsRing) {
    GameSession g(Launch::easy(3).helpSeen());
    g.play();
    die(g);
    g.seconds(1.05);
    MenuManager& m = g.menu();
    ASSERT_TRUE(shown(m.GameOverMenu));
    ASSERT_TRUE(shown(m.ReviveButton));
    EXPECT_EQ(m.ReviveTimeIcon->fillAmount(), 0);

    ASSERT_GT(g.framesUntil([&] { return m.ReviveTimeIcon->fillAmount() > 0; }, 60), 0);
    const int filling = g.framesUntil([&] { return m.ReviveTimeIcon->fillAmount() >= 1; }, 400);
    EXPECT_NEAR(filling, 300, 3) << "about 5 s for the ring";
    EXPECT_EQ(m.ReviveButton->localScale().y, 1);

    const int holding = g.framesUntil([&] { return m.ReviveButton->localScale().y < 1; }, 60);
    EXPECT_NEAR(holding, 18, 2) << "0.3 s with a full ring";
    const int collapsing = g.framesUntil([&] { return !m.ReviveButton->activeSelf(); }, 60);
    EXPECT_NEAR(collapsing, 9, 2) << "the button shrinks at 7 of its heights a second, then hides";
    EXPECT_LE(m.ReviveButton->localScale().y, 0);
    EXPECT_EQ(m.ReviveButton->localScale().x, 1);
    EXPECT_TRUE(shown(m.GameOverMenu)) << "the panel stays";
}

// ---------------------------------------------------------------------------------------
// title

TEST(Title, HoldsThreeSecondsOnTheFirstLoadOnly) {
    GameSession g(Launch::easy(3).helpSeen());
    MenuManager* m = &g.menu();
    EXPECT_TRUE(m->Title->enabled());
    EXPECT_FALSE(shown(m->ScorePanel));
    g.seconds(2.9);
    EXPECT_FALSE(shown(m->ScorePanel));
    g.seconds(0.2);
    EXPECT_TRUE(shown(m->ScorePanel));
    EXPECT_EQ(m->TitleAnimator->currentState(), "Hide");
    EXPECT_TRUE(m->Title->enabled()) << "hidden by its animation, switched off half a second later";
    g.seconds(0.5);
    EXPECT_FALSE(m->Title->enabled());

    ASSERT_TRUE(g.object("GameManager").sendMessage("Restart"));
    g.frames(2); // the frame that loads, then the new load's first frame
    m = &g.menu();
    EXPECT_TRUE(shown(m->ScorePanel)) << "a later load shows the score panel at once";
    EXPECT_FALSE(m->Title->enabled());
    g.seconds(3.5);
    EXPECT_TRUE(shown(m->ScorePanel));
    EXPECT_FALSE(m->Title->enabled());
}

// ---------------------------------------------------------------------------------------
// easy help popup

TEST(EasyHelp, BlocksTapsUntilClosedByItsButtonOrTheBackKey) {
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "closed by its button" : "closed by the back key");
        GameSession g(Launch::easy(0)); // the first easy game ever
        g.play();
        g.clearLayout();
        g.frames(52); // 0.88 s after Play
        EXPECT_FALSE(shown(g.menu().HelpEasy));
        g.frames(4); // 0.95 s
        ASSERT_TRUE(shown(g.menu().HelpEasy));
        EXPECT_TRUE(GameManager::Popup);
        EXPECT_TRUE(g.menu().HelpPanleOpen);
        EXPECT_EQ(keys::GameHelpEasy.get(), 1);

        g.tap();
        EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().CenterPos) << "blocked";
        if (byButton)
            g.press("OkButton");
        else
            g.back();
        EXPECT_FALSE(shown(g.menu().HelpEasy));
        EXPECT_FALSE(GameManager::Popup);
        EXPECT_FALSE(g.menu().HelpPanleOpen);
        EXPECT_EQ(g.time().timeScale, 1) << "closing the help is not a pause";

        g.tap();
        EXPECT_FLOAT_EQ(g.blue().MainXpos, g.blue().SidePos);
    }
}

} // namespace
