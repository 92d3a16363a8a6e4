#pragma once
// Simulations of candidate tap plans, run by a pool of worker processes.
//
// The game keeps its state in one engine per process, so parallel runs need processes; they
// are forked before any engine exists. Every plan of a level plays the same until its first
// tap can count, so each worker starts the game once, plays it up to that frame and keeps it
// there; each plan is then played by a child forked from that moment (a copy of the process,
// engine and all), which reports and exits. The game is deterministic and single-threaded, and
// the worker puts back its preference file after each child, so a child plays exactly as a
// fresh launch would. (Taps before that frame do nothing in the game, and nothing here.)

#include <cstdint>
#include <filesystem>
#include <vector>

#include "level_run.hpp"

namespace levelsolve {

struct Plan {
    std::vector<int> taps; // sorted frames
    int until = 0;         // run frames up to (not including) this one
    int from = 0;          // measure clearance from this frame on
};

struct Outcome {
    enum Status : std::int32_t { Alive, Dead, Finished, Failed } status = Alive;
    std::int32_t frames = 0;   // frames run when the run ended or stopped
    BallState ball;
    float minClearance = 1e9f; // over the measured frames
    float closestHeight = 0;   // the level height of the blue ball where that was
    float risk = 0;            // sum over measured frames of (kRiskMargin - clearance)^2 where below it
};

inline constexpr float kRiskMargin = 0.7f;

class WorkerPool {
public:
    WorkerPool(const Level& level, std::filesystem::path assets, int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs every plan; outcomes in the plans' order.
    std::vector<Outcome> run(const std::vector<Plan>& plans);
    int size() const { return static_cast<int>(workers_.size()); }
    // Game frames played by all plans so far (from the shared starting point on).
    std::uint64_t framesRun() const { return frames_; }

private:
    struct Worker {
        int pid = -1;
        int toWorker = -1;
        int fromWorker = -1;
    };
    std::vector<Worker> workers_;
    std::uint64_t frames_ = 0;
};

} // namespace levelsolve
