#pragma once
// The real game in a test: the repository's data, a data folder of its own whose preference
// values are written before the launch (through a first engine on the same folder, as an earlier
// run would have left them), a scripted ad network, the start-up scene run until the game scene
// is up and its first frame done. Frames are driven explicitly.
//
//   LaunchedGame g(Stored().set(keys::GamePlayed, 10));
//   g.press("Levels");
//   g.frames(3);
//
// Addresses the game opens are noted in `opened` instead of reaching the desktop; the platform
// the game sees can be posed with platform::setPlatformForTesting (put back on destruction).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "engine/world.hpp"
#include "game/GameManager.hpp"
#include "game/pref_keys.hpp"
#include "level/MapGenerator.hpp"
#include "menus/MenuManager.hpp"
#include "platform/ads_fake.hpp"
#include "platform/app_services.hpp"
#include "presentation/AudioFxManager.hpp"
#include "support/test_engine.hpp"

namespace launch_support {

namespace keys = zentrik::keys;

// What the player's store holds before the launch.
struct Stored {
    std::vector<std::pair<keys::IntKey, int>> ints;
    std::vector<std::pair<keys::FloatKey, float>> floats;

    Stored& set(keys::IntKey key, int value) {
        ints.emplace_back(key, value);
        return *this;
    }
    Stored& set(keys::FloatKey key, float value) {
        floats.emplace_back(key, value);
        return *this;
    }
    // Hard mode on level index `level`, with levels up to `highest` unlocked.
    static Stored hard(int level, int highest) {
        return Stored().set(keys::ZKGameMode, 1).set(keys::LastLevel, level).set(keys::LevelNumber, highest);
    }
    static Stored easy(int level, int highest) {
        return Stored().set(keys::ZKGameMode, 0).set(keys::EasyLastLevel, level).set(keys::EasyLevelNumber, highest);
    }
};

inline void writeStored(const std::filesystem::path& data, const Stored& stored) {
    if (stored.ints.empty() && stored.floats.empty()) return;
    testing_support::TestEngine earlier(testing_support::repoAssets(), data);
    for (const auto& [key, value] : stored.ints) key.set(value);
    for (const auto& [key, value] : stored.floats) key.set(value);
}

class LaunchedGame {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // `data`: an existing data folder to launch on again (kept afterwards); empty for a new one.
    explicit LaunchedGame(const Stored& stored = {}, std::uint32_t seed = eng::EngineConfig{}.randomSeed,
                          std::filesystem::path data = {})
        : ownData_(data.empty()), data_(ownData_ ? testing_support::makeTempDir("launch") : std::move(data)) {
        writeStored(data_, stored);
        eng::EngineConfig c;
        c.assetDir = testing_support::repoAssets();
        c.dataDir = data_;
        c.logToFile = false;
        c.randomSeed = seed;
        engine_ = std::make_unique<eng::Engine>(c);
        if (!engine_->start(0)) throw std::runtime_error("the start-up scene did not load");
        for (int i = 0; i < 5 && world().currentScene() != 1; ++i) frames(1);
        if (world().currentScene() != 1) throw std::runtime_error("the game scene did not load");
        frames(1); // the game scene's first frame
        platform::setAddressOpenerForTesting([this](const std::string& address) {
            opened.push_back(address);
            return true;
        });
    }

    ~LaunchedGame() {
        engine_.reset();
        platform::setAddressOpenerForTesting({});
        platform::setPlatformForTesting(platform::RuntimePlatform::LinuxPlayer);
        if (ownData_) std::filesystem::remove_all(data_);
    }
    LaunchedGame(const LaunchedGame&) = delete;
    LaunchedGame& operator=(const LaunchedGame&) = delete;

    eng::Engine& engine() { return *engine_; }
    eng::World& world() { return engine_->world(); }
    const std::filesystem::path& dataDir() const { return data_; }
    platform::ads::FakeAdNetwork& ads() { return *net_; }

    // Addresses the game asked to open, in order.
    std::vector<std::string> opened;

    // --- driving ---------------------------------------------------------------------------
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }
    // Frames covering `s` seconds of game time at 60 frames per second.
    void seconds(double s) { frames(static_cast<int>(std::lround(s * 60.0))); }
    void queue(eng::InputEvent::Kind kind, eng::Vec2 at = {}, int finger = 0) {
        engine_->input().queue({kind, finger, at, {}});
    }
    // The press of a shown button by name, taken in the next frame.
    void press(std::string_view name) {
        engine_->input().queue({eng::InputEvent::Kind::Press, 0, {}, std::string(name)});
        frames(1);
    }
    // The back key (Escape), taken in the next frame.
    void back() {
        queue(eng::InputEvent::Kind::Back);
        frames(1);
    }
    // The game scene loaded again (as a restart does), up to its first frame.
    void reloadGameScene() {
        world().requestSceneLoad(1);
        frames(1); // the load runs at the end of this frame
        frames(1); // the new scene's first frame
    }

    // --- finding -----------------------------------------------------------------------------
    eng::GameObject* find(std::string_view path) { return world().find(path); }
    eng::GameObject& object(std::string_view path) {
        eng::GameObject* o = find(path);
        if (!o) throw std::runtime_error("no shown object \"" + std::string(path) + "\"");
        return *o;
    }
    template <class T> T& the(std::string_view path) {
        T* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("\"" + std::string(path) + "\" carries no such component");
        return *c;
    }
    zentrik::MenuManager& menu() { return the<zentrik::MenuManager>("Canvas"); }
    zentrik::GameManager& gm() { return the<zentrik::GameManager>("GameManager"); }
    zentrik::MapGenerator& map() { return the<zentrik::MapGenerator>("MapGenerator"); }
    zentrik::AudioFxManager& fx() { return the<zentrik::AudioFxManager>("AudioFx"); }

    // Objects of that name in the scene, shown or hidden, not marked for removal.
    int countNamed(std::string_view name) {
        int n = 0;
        for (eng::GameObject* o : world().allObjects())
            if (o->name() == name && !o->isRemoved()) ++n;
        return n;
    }
    std::vector<eng::GameObject*> named(std::string_view name) {
        std::vector<eng::GameObject*> out;
        for (eng::GameObject* o : world().allObjects())
            if (o->name() == name && !o->isRemoved()) out.push_back(o);
        return out;
    }

private:
    bool ownData_;
    std::filesystem::path data_;
    std::shared_ptr<platform::ads::FakeAdNetwork> net_ = std::make_shared<platform::ads::FakeAdNetwork>();
    platform::ads::ScopedAdNetwork scope_{net_}; // before the engine: the game picks it up
    std::unique_ptr<eng::Engine> engine_;
};

} // namespace launch_support
