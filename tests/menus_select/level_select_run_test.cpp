// The built game, headless, on the repository's data: a player opens the level select, picks a
// level and starts it. What the run leaves in its preference store tells what it played.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/game_process.hpp"

using namespace app_tests;

namespace {

class LevelSelectRun : public GameProcessTest {
protected:
    GameRun play(const std::string& script, int frames) {
        const fs::path input = dir() / "input.txt";
        std::ofstream(input, std::ios::binary | std::ios::trunc) << script;
        return game({"--headless", "--frames", std::to_string(frames), "--data-dir", dataDir().string(), "--script",
                     input.string()});
    }
    Pref pref(const std::string& key) { return readPref(dataDir() / "prefs.db", key); }
};

TEST_F(LevelSelectRun, UnlockedLevelPickedFromTheGridIsPlayed) {
    // Frame 1 is the game scene's first frame; Play releases the balls, and 0.3 s later the play
    // overlay comes with the easy help of the first easy level, stored as seen.
    const GameRun r = play("5 press Levels\n8 press E1\n11 press PlayButton\n", 60);
    ASSERT_TRUE(r.exited) << r;
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::string log = this->log();
    EXPECT_EQ(unexpectedErrors(log), std::vector<std::string>{}) << log;

    const Pref level = pref("EasyLastLevel");
    EXPECT_EQ(level.type, SQLITE_INTEGER) << "the grid press stored the chosen level";
    EXPECT_EQ(level.integer, 0);
    EXPECT_EQ(pref("ZKGameMode").integer, 0);
    EXPECT_EQ(pref("GamePlayed").integer, 1) << "one game was started";
    EXPECT_EQ(pref("GamePlayedToday").integer, 1);
    EXPECT_EQ(pref("GameHelpEasy").integer, 1) << "the play flow of easy level 1 ran";
}

TEST_F(LevelSelectRun, LockedLevelCannotBeStartedAndItsPressIsHarmless) {
    // Nothing is unlocked yet: E5 refuses the press; the screen is closed with its own Back and
    // Play starts the level that was current all along.
    const GameRun r = play("5 press Levels\n8 press E5\n10 press Back\n12 press PlayButton\n", 60);
    ASSERT_TRUE(r.exited) << r;
    ASSERT_EQ(r.exitCode, 0) << r;
    const std::string log = this->log();
    const auto errors = unexpectedErrors(log);
    ASSERT_EQ(errors.size(), 1u) << log;
    EXPECT_NE(errors[0].find("button \"E5\" cannot be pressed now"), std::string::npos) << errors[0];

    const Pref level = pref("EasyLastLevel");
    EXPECT_EQ(level.integer, 0) << "the stored current level stays 0";
    EXPECT_EQ(pref("EasyLevelNumber").integer, 0);
    EXPECT_EQ(pref("GamePlayed").integer, 1) << "the run went on and Play still started a game";
    EXPECT_EQ(pref("GameHelpEasy").integer, 1) << "on easy level 1";
}

} // namespace
