#pragma once
// Runs the game: engine, window or headless surface, script and screenshots, the frame loop.

#include <filesystem>

#include "app/cli.hpp"

namespace zentrik::app {

// Authored data folder: the build's data/ unless ZENTRIK_ASSETS names another.
std::filesystem::path assetDir();
// Where progress and settings live when --data-dir is not given.
std::filesystem::path defaultDataDir();

// Plays (or runs headless) as the options say; returns the process exit code.
int run(const Options& options);

} // namespace zentrik::app
