#pragma once
// The game's sounds, each made from scratch. Effects peak at kEffectPeakDb and start and end on
// silence; the music is one seamless loop at about kMusicRmsDb.

#include <string>
#include <vector>

#include "synth.hpp"

namespace soundgen {

constexpr double kEffectPeakDb = -3.0;
constexpr double kMusicRmsDb = -10.0;

Buffer makeTap();    // a short soft pluck: taps and button presses
Buffer makeBox();    // a punchy wooden knock: the ball touching walls and boxes
Buffer makeLose();   // a low thud with a noise burst and a falling pitch
Buffer makeWin();    // a bright rising three-note chime
Buffer makeRevive(); // a rising shimmer
Buffer makeMusic();  // the calm background loop

struct Sound {
    std::string name;
    Buffer (*make)();
};
const std::vector<Sound>& allSounds();

} // namespace soundgen
