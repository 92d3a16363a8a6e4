#pragma once
// Writes 16-bit PCM mono WAV files.

#include <filesystem>
#include <string>

#include "synth.hpp"

namespace soundgen {

// Rounds each sample to 16 bits (samples are expected within -1..1). False with `error` set
// when the file cannot be written.
bool writeWav(const std::filesystem::path& file, const Buffer& samples, int rate, std::string& error);

} // namespace soundgen
