#pragma once
// Small synthesis kit for soundgen: mono float buffers at 44.1 kHz, a seeded random source,
// struck and plucked tones made of decaying partials, edge fades and level control.
// Everything is deterministic: the same calls give the same samples.

#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

using Buffer = std::vector<float>;

inline int samplesFor(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double gainToDb(double g) { return 20.0 * std::log10(g); }
// Equal-tempered pitch: 69 is A4 (440 Hz).
inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// splitmix64: tiny, fast and identical on every platform (std distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t state_;
};

// One-pole low-pass, the gentlest way to darken noise.
class OnePole {
public:
    float process(double x, double cutoffHz) {
        const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / kRate);
        y_ += a * (x - y_);
        return static_cast<float>(y_);
    }

private:
    double y_ = 0;
};

// Raised-cosine ramp 0..1 over `length` samples: no corner, so no click.
inline double smoothRamp(double i, double length) {
    if (i <= 0) return 0;
    if (i >= length) return 1;
    return 0.5 - 0.5 * std::cos(kPi * i / length);
}

// Adds `v` at `i`, wrapping around the end when the buffer is a loop.
inline void addAt(Buffer& b, long i, double v, bool wrap) {
    const long n = static_cast<long>(b.size());
    if (wrap) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) b[static_cast<std::size_t>(i)] += static_cast<float>(v);
}

struct Partial {
    double ratio; // of the fundamental
    double amp;
    double decay; // seconds to fall to 1/e
};

struct Strike {
    double start = 0;       // seconds
    double freq = 440;
    double gain = 1;
    double attack = 0.002;  // seconds
    double length = 1;      // seconds rendered; the partials should have died away by then
    double bend = 0;        // pitch starts this fraction higher and settles (a plucked string)
    double bendTime = 0.01;
    double phase = 0;       // starting phase of every partial (radians)
};

// A tone of decaying partials: plucks, knocks and chimes. With `wrap` the tail of a note that
// runs past the end comes back in at the start, so a loop joins itself.
inline void addStrike(Buffer& out, const Strike& s, const std::vector<Partial>& partials, bool wrap = false) {
    const long first = samplesFor(s.start);
    const long n = samplesFor(s.length);
    const double attack = std::max(1.0, s.attack * kRate);
    const double fade = std::min<double>(n / 4, 0.01 * kRate); // the last bit of the render goes to 0
    for (const Partial& p : partials) {
        double phase = s.phase;
        for (long i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f = s.freq * p.ratio * (1.0 + s.bend * std::exp(-t / s.bendTime));
            const double env = smoothRamp(i, attack) * std::exp(-t / p.decay) * smoothRamp(n - 1 - i, fade);
            addAt(out, first + i, s.gain * p.amp * env * std::sin(phase), wrap);
            phase += kTwoPi * f / kRate;
        }
    }
}

inline double peakOf(const Buffer& b) {
    double m = 0;
    for (float x : b) m = std::max(m, static_cast<double>(std::fabs(x)));
    return m;
}

inline double rmsOf(const Buffer& b) {
    double s = 0;
    for (float x : b) s += static_cast<double>(x) * x;
    return b.empty() ? 0 : std::sqrt(s / static_cast<double>(b.size()));
}

inline void scale(Buffer& b, double g) {
    for (float& x : b) x = static_cast<float>(x * g);
}

inline void normalizePeak(Buffer& b, double peak) {
    const double p = peakOf(b);
    if (p > 0) scale(b, peak / p);
}

// Smooth fades at both ends of an effect: it starts and ends on silence.
inline void fadeEdges(Buffer& b, double inSeconds, double outSeconds) {
    const double in = inSeconds * kRate, out = outSeconds * kRate;
    const long n = static_cast<long>(b.size());
    for (long i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] *= static_cast<float>(smoothRamp(i, in) * smoothRamp(n - 1 - i, out));
}

// Brings the loudness to `rms`, rounding off the few peaks that would pass `ceiling` instead of
// letting them clip. Loudness is re-measured after each rounding, as rounding lowers it.
inline void normalizeRms(Buffer& b, double rms, double ceiling) {
    const double knee = ceiling * 0.8;
    for (int pass = 0; pass < 6; ++pass) {
        const double r = rmsOf(b);
        if (r <= 0) return;
        scale(b, rms / r);
        for (float& x : b) {
            const double a = std::fabs(x);
            if (a > knee) {
                const double y = knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
                x = static_cast<float>(x < 0 ? -y : y);
            }
        }
    }
}

} // namespace soundgen
