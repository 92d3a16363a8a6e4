/*
 * Plays batches of tap plans in parallel, with pipes between the processes. The pool sends an idle
 * worker a three-number head and then the taps; the worker forks a child from its warmed-up game,
 * reads the child's Outcome through a short-lived pipe and passes it back behind a count of frames
 * played. End of file on a pipe tells the reader that the other side has gone, which is why spare
 * write ends are closed around the forks. Closing the plan pipes is also how the pool stops its
 * workers.
 */
#include "workers.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/audio.hpp"
#include "level/LevelLayout.hpp"

namespace levelsolve {

namespace fs = std::filesystem;

namespace {

// A pipe may accept fewer bytes than asked, so this loops until all are written and retries when a
// signal interrupts the call.
void writeAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw std::runtime_error("levelsolve: a worker pipe closed");
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Returns false on end of file as well as on an error; the buffer may then be partly overwritten.
bool readAll(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

std::string readFile(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays one plan on from where `run` stands.
Outcome play(LevelRun& run, const Plan& plan) {
    Outcome o;
    // Skips taps before the current frame. Left in, such a tap would never equal a coming frame
    // and would block every tap after it.
    auto next = std::lower_bound(plan.taps.begin(), plan.taps.end(), run.frameIndex());
    while (run.frameIndex() < plan.until) {
        const int f = run.frameIndex();
        const bool tap = next != plan.taps.end() && *next == f;
        if (tap) ++next;
        run.frame(tap);
        // The index is read again after the frame: with from = 100, the first measured state is
        // the one where it reads 101.
        if (run.frameIndex() > plan.from) {
            const float c = run.clearance();
            if (c < o.minClearance) {
                o.minClearance = c;
                o.closestHeight = run.blue().y - zentrik::level::kStartY;
            }
            // Squaring makes one close pass outweigh several mild ones: a clearance of 0.5 adds
            // 0.04, one of 0.1 adds 0.36.
            if (c < kRiskMargin) o.risk += (kRiskMargin - c) * (kRiskMargin - c);
        }
        if (run.dead()) {
            o.status = Outcome::Dead;
            break;
        }
        if (run.finished()) {
            o.status = Outcome::Finished;
            break;
        }
    }
    // A run that reaches plan.until without dying or finishing keeps the status Alive.
    o.frames = run.frameIndex();
    o.ball = run.blue();
    return o;
}

fs::path scratchFolder(int worker) {
    // A memory file system keeps the preference store's synchronous writes cheap.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("levelsolve-" + std::to_string(::getppid()) + "-" + std::to_string(worker));
}

[[noreturn]] void workerMain(const Level& level, const fs::path& assets, int index, int in, int out) {
    // Opening the sound device costs more than a short run; the game plays the same without it
    // (the finished plan is checked again with sound, as the game runs headless).
    eng::Audio::setDeviceAllowed(false);
    const fs::path data = scratchFolder(index);
    auto run = std::make_unique<LevelRun>(level, assets, data);
    const int start = firstUsefulTapFrame(level);
    while (run->frameIndex() < start) run->frame(false);
    // The children's writes (a finish, a game over) must not reach the next child.
    const fs::path prefsFile = data / "prefs.db";
    // Read after the warm-up, so it matches the game state that each child inherits.
    const std::string prefs = readFile(prefsFile);

    for (;;) {
        std::int32_t head[3];
        if (!readAll(in, head, sizeof head)) break;
        Plan plan;
        plan.taps.resize(static_cast<std::size_t>(head[0]));
        plan.until = head[1];
        plan.from = head[2];
        if (head[0] > 0 && !readAll(in, plan.taps.data(), sizeof(int) * plan.taps.size())) break;
        // Taps before the shared starting point are lost on the game (the balls are not out
        // yet, or in hard mode not yet listening), so the plan plays the same without them.
        plan.taps.erase(plan.taps.begin(), std::lower_bound(plan.taps.begin(), plan.taps.end(), start));

        Outcome o;
        // Stands if the fork fails, so the pool still gets an answer for this plan.
        o.status = Outcome::Failed;
        int link[2];
        if (::pipe(link) != 0) throw std::runtime_error("levelsolve: no pipe for a run");
        const int pid = ::fork();
        if (pid == 0) {
            ::close(link[0]);
            const Outcome mine = play(*run, plan);
            writeAll(link[1], &mine, sizeof mine);
            // Skips the exit handlers, static destructors and stdio flushing that the child
            // inherited from the worker.
            std::_Exit(0);
        }
        ::close(link[1]);
        if (pid > 0) {
            // A child that crashes closes its end early, so the read comes up short. The status is
            // set again because a partial read may have changed it.
            if (!readAll(link[0], &o, sizeof o)) o.status = Outcome::Failed;
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        ::close(link[0]);
        // The temporary stream closes at the end of this statement, so the file is restored before
        // the next child is forked.
        std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << prefs;
        // With start = 60, a run ending at frame 200 counts 140. A failed fork leaves frames at 0,
        // which the clamp turns into 0 rather than a negative count.
        const std::int32_t spent = std::max(0, o.frames - start);
        writeAll(out, &spent, sizeof spent);
        writeAll(out, &o, sizeof o);
    }
    // _Exit runs no destructors, so the game is destroyed by hand, before its folder is removed.
    run.reset();
    std::error_code ec;
    fs::remove_all(data, ec);
    std::_Exit(0);
}

} // namespace

WorkerPool::WorkerPool(const Level& level, fs::path assets, int count) {
    for (int i = 0; i < count; ++i) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("levelsolve: no pipe for a worker");
        const int pid = ::fork();
        if (pid < 0) throw std::runtime_error("levelsolve: cannot start a worker");
        if (pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            // These are the earlier workers' pipes, inherited by the fork. A write end kept here
            // would hide end of file from that worker for as long as this one lives.
            for (const Worker& w : workers_) {
                ::close(w.toWorker);
                ::close(w.fromWorker);
            }
            workerMain(level, assets, i, down[0], up[1]);
        }
        ::close(down[0]);
        ::close(up[1]);
        workers_.push_back({pid, down[1], up[0]});
    }
}

WorkerPool::~WorkerPool() {
    // All pipes are closed before the first wait, so the workers shut down side by side.
    for (Worker& w : workers_) ::close(w.toWorker);
    for (Worker& w : workers_) {
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        ::close(w.fromWorker);
    }
}

std::vector<Outcome> WorkerPool::run(const std::vector<Plan>& plans) {
    std::vector<Outcome> out(plans.size());
    const std::size_t n = workers_.size();
    // The index of the plan each worker is playing, or -1 when idle; it puts outcomes in plan
    // order whichever worker answers first.
    std::vector<long> busy(n, -1);
    std::size_t next = 0, done = 0;

    auto give = [&](std::size_t w) {
        if (next >= plans.size()) return;
        const Plan& p = plans[next];
        const std::int32_t head[3] = {static_cast<std::int32_t>(p.taps.size()), p.until, p.from};
        writeAll(workers_[w].toWorker, head, sizeof head);
        if (!p.taps.empty()) writeAll(workers_[w].toWorker, p.taps.data(), sizeof(int) * p.taps.size());
        busy[w] = static_cast<long>(next++);
    };

    for (std::size_t w = 0; w < n; ++w) give(w);
    std::vector<pollfd> fds(n);
    while (done < plans.size()) {
        // poll ignores negative descriptors, so idle workers are passed over.
        for (std::size_t w = 0; w < n; ++w) fds[w] = {busy[w] >= 0 ? workers_[w].fromWorker : -1, POLLIN, 0};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("levelsolve: poll failed");
        }
        for (std::size_t w = 0; w < n; ++w) {
            // A hang-up counts as ready too: the read below then fails and reports the stopped
            // worker instead of polling for ever.
            if (!(fds[w].revents & (POLLIN | POLLHUP))) continue;
            std::int32_t spent = 0;
            Outcome o;
            if (!readAll(workers_[w].fromWorker, &spent, sizeof spent) || !readAll(workers_[w].fromWorker, &o, sizeof o))
                throw std::runtime_error("levelsolve: worker " + std::to_string(w) + " stopped");
            if (o.status == Outcome::Failed)
                throw std::runtime_error("levelsolve: a run failed (the game crashed?)");
            frames_ += static_cast<std::uint64_t>(spent);
            out[static_cast<std::size_t>(busy[w])] = o;
            busy[w] = -1;
            ++done;
            give(w);
        }
    }
    return out;
}

} // namespace levelsolve
