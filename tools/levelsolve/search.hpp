#pragma once
// The search for a tap plan that finishes a level.
//
// Both modes grow plans a few frames at a time (a decision every `step` frames: tap or not),
// re-running each candidate in the real game, dropping those that died and keeping the best
// `width` of those alive, one per distinct ball state. Easy mode ranks by how close the balls
// came to obstacles so far (its climb is the same for every plan); hard mode by height, less
// the same closeness. A found plan is then settled: each tap is moved to the middle of the
// frames where it still finishes, so a player who is a little early or late still makes it.

#include <optional>
#include <string>
#include <vector>

#include "workers.hpp"

namespace levelsolve {

struct SearchOptions {
    int step = 4;       // frames between decisions
    int minGap = 8;     // frames between two taps, at least
    int width = 24;     // candidates kept per decision
    int maxFrames = 0;  // give up after this frame
    float riskWeight = 0.05f; // hard: height a close pass costs (per frame, by the squared shortfall)
    float pace = 3.0f;        // hard: climb rate (units a second) beyond which height counts little
    float tapCost = 0.05f;    // hard: height a tap costs
    float safeDistance = 0.35f; // hard: passes closer than this to an obstacle cost...
    float grazeWeight = 10;     // ...this much height per unit closer (for the closest pass so far)
    // Each candidate is also played with all its taps moved by these frames (0 is the plan
    // itself), and lives only while every copy does.
    std::vector<int> shifts{0};
    bool verbose = false;
};

SearchOptions defaultOptions(const Level& level);

struct Solution {
    std::vector<int> taps;
    int finishFrame = 0;
    float minClearance = 0; // the closest the balls came to an obstacle
    float closestHeight = 0; // and the level height where they did
};

std::optional<Solution> search(WorkerPool& pool, const Level& level, const SearchOptions& options);

// Moves each tap towards the middle of its window of frames that still finish the level.
// Moves keep every copy of `options.shifts` finishing.
void settle(WorkerPool& pool, const Level& level, Solution& s, const SearchOptions& options);

struct Robustness {
    std::vector<int> shiftsFinishing;   // of the global shifts -2, -1, +1, +2: those that still finish
    int tapsMovable = 0;                // taps that may each alone come 2 frames early or late
    int taps = 0;
    std::string summary() const;
};

Robustness robustness(WorkerPool& pool, const Level& level, const Solution& s, int maxFrames);

} // namespace levelsolve
