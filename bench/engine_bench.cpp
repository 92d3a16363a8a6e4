// Cost of the engine's frame: an empty frame, and one with many running sequences and pending
// delayed calls (the game's own timing tools).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace {

class Ticker : public eng::Behaviour {
public:
    int ticks = 0;
    void Tick() { ++ticks; }
    eng::Sequence Loop() {
        for (;;) {
            ++ticks;
            co_await eng::nextFrame();
        }
    }
};

ENG_CLASS(Ticker) { c.op("Tick", &Ticker::Tick); }

struct BenchEngine {
    std::filesystem::path dir;
    std::unique_ptr<eng::Engine> engine;
    BenchEngine() {
        eng::log::setEcho(false);
        dir = std::filesystem::temp_directory_path() / ("zentrik-bench-" + std::to_string(::getpid()));
        eng::EngineConfig c;
        c.assetDir = ZENTRIK_ASSET_DIR;
        c.dataDir = dir;
        c.logToFile = false;
        engine = std::make_unique<eng::Engine>(c);
    }
    ~BenchEngine() {
        engine.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_EmptyFrame(benchmark::State& state) {
    BenchEngine b;
    for (auto _ : state) b.engine->frame(1.0f / 60.0f);
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWithSequencesAndDelayedCalls(benchmark::State& state) {
    BenchEngine b;
    const int n = static_cast<int>(state.range(0));
    eng::World& w = b.engine->world();
    for (int i = 0; i < n; ++i) {
        eng::GameObject* o = w.createObject("ticker" + std::to_string(i));
        auto* t = o->addComponent<Ticker>();
        t->startSequence(t->Loop());
        // Far in the future: pending for the whole run, so each frame pays for looking at them.
        t->invoke("Tick", 1.0e6f);
    }
    b.engine->frame(1.0f / 60.0f);
    for (auto _ : state) b.engine->frame(1.0f / 60.0f);
    state.counters["sequences"] = static_cast<double>(w.scheduler().sequenceCount());
    state.counters["delayed_calls"] = static_cast<double>(w.scheduler().timerCount());
}
BENCHMARK(BM_FrameWithSequencesAndDelayedCalls)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
