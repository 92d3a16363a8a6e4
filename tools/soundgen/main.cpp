// soundgen: synthesises every sound of the game into a folder (normally data/sounds).
//
//   soundgen <folder> [name...]
//
// Writes <name>.wav (16-bit PCM, mono, 44.1 kHz) for each sound, or only the named ones, and
// prints each file's length, peak and loudness. The output depends on nothing but this code:
// running it again gives the same bytes.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sounds.hpp"
#include "wav.hpp"

int main(int argc, char** argv) {
    using namespace soundgen;
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundgen <folder> [name...]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    for (const std::string& w : wanted) {
        bool known = false;
        for (const Sound& s : allSounds()) known = known || s.name == w;
        if (!known) {
            std::fprintf(stderr, "soundgen: no sound named \"%s\"\n", w.c_str());
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    for (const Sound& s : allSounds()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), s.name) == wanted.end()) continue;
        const Buffer b = s.make();
        std::string error;
        if (!writeWav(dir / (s.name + ".wav"), b, kRate, error)) {
            std::fprintf(stderr, "soundgen: %s\n", error.c_str());
            return 1;
        }
        std::printf("%-7s %6.3f s  peak %6.2f dBFS  rms %6.2f dBFS\n", s.name.c_str(), static_cast<double>(b.size()) / kRate,
                    gainToDb(peakOf(b)), gainToDb(rmsOf(b)));
    }
    return 0;
}
