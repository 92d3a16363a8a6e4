/*
 * Builds the whole WAV image in memory, a 44-byte header and then the samples, and writes it in
 * one call; the sizes in the header come from the sample count.
 */
#include "wav.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace soundgen {

namespace {
// WAV is little-endian whatever the machine.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
} // namespace

bool writeWav(const std::filesystem::path& file, const Buffer& samples, int rate, std::string& error) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts the bytes after this field, so the header adds 44 - 8 = 36.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * 2)); // bytes per second
    put16(out, 2);                                     // bytes per frame
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (float x : samples) {
        // Clamping first keeps the result within -32767..32767; unclamped, 1.5 would give 49151
        // and wrap to a negative sample.
        const long v = std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0);
        // Keeps the two's complement bits: -1 becomes 0xffff.
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    // An existing file is replaced.
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(out.data(), static_cast<std::streamsize>(out.size()))) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace soundgen
