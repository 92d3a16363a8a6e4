#include "engine/random.hpp"

namespace eng::random {

namespace {
std::mt19937& gen() {
    static std::mt19937 g(12345u);
    return g;
}
} // namespace

void seed(std::uint32_t s) { gen().seed(s); }

float range(float min, float max) {
    if (max < min) return min;
    std::uniform_real_distribution<float> d(min, std::nextafter(max, max + 1.0f));
    return d(gen());
}

int range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(gen());
}

} // namespace eng::random
