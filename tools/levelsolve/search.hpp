#pragma once
// The search for a tap plan that finishes a level: a beam search over tap decisions.
//
// Plans grow a few frames at a time (a decision every `step` frames: tap or not). Each
// candidate is played in the real game by the worker pool; those that died are dropped, and of
// the rest the best `width` are kept, one per distinct ball state (in easy mode the lane and
// the glide, in hard mode position, speed and heading).
//  - Easy mode: every plan climbs alike, so candidates are ranked by how close the balls came to
//    obstacles (the sum over frames of the shortfall below a margin, squared), then by fewer taps.
//  - Hard mode: by height up to a steady pace (beyond it height counts little), less the same
//    closeness, a penalty for the closest pass so far and a small cost per tap. Each candidate
//    is also played with all its taps 2 frames early and 2 frames late, and lives only while
//    every copy does; the copy furthest behind stands for it.
// When every candidate dies, the search goes back a second and a half with twice the width.
// A found plan is then settled: each tap is moved to the middle of the frames where it still
// finishes (copies included), so a player who is a little early or late still makes it.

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
