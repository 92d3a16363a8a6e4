#include "search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "level/LevelLayout.hpp"

namespace levelsolve {

namespace {

struct Node {
    std::vector<int> taps;
    float risk = 0;
    float minClearance = 1e9f;
    float closestHeight = 0;
    BallState ball;
    float score = 0;
};

using Key = std::tuple<int, int, int, int, int, int>;

int lastTap(const std::vector<int>& taps) { return taps.empty() ? -1000 : taps.back(); }

Key keyOf(const Level& level, const Node& n, int frame, int minGap) {
    const int sinceTap = std::min(frame - lastTap(n.taps), minGap);
    const BallState& b = n.ball;
    if (level.easy()) return {b.centre ? 1 : 0, static_cast<int>(std::lround(b.x * 50)), 0, 0, 0, sinceTap};
    return {b.direction, static_cast<int>(std::lround(b.x * 10)), static_cast<int>(std::lround(b.y * 10)),
            static_cast<int>(std::lround(b.vx * 4)), static_cast<int>(std::lround(b.vy * 4)), sinceTap};
}

float scoreOf(const Level& level, const Node& n, const SearchOptions& o, int frame) {
    const float taps = static_cast<float>(n.taps.size());
    // Easy: every plan climbs alike, so the closeness to obstacles decides, then fewer taps.
    if (level.easy()) return -(n.risk + 0.02f * taps);
    // Hard: height counts up to a steady pace; beyond it, calm and distance from obstacles do.
    const float seconds = static_cast<float>(frame - firstUsefulTapFrame(level)) / 60.0f;
    const float pace = zentrik::level::kStartY + 1.0f + o.pace * seconds;
    // The closest pass so far weighs most: a plan that grazed an obstacle is a plan a player
    // a frame late would not survive.
    const float graze = std::max(0.0f, o.safeDistance - n.minClearance);
    return std::min(n.ball.y, pace) + 0.1f * std::max(n.ball.y - pace, 0.0f) - o.riskWeight * n.risk -
           o.grazeWeight * graze - o.tapCost * taps;
}

// Keeps the best `width`; in hard mode half of them are the best of each height band, so that
// plans that wait below a closed gate are not all crowded out by those rushing at it.
std::vector<Node> prune(const Level& level, std::vector<Node> nodes, int width) {
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.score > b.score; });
    if (static_cast<int>(nodes.size()) <= width) return nodes;
    if (level.easy()) {
        nodes.resize(static_cast<std::size_t>(width));
        return nodes;
    }
    std::vector<Node> kept(nodes.begin(), nodes.begin() + width / 2);
    std::map<int, std::vector<const Node*>> bands; // lowest risk first within a band
    for (std::size_t i = static_cast<std::size_t>(width / 2); i < nodes.size(); ++i)
        bands[static_cast<int>(std::floor(nodes[i].ball.y / 0.4f))].push_back(&nodes[i]);
    for (auto& [band, list] : bands)
        std::sort(list.begin(), list.end(), [](const Node* a, const Node* b) { return a->risk < b->risk; });
    for (std::size_t round = 0; static_cast<int>(kept.size()) < width; ++round) {
        bool any = false;
        for (auto it = bands.rbegin(); it != bands.rend() && static_cast<int>(kept.size()) < width; ++it)
            if (round < it->second.size()) {
                kept.push_back(*it->second[round]);
                any = true;
            }
        if (!any) break;
    }
    return kept;
}

Plan fullPlan(const Level& level, const std::vector<int>& taps, int maxFrames) {
    Plan p;
    p.taps = taps;
    p.until = maxFrames;
    p.from = level.playFrame;
    return p;
}

// The plan as a player a few frames early or late on every tap would play it (a tap that comes
// before the balls listen is lost, in the game as in the workers).
std::vector<int> shifted(std::vector<int> taps, int shift) {
    for (int& t : taps) t += shift;
    return taps;
}

} // namespace

SearchOptions defaultOptions(const Level& level) {
    SearchOptions o;
    if (level.easy()) {
        o.step = 6;
        o.minGap = 8;
        o.width = 16;
        o.maxFrames = level.helpOkFrame() + 60 * 30;
    } else {
        o.step = 6;
        o.minGap = 8;
        o.width = 32;
        o.maxFrames = level.playFrame + 60 * 60;
        // The bounces make a hard plan touchy: it has to finish with every tap 2 frames early
        // or late as well.
        o.shifts = {0, -2, 2};
        o.safeDistance = 0.5f;
    }
    return o;
}

std::optional<Solution> search(WorkerPool& pool, const Level& level, const SearchOptions& o) {
    const int start = firstUsefulTapFrame(level);
    std::vector<std::vector<Node>> history; // the kept candidates at each decision, for retreats
    {
        Plan p;
        p.until = start;
        p.from = level.playFrame;
        const Outcome out = pool.run({p})[0];
        if (out.status != Outcome::Alive) {
            if (o.verbose) std::fprintf(stderr, "the balls do not survive until the first tap can count\n");
            return std::nullopt;
        }
        Node n;
        n.ball = out.ball;
        n.risk = out.risk;
        n.minClearance = out.minClearance;
        history.push_back({n});
    }
    int width = o.width;
    int retreats = 0;
    std::size_t step = 0;
    while (true) {
        const int t = start + static_cast<int>(step) * o.step;
        if (t >= o.maxFrames) return std::nullopt;
        const std::vector<Node>& beam = history[step];
        // Each child is played as planned and, for robustness, with all its taps shifted.
        const std::size_t copies = o.shifts.size();
        std::vector<Plan> plans;
        std::vector<std::size_t> parent;
        std::vector<std::vector<int>> childTaps;
        for (std::size_t i = 0; i < beam.size(); ++i) {
            std::vector<std::vector<int>> options{beam[i].taps};
            if (t - lastTap(beam[i].taps) >= o.minGap) {
                options.push_back(beam[i].taps);
                options.back().push_back(t);
            }
            for (auto& taps : options) {
                for (int d : o.shifts) {
                    Plan p;
                    p.taps = shifted(taps, d);
                    p.until = t + o.step;
                    p.from = t;
                    plans.push_back(std::move(p));
                }
                parent.push_back(i);
                childTaps.push_back(std::move(taps));
            }
        }
        const std::vector<Outcome> outs = pool.run(plans);
        std::map<Key, Node> distinct;
        std::optional<Node> best;
        for (std::size_t c = 0; c < childTaps.size(); ++c) {
            const Node& from = beam[parent[c]];
            bool dead = false, allFinished = true;
            float risk = 0;
            Node n;
            n.taps = childTaps[c];
            n.minClearance = from.minClearance;
            n.closestHeight = from.closestHeight;
            // The copy furthest behind stands for the candidate: all of them have to get there.
            const Outcome* behind = nullptr;
            for (std::size_t k = 0; k < copies; ++k) {
                const Outcome& out = outs[c * copies + k];
                dead = dead || out.status == Outcome::Dead;
                risk = std::max(risk, out.risk);
                if (out.minClearance < n.minClearance) {
                    n.minClearance = out.minClearance;
                    n.closestHeight = out.closestHeight;
                }
                if (out.status == Outcome::Finished) continue;
                allFinished = false;
                if (!behind || out.ball.y < behind->ball.y) behind = &out;
            }
            if (dead) continue;
            n.ball = behind ? behind->ball : outs[c * copies].ball;
            n.risk = from.risk + risk;
            n.score = scoreOf(level, n, o, t + o.step);
            if (allFinished) {
                if (!best || n.risk < best->risk) best = n;
                continue;
            }
            const Key k = keyOf(level, n, t + o.step, o.minGap);
            auto it = distinct.find(k);
            if (it == distinct.end() || it->second.score < n.score) distinct[k] = std::move(n);
        }
        if (best) {
            Solution s;
            s.taps = best->taps;
            s.minClearance = best->minClearance;
            s.closestHeight = best->closestHeight;
            const Outcome check = pool.run({fullPlan(level, s.taps, o.maxFrames)})[0];
            if (check.status != Outcome::Finished) return std::nullopt;
            s.finishFrame = check.frames;
            return s;
        }
        std::vector<Node> alive;
        for (auto& [k, n] : distinct) alive.push_back(std::move(n));
        alive = prune(level, std::move(alive), width);
        if (o.verbose && step % 20 == 0) {
            float top = -1e9f;
            for (const Node& n : alive) top = std::max(top, n.ball.y);
            std::fprintf(stderr, "frame %d: %zu alive, top %.2f, %llu frames run\n", t + o.step, alive.size(), top,
                         static_cast<unsigned long long>(pool.framesRun()));
        }
        history.resize(step + 1);
        if (!alive.empty()) {
            history.push_back(std::move(alive));
            ++step;
            continue;
        }
        if (o.verbose) {
            std::fprintf(stderr, "all died at frame %d; the first candidates' copies:", t + o.step);
            static const char* const kStatus[] = {"alive", "dead", "finished", "failed"};
            for (std::size_t i = 0; i < std::min<std::size_t>(outs.size(), 6); ++i)
                std::fprintf(stderr, " [%s at %.2f, %.2f]", kStatus[outs[i].status], outs[i].ball.x, outs[i].ball.y);
            std::fprintf(stderr, "\n");
        }
        // Every candidate died: go back a second and a half with a wider beam.
        if (++retreats > 4) return std::nullopt;
        const std::size_t back = static_cast<std::size_t>(90 / o.step);
        step = step > back ? step - back : 0;
        width *= 2;
        if (o.verbose)
            std::fprintf(stderr, "back to frame %d with width %d\n", start + static_cast<int>(step) * o.step, width);
    }
}

void settle(WorkerPool& pool, const Level& level, Solution& s, const SearchOptions& o) {
    const int maxFrames = o.maxFrames;
    const bool verbose = o.verbose;
    constexpr int kReach = 6;
    if (verbose) std::fprintf(stderr, "found %zu taps, closest %.2f at height %.1f; settling\n", s.taps.size(),
                              s.minClearance, s.closestHeight);
    for (std::size_t i = 0; i < s.taps.size(); ++i) {
        std::vector<Plan> plans;
        std::vector<int> shifts;
        for (int d = -kReach; d <= kReach; ++d) {
            std::vector<int> taps = s.taps;
            taps[i] += d;
            if (taps[i] < firstUsefulTapFrame(level)) continue;
            if (i > 0 && taps[i] <= taps[i - 1]) continue;
            if (i + 1 < taps.size() && taps[i] >= taps[i + 1]) continue;
            plans.push_back(fullPlan(level, taps, maxFrames));
            shifts.push_back(d);
        }
        // A move must keep the shifted copies the search made sure of finishing as well.
        const std::size_t copies = o.shifts.size();
        std::vector<Plan> all;
        for (const Plan& p : plans)
            for (int d : o.shifts) all.push_back(fullPlan(level, shifted(p.taps, d), maxFrames));
        const std::vector<Outcome> outs = pool.run(all);
        std::map<int, Outcome> at;
        for (std::size_t k = 0; k < plans.size(); ++k) {
            Outcome merged = outs[k * copies];
            for (std::size_t j = 0; j < copies; ++j) {
                const Outcome& x = outs[k * copies + j];
                if (x.status != Outcome::Finished) merged.status = x.status;
                merged.minClearance = std::min(merged.minClearance, x.minClearance);
            }
            at[shifts[k]] = merged;
        }
        auto finishes = [&](int d) { return at.count(d) && at[d].status == Outcome::Finished; };
        if (!finishes(0)) continue; // cannot happen: the plan as it is finishes
        int lo = 0, hi = 0;
        while (finishes(lo - 1)) --lo;
        while (finishes(hi + 1)) ++hi;
        // Within the window, where a tap 2 frames off either way still finishes, the plan that
        // keeps furthest from obstacles; when the window is narrower than that, its middle.
        int best = (lo + hi) / 2;
        if (hi - lo >= 4) {
            float bestClear = -1e9f;
            for (int d = lo + 2; d <= hi - 2; ++d) {
                const float c = std::min(at[d].minClearance, 0.5f);
                const bool better = c > bestClear + 1e-4f ||
                                    (std::fabs(c - bestClear) <= 1e-4f && std::abs(d - (lo + hi) / 2) < std::abs(best - (lo + hi) / 2));
                if (better) {
                    bestClear = c;
                    best = d;
                }
            }
        }
        if (best != 0) {
            s.taps[i] += best;
            if (verbose) std::fprintf(stderr, "tap %zu: window %+d..%+d, moved %+d\n", i, lo, hi, best);
        }
    }
    const Outcome check = pool.run({fullPlan(level, s.taps, maxFrames)})[0];
    s.finishFrame = check.frames;
    s.minClearance = check.minClearance;
    s.closestHeight = check.closestHeight;
}

Robustness robustness(WorkerPool& pool, const Level& level, const Solution& s, int maxFrames) {
    Robustness r;
    r.taps = static_cast<int>(s.taps.size());
    std::vector<Plan> plans;
    const int globalShifts[] = {-2, -1, 1, 2};
    for (int d : globalShifts) plans.push_back(fullPlan(level, shifted(s.taps, d), maxFrames));
    for (std::size_t i = 0; i < s.taps.size(); ++i)
        for (int d : {-2, 2}) {
            std::vector<int> taps = s.taps;
            taps[i] += d;
            std::sort(taps.begin(), taps.end());
            taps.erase(std::unique(taps.begin(), taps.end()), taps.end());
            plans.push_back(fullPlan(level, taps, maxFrames));
        }
    const std::vector<Outcome> outs = pool.run(plans);
    for (std::size_t k = 0; k < 4; ++k)
        if (outs[k].status == Outcome::Finished) r.shiftsFinishing.push_back(globalShifts[k]);
    for (std::size_t i = 0; i < s.taps.size(); ++i)
        if (outs[4 + 2 * i].status == Outcome::Finished && outs[5 + 2 * i].status == Outcome::Finished) ++r.tapsMovable;
    return r;
}

std::string Robustness::summary() const {
    std::ostringstream out;
    out << "all taps moved together by";
    if (shiftsFinishing.empty()) out << " none of -2, -1, +1, +2 frames";
    for (std::size_t i = 0; i < shiftsFinishing.size(); ++i)
        out << (i ? ", " : " ") << (shiftsFinishing[i] > 0 ? "+" : "") << shiftsFinishing[i];
    if (!shiftsFinishing.empty()) out << " frames";
    out << " still finish" << (shiftsFinishing.size() == 1 ? "es" : "") << "; " << tapsMovable << " of " << taps
        << " taps may each come 2 frames early or late";
    return out.str();
}

} // namespace levelsolve
