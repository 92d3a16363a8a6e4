// levelsolve: finds a tap script that finishes a level, by playing it in the real game.
//
//   levelsolve easy 3          solves easy level 3, writes data/levels/solutions/easy-03.txt
//   levelsolve hard 7 -v       hard level 7, telling how the search goes
//   levelsolve all             every layout under data/levels/
//
// The script found is played once more the way `zentrik --headless --script` plays it (with
// sound, from a fresh launch) before it is written, and its header says how robust it is.
//
// Options:
//   --out FILE        where to write (one level only); --no-write: search and report only
//   --jobs N          worker processes (default: one fewer than the cores)
//   --width N         candidates kept per decision
//   --play-frame F    press play at frame F instead: the balls then meet the moving obstacles
//                     at other points of their cycles, a check that a level is fair whenever
//                     the player starts
//   --shifts N        hard mode: the copies each candidate must also survive have all taps N
//                     frames early and late (0: none)
//   --risk W, --pace U, --safe D, --graze W   hard mode ranking, see SearchOptions
//   -v                tell how the search goes

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/game_app.hpp"
#include "app/script.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "level_run.hpp"
#include "search.hpp"
#include "workers.hpp"

namespace fs = std::filesystem;
using namespace levelsolve;

namespace {

struct Args {
    std::vector<Level> levels;
    std::optional<fs::path> out;
    int jobs = 0;
    int width = 0;
    int playFrame = kPlayFrame;
    float risk = -1;
    float pace = -1;
    float graze = -1;
    int shifts = -1;
    float safe = -1;
    bool write = true;
    bool verbose = false;
};

void usage() {
    std::cerr << "usage: levelsolve (easy N | hard N | all) [--out FILE | --no-write] [--jobs N] [--width N]\n"
                 "                  [--play-frame F] [--shifts N] [--risk W] [--pace U] [--safe D] [--graze W] [-v]\n";
}

std::vector<Level> allLevels(const fs::path& assets) {
    std::vector<Level> out;
    for (Mode m : {Mode::Easy, Mode::Hard})
        for (int n = 1; n < 1000; ++n) {
            const Level l{m, n};
            if (!fs::exists(l.layoutFile(assets))) break;
            out.push_back(l);
        }
    return out;
}

std::optional<Args> parse(int argc, char** argv, const fs::path& assets) {
    Args a;
    std::vector<std::string> w(argv + 1, argv + argc);
    for (std::size_t i = 0; i < w.size(); ++i) {
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= w.size()) return std::nullopt;
            return w[++i];
        };
        if (w[i] == "easy" || w[i] == "hard") {
            const Mode mode = w[i] == "easy" ? Mode::Easy : Mode::Hard;
            const auto n = value();
            if (!n) return std::nullopt;
            a.levels.push_back({mode, std::atoi(n->c_str())});
            if (a.levels.back().number < 1) return std::nullopt;
        } else if (w[i] == "all") {
            for (const Level& l : allLevels(assets)) a.levels.push_back(l);
        } else if (w[i] == "--out") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.out = *v;
        } else if (w[i] == "--jobs") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.jobs = std::atoi(v->c_str());
        } else if (w[i] == "--width") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.width = std::atoi(v->c_str());
        } else if (w[i] == "--play-frame") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.playFrame = std::atoi(v->c_str());
        } else if (w[i] == "--risk") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.risk = std::atof(v->c_str());
        } else if (w[i] == "--pace") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.pace = std::atof(v->c_str());
        } else if (w[i] == "--graze") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.graze = std::atof(v->c_str());
        } else if (w[i] == "--shifts") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.shifts = std::atoi(v->c_str());
        } else if (w[i] == "--safe") {
            const auto v = value();
            if (!v) return std::nullopt;
            a.safe = std::atof(v->c_str());
        } else if (w[i] == "--no-write") {
            a.write = false;
        } else if (w[i] == "-v") {
            a.verbose = true;
        } else {
            return std::nullopt;
        }
    }
    if (a.levels.empty() || (a.out && a.levels.size() != 1) || a.playFrame < 1) return std::nullopt;
    for (Level& l : a.levels) l.playFrame = a.playFrame;
    return a;
}

struct Replay {
    bool finished = false;
    int before = -1, after = -1, highestBefore = -1, highestAfter = -1;
    std::vector<std::string> errors;
};

// Plays the script text as the game's --script would, on a fresh data folder prepared for the level.
Replay replay(const Level& level, const fs::path& assets, const std::string& text) {
    Replay r;
    const zentrik::app::Script script = zentrik::app::parseScript(text, level.label());
    if (!script.error.empty()) {
        r.errors.push_back(script.error);
        return r;
    }
    eng::log::ScopedCapture log;
    {
        const fs::path dir = fs::temp_directory_path() / ("levelsolve-replay-" + std::to_string(::getpid()));
        LevelRun run(level, assets, dir);
        const char* current = level.easy() ? "EasyLastLevel" : "LastLevel";
        const char* highest = level.easy() ? "EasyLevelNumber" : "LevelNumber";
        r.before = run.engine().prefs().getInt(current);
        r.highestBefore = run.engine().prefs().getInt(highest);
        while (run.frame(script) && run.frameIndex() < 60 * 120) {
        }
        r.finished = run.finished();
        r.after = run.engine().prefs().getInt(current);
        r.highestAfter = run.engine().prefs().getInt(highest);
    }
    for (const auto& e : log.entries())
        if (e.severity == eng::log::Severity::Error) r.errors.push_back(e.text);
    return r;
}

std::string layoutName(const Level& level, const fs::path& assets, float& length) {
    std::ifstream in(level.layoutFile(assets));
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    length = j.is_object() && j.contains("length") && j["length"].is_number() ? j["length"].get<float>() : 0;
    return j.is_object() && j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
}

int solveOne(const Args& args, const Level& level, const fs::path& assets) {
    if (!fs::exists(level.layoutFile(assets))) {
        std::cerr << level.label() << ": no layout " << level.layoutFile(assets) << "\n";
        return 1;
    }
    float length = 0;
    const std::string name = layoutName(level, assets, length);
    {
        // The scene picks a layout per level index; a count in the scene that is behind the
        // layout files would have the search solve another level than the one asked for.
        // (A new engine also ends the sound of an earlier level's replay, so no sound thread
        // runs when the workers are forked.)
        eng::Audio::setDeviceAllowed(false);
        const fs::path dir = fs::temp_directory_path() / ("levelsolve-probe-" + std::to_string(::getpid()));
        LevelRun probe(level, assets, dir);
        probe.frame(false);
        const std::string placed = probe.placedLayout();
        eng::Audio::setDeviceAllowed(true);
        if (placed != level.templateName()) {
            std::cerr << level.label() << ": the game scene places \"" << placed << "\" for this level, not \""
                      << level.templateName() << "\" (see EASY_LAYOUTS / HARD_LAYOUTS in tools/scenes/make_game_scene.py)\n";
            return 1;
        }
    }
    SearchOptions o = defaultOptions(level);
    o.verbose = args.verbose;
    if (args.width > 0) o.width = args.width;
    if (args.risk >= 0) o.riskWeight = args.risk;
    if (args.pace > 0) o.pace = args.pace;
    if (args.graze >= 0) o.grazeWeight = args.graze;
    if (args.safe >= 0) o.safeDistance = args.safe;
    if (args.shifts == 0) o.shifts = {0};
    if (args.shifts > 0) o.shifts = {0, -args.shifts, args.shifts};
    const int jobs = args.jobs > 0 ? args.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);

    const auto t0 = std::chrono::steady_clock::now();
    std::optional<Solution> s;
    Robustness rob;
    std::uint64_t frames = 0;
    {
        WorkerPool pool(level, assets, jobs);
        s = search(pool, level, o);
        if (s) {
            settle(pool, level, *s, o);
            rob = robustness(pool, level, *s, o.maxFrames);
        }
        frames = pool.framesRun();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!s) {
        std::printf("%s \"%s\": no solution found (%.1f s, %llu frames played)\n", level.label().c_str(), name.c_str(),
                    seconds, static_cast<unsigned long long>(frames));
        return 1;
    }

    std::ostringstream header;
    header << "# Zentrik " << (level.easy() ? "easy" : "hard") << " level " << level.number << ": \"" << name << "\" (levels/"
           << (level.easy() ? "easy/" : "hard/") << level.layoutFile(assets).filename().string() << ", length " << length
           << ")\n";
    header << "# The whole input from launch, found by levelsolve: " << s->taps.size()
           << " taps; the blue ball crosses the end line at frame " << s->finishFrame << ".\n";
    header << "# Robustness: " << rob.summary() << ".\n";
    header << "# Play it on a data folder of a player at this level: "
           << (level.hasHelpCard() ? "a fresh one will do"
                                                  : "prefs.db with ZKGameMode, the current and highest level keys at " +
                                                        std::to_string(level.index()) + ", GameHelp and GameHelpEasy 1")
           << ".\n";
    const std::string text = scriptText(level, s->taps, s->finishFrame + 60, header.str());

    const Replay r = replay(level, assets, text);
    const bool advanced = r.after == r.before + 1 && r.highestAfter == r.highestBefore + 1;
    std::printf("%s \"%s\": %zu taps, finish at frame %d, closest %.2f at height %.1f, %.1f s (%llu frames played)\n"
                "  %s\n  replay: %s\n",
                level.label().c_str(), name.c_str(), s->taps.size(), s->finishFrame, s->minClearance, s->closestHeight, seconds,
                static_cast<unsigned long long>(frames), rob.summary().c_str(),
                r.finished && advanced ? "finishes, level key advanced" : "DOES NOT FINISH");
    for (const std::string& e : r.errors) std::printf("  logged: %s\n", e.c_str());
    if (!r.finished || !advanced) return 1;

    if (args.write) {
        const fs::path file = args.out ? *args.out : assets / "levels" / "solutions" / (level.label() + ".txt");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        std::printf("  wrote %s\n", file.string().c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Nobody hears the solver: the dummy driver runs the game's mixer without a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::log::setEcho(false);
    const fs::path assets = zentrik::app::assetDir();
    const std::optional<Args> args = parse(argc, argv, assets);
    if (!args) {
        usage();
        return 2;
    }
    int failures = 0;
    for (const Level& l : args->levels) failures += solveOne(*args, l, assets);
    return failures ? 1 : 0;
}
