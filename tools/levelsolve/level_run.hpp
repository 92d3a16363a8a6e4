#pragma once
// One play of one level, in the real game: a fresh data folder with the preferences a player
// would have on reaching that level, an engine started on the start-up scene, the play button
// pressed at a fixed frame (and on the very first easy level the help card's button after it),
// then the level's taps. Runs frame by frame at the headless 1/60 s.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/script.hpp"
#include "engine/engine.hpp"

namespace zentrik {
class MapGenerator;
class MyPlayer;
} // namespace zentrik

namespace levelsolve {

enum class Mode { Easy = 0, Hard = 1 };

// The menu presses every run makes: the play button once the title has gone, and on the
// first easy level the help card's button once a player has had time to read it.
inline constexpr int kPlayFrame = 240;
inline constexpr int kHelpReading = 150;

struct Level {
    Mode mode = Mode::Easy;
    int number = 1;            // 1-based, as the player counts
    int playFrame = kPlayFrame; // when the play button is pressed: moving obstacles run from the
                                // scene's start, so this sets where in their cycles the balls meet them

    int index() const { return number - 1; }
    bool easy() const { return mode == Mode::Easy; }
    bool hasHelpCard() const { return easy() && number == 1; }
    int helpOkFrame() const { return playFrame + kHelpReading; }
    // "easy-01", "hard-001": the solution file's stem.
    std::string label() const;
    // "levels/easy/01": the template the game scene should place for this level.
    std::string templateName() const;
    // "levels/easy/01.json" under the asset folder.
    std::filesystem::path layoutFile(const std::filesystem::path& assets) const;
};

// Taps before this frame do nothing: the balls are released two frames after the press (on the
// first easy level when the help card is closed), and in hard mode taps count half a second
// after the release.
int firstUsefulTapFrame(const Level& level);

// The whole input of a run from launch: menu presses, then a tap on each frame in `taps`
// (sorted, each at most once), then a quit at `quitFrame` when it is not negative.
std::string scriptText(const Level& level, const std::vector<int>& taps, int quitFrame = -1,
                       const std::string& header = {});

// Writes the preferences of a player who is about to play `level`: its mode, current and
// highest level, help seen (except the first easy level's card), a few games played.
void writePreferences(eng::PrefStore& prefs, const Level& level);

struct BallState {
    float x = 0, y = 0, vx = 0, vy = 0;
    int direction = 0;
    bool centre = true; // easy mode: the lane the taps have chosen
};

class LevelRun {
public:
    // Makes `dataDir` afresh (removing what was there), writes the preferences, starts the game.
    LevelRun(const Level& level, const std::filesystem::path& assets, const std::filesystem::path& dataDir);
    ~LevelRun();
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    // Runs the next frame with this script's actions of that frame (taps, presses; a quit
    // ends the run). Returns false once the run has ended (quit, or the game asked to).
    bool frame(const zentrik::app::Script& script);
    // Runs the next frame with the fixed menu presses and, when `tap`, a tap.
    void frame(bool tap);

    int frameIndex() const { return frame_; } // frames run so far
    bool dead() const;
    bool finished() const; // the blue ball crossed the end line
    BallState blue() const;
    // The layout template the game scene lists for this level's index ("" before the scene is up).
    std::string placedLayout() const;
    // Distance between either ball's edge and the nearest obstacle's collider (turned and scaled
    // with its object); large when the level has no obstacles. Only the level's obstacles count.
    float clearance() const;

    eng::Engine& engine() { return *engine_; }
    const Level& level() const { return level_; }

private:
    void findObjects() const;

    Level level_;
    std::filesystem::path dataDir_;
    std::unique_ptr<eng::Engine> engine_;
    int frame_ = 0;
    std::size_t nextAction_ = 0;
    mutable zentrik::MyPlayer* blue_ = nullptr;
    mutable zentrik::MyPlayer* red_ = nullptr;
    mutable zentrik::MapGenerator* map_ = nullptr;
};

} // namespace levelsolve
