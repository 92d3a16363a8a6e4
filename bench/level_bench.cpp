// Cost of a headless frame of the busiest authored level, beside a bare Box2D world stepping
// copies of the same bodies: what the game's own work adds on top of the physics.

#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sqlite3.h>

#include "app/script.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"

namespace {

namespace fs = std::filesystem;

struct Busiest {
    std::string mode;   // "easy" or "hard"
    int number = 0;     // 1-based
    fs::path solution;  // may not exist
};

int countObstacles(const nlohmann::json& list) {
    int n = 0;
    for (const auto& o : list) {
        ++n;
        if (o.contains("children")) n += countObstacles(o["children"]);
    }
    return n;
}

Busiest findBusiest() {
    Busiest best;
    int most = -1;
    const fs::path dir = fs::path(ZENTRIK_ASSET_DIR) / "levels";
    for (const char* mode : {"easy", "hard"}) {
        if (!fs::exists(dir / mode)) continue;
        for (const auto& f : fs::directory_iterator(dir / mode)) {
            std::string error;
            auto json = eng::readJsonFile(f.path(), error);
            if (!json || !json->contains("obstacles")) continue;
            const int n = countObstacles((*json)["obstacles"]);
            if (n > most) {
                most = n;
                best.mode = mode;
                best.number = std::stoi(f.path().stem().string());
                best.solution = dir / "solutions" / (std::string(mode) + "-" + f.path().stem().string() + ".txt");
            }
        }
    }
    return best;
}

void writePrefs(const fs::path& dir, const Busiest& b) {
    fs::create_directories(dir);
    sqlite3* db = nullptr;
    sqlite3_open((dir / "prefs.db").string().c_str(), &db);
    const int index = b.number - 1;
    const bool hard = b.mode == "hard";
    std::ostringstream sql;
    sql << "create table if not exists prefs(key text primary key not null, value);"
        << "insert or replace into prefs values('ZKGameMode'," << (hard ? 1 : 0) << "),('GameHelp',1),('GameHelpEasy',1),"
        << "('GameOpen',3),('VoiceVolium',0.6),('" << (hard ? "LastLevel" : "EasyLastLevel") << "'," << index << "),('"
        << (hard ? "LevelNumber" : "EasyLevelNumber") << "'," << index << ");";
    sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct GameRun {
    fs::path dir;
    std::unique_ptr<eng::Engine> engine;
    zentrik::app::Script script;
    std::size_t next = 0;
    std::uint64_t frame = 0;

    explicit GameRun(const Busiest& b) {
        eng::log::setEcho(false);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir = fs::temp_directory_path() / ("zentrik-level-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        writePrefs(dir, b);
        eng::EngineConfig c;
        c.assetDir = ZENTRIK_ASSET_DIR;
        c.dataDir = dir;
        c.logToFile = false;
        engine = std::make_unique<eng::Engine>(c);
        engine->start(0);
        if (fs::exists(b.solution)) script = zentrik::app::loadScript(b.solution);
    }
    ~GameRun() {
        engine.reset();
        fs::remove_all(dir);
    }
    // One frame of the game, fed with the solution's input (so the balls stay in play).
    void step() {
        while (next < script.actions.size() && script.actions[next].frame == frame) {
            const auto& a = script.actions[next++];
            using K = zentrik::app::ScriptAction::Kind;
            if (a.kind == K::Tap) engine->input().queue({eng::InputEvent::Kind::Tap, 0, {540, 960}, {}});
            if (a.kind == K::Press) engine->input().queue({eng::InputEvent::Kind::Press, 0, {}, a.text});
        }
        engine->frame(1.0f / 60.0f);
        ++frame;
    }
};

void BM_GameFrameBusiestLevel(benchmark::State& state) {
    const Busiest b = findBusiest();
    if (b.number == 0) {
        state.SkipWithError("no level layouts");
        return;
    }
    GameRun run(b);
    // Into play: the level is loaded and the balls are released.
    const std::uint64_t warm = run.script.actions.empty() ? 240 : run.script.actions.front().frame + 60;
    while (run.frame < warm) run.step();
    const std::uint64_t last = run.script.actions.empty() ? warm + 600 : run.script.actions.back().frame;
    for (auto _ : state) {
        // Replay the level's solution; once past its end, the run keeps stepping the scene.
        run.step();
        if (run.frame > last + 120) state.PauseTiming(), state.ResumeTiming();
    }
    state.SetLabel(b.mode + " level " + std::to_string(b.number));
    state.counters["bodies"] = run.engine->physics().b2().GetBodyCount();
}
BENCHMARK(BM_GameFrameBusiestLevel)->Iterations(600)->Unit(benchmark::kMicrosecond);

// The same bodies in a world of their own: copies of every body and fixture of the game's
// physics world at the same moment, kinematic ones kept moving, stepped like the game steps.
void BM_BareBox2DSameBodies(benchmark::State& state) {
    const Busiest b = findBusiest();
    if (b.number == 0) {
        state.SkipWithError("no level layouts");
        return;
    }
    GameRun run(b);
    const std::uint64_t warm = run.script.actions.empty() ? 240 : run.script.actions.front().frame + 60;
    while (run.frame < warm) run.step();

    b2World bare(b2Vec2(0, -9.81f));
    std::vector<std::pair<b2Body*, b2Vec2>> movers;
    for (b2Body* src = run.engine->physics().b2().GetBodyList(); src; src = src->GetNext()) {
        b2BodyDef def;
        def.type = src->GetType();
        def.position = src->GetPosition();
        def.angle = src->GetAngle();
        def.linearVelocity = src->GetLinearVelocity();
        def.angularVelocity = src->GetAngularVelocity();
        def.gravityScale = src->GetGravityScale();
        def.bullet = src->IsBullet();
        def.enabled = src->IsEnabled();
        b2Body* copy = bare.CreateBody(&def);
        for (b2Fixture* f = src->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.isSensor = f->IsSensor();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.filter = f->GetFilterData();
            copy->CreateFixture(&fd);
        }
        if (def.type == b2_kinematicBody) movers.push_back({copy, def.position});
    }
    double accumulator = 0;
    double t = 0;
    for (auto _ : state) {
        // 1/60 s frames of 0.02 s steps, as the engine runs them.
        accumulator += 1.0 / 60.0;
        while (accumulator >= 0.02 - 1e-7) {
            accumulator -= 0.02;
            t += 0.02;
            for (auto& [body, origin] : movers) body->SetLinearVelocity(b2Vec2(static_cast<float>(std::sin(t * 2)), 0));
            bare.Step(0.02f, 8, 3);
        }
    }
    state.SetLabel(b.mode + " level " + std::to_string(b.number));
    state.counters["bodies"] = bare.GetBodyCount();
}
BENCHMARK(BM_BareBox2DSameBodies)->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace
