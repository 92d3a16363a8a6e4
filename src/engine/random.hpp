#pragma once
// Random numbers for behaviours. One generator per process, seeded by the engine: headless runs
// and tests use a fixed seed so replays repeat exactly; the windowed game seeds from the clock.

#include <cstdint>
#include <random>

namespace eng::random {

void seed(std::uint32_t s);
// Uniform float in [min, max].
float range(float min, float max);
// Uniform integer in [min, maxExclusive); min when the range is empty.
int range(int min, int maxExclusive);

} // namespace eng::random
