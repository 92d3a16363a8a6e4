#pragma once
// A fresh engine ("process") per test, on a temporary data folder, optionally on a fixture
// asset folder written by the test itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.hpp"

namespace testing_support {

inline std::filesystem::path makeTempDir(const std::string& tag) {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "zentrik-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (info) name += std::string("-") + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::filesystem::path repoAssets() { return ZENTRIK_ASSET_DIR; }

// Owns an engine on its own data folder; removes the folder afterwards.
class TestEngine {
public:
    explicit TestEngine(std::filesystem::path assets = repoAssets(), std::filesystem::path data = {}) {
        ownData_ = data.empty();
        data_ = ownData_ ? makeTempDir("data") : data;
        eng::EngineConfig c;
        c.assetDir = std::move(assets);
        c.dataDir = data_;
        c.logToFile = false;
        engine_ = std::make_unique<eng::Engine>(c);
    }
    ~TestEngine() {
        engine_.reset();
        if (ownData_) std::filesystem::remove_all(data_);
    }
    eng::Engine& engine() { return *engine_; }
    eng::World& world() { return engine_->world(); }
    const std::filesystem::path& dataDir() const { return data_; }
    // Runs frames at the fixed headless frame time.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine_->frame(dt);
    }

private:
    std::unique_ptr<eng::Engine> engine_;
    std::filesystem::path data_;
    bool ownData_ = true;
};

} // namespace testing_support
