#include "sounds.hpp"

#include <algorithm>
#include <array>

namespace soundgen {

namespace {

void finishEffect(Buffer& b, double fadeIn, double fadeOut) {
    fadeEdges(b, fadeIn, fadeOut);
    normalizePeak(b, dbToGain(kEffectPeakDb));
}

} // namespace

Buffer makeTap() {
    Buffer b(static_cast<std::size_t>(samplesFor(0.08)), 0.0f);
    // G5 with a quick upper partial: a soft pluck, bright enough to cut through the music.
    Strike s;
    s.freq = midiHz(79);
    s.attack = 0.0015;
    s.length = 0.08;
    s.bend = 0.015;
    s.bendTime = 0.006;
    addStrike(b, s, {{1.0, 1.0, 0.024}, {2.0, 0.22, 0.010}, {3.0, 0.06, 0.006}});
    finishEffect(b, 0.0015, 0.015);
    return b;
}

Buffer makeBox() {
    Buffer b(static_cast<std::size_t>(samplesFor(0.12)), 0.0f);
    // Free bar modes (1 : 2.76 : 5.40 : 8.93) give the hollow "tok" of a wood block.
    Strike wood;
    wood.freq = 440;
    wood.attack = 0.0008;
    wood.length = 0.12;
    wood.bend = 0.02;
    wood.bendTime = 0.004;
    addStrike(b, wood, {{1.0, 1.0, 0.034}, {2.756, 0.45, 0.016}, {5.404, 0.18, 0.008}, {8.933, 0.08, 0.004}});
    // The punch: a short low body thump whose pitch drops.
    Strike body;
    body.freq = 150;
    body.gain = 0.8;
    body.attack = 0.001;
    body.length = 0.12;
    body.bend = 0.5;
    body.bendTime = 0.012;
    addStrike(b, body, {{1.0, 1.0, 0.022}});
    // The contact: a few milliseconds of darkened noise.
    Rng rng(0xB0C5);
    OnePole lp;
    for (int i = 0; i < samplesFor(0.012); ++i) {
        const double t = static_cast<double>(i) / kRate;
        b[static_cast<std::size_t>(i)] += static_cast<float>(0.35 * std::exp(-t / 0.0018) * lp.process(rng.bipolar(), 3500));
    }
    finishEffect(b, 0.0008, 0.02);
    return b;
}

Buffer makeLose() {
    const int n = samplesFor(0.6);
    Buffer b(static_cast<std::size_t>(n), 0.0f);
    Rng rng(0x1055);
    OnePole burstA, burstB, rumble;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The thud: a sine falling from about 120 Hz to 38 Hz, lightly saturated for weight.
        const double f = 38 + 82 * std::exp(-t / 0.12);
        const double thud = std::tanh(1.6 * std::sin(phase)) * std::exp(-t / 0.2);
        phase += kTwoPi * f / kRate;
        // The blast: noise whose brightness closes quickly, as an explosion's does.
        const double cutoff = 180 + 2600 * std::exp(-t / 0.06);
        const double noise = rng.bipolar();
        const double burst = burstB.process(burstA.process(noise, cutoff), cutoff) * std::exp(-t / 0.11);
        // A low rumble that outlasts the blast.
        const double rum = rumble.process(noise, 140) * std::exp(-t / 0.25);
        b[static_cast<std::size_t>(i)] = static_cast<float>(0.9 * thud + 1.3 * burst + 1.2 * rum);
    }
    finishEffect(b, 0.003, 0.12);
    return b;
}

Buffer makeWin() {
    Buffer b(static_cast<std::size_t>(samplesFor(0.9)), 0.0f);
    // C6, E6, G6 rising; bell-like partials (the fourth slightly stretched) ring.
    const std::array<double, 3> notes = {84, 88, 91};
    for (std::size_t k = 0; k < notes.size(); ++k) {
        Strike s;
        s.start = 0.11 * static_cast<double>(k);
        s.freq = midiHz(notes[k]);
        s.gain = 0.8 + 0.1 * static_cast<double>(k);
        s.attack = 0.003;
        s.length = 0.9 - s.start;
        const double ring = k + 1 == notes.size() ? 0.32 : 0.2; // the last note sings longest
        addStrike(b, s, {{1.0, 1.0, ring}, {2.0, 0.32, ring * 0.5}, {3.0, 0.12, ring * 0.25}, {4.18, 0.06, ring * 0.15}});
    }
    finishEffect(b, 0.003, 0.15);
    return b;
}

Buffer makeRevive() {
    const int n = samplesFor(0.8);
    Buffer b(static_cast<std::size_t>(n), 0.0f);
    // A glide of two octaves (A4 to A6) by three slightly detuned voices and their octave.
    const std::array<double, 4> detune = {1.0, 1.004, 0.996, 2.0};
    const std::array<double, 4> amp = {1.0, 0.7, 0.7, 0.25};
    std::array<double, 4> phase = {0, 1.3, 2.1, 0.4};
    const double T = 0.8;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / T;
        const double f = 440 * std::pow(2.0, 2.0 * u); // even in pitch: an octave every 0.4 s
        const double env = smoothRamp(t, 0.25) * (1 - smoothRamp(t - 0.45, 0.35));
        const double shimmer = 1 - 0.3 * (0.5 + 0.5 * std::sin(kTwoPi * 13 * t));
        double v = 0;
        for (std::size_t k = 0; k < phase.size(); ++k) {
            v += amp[k] * std::sin(phase[k]);
            phase[k] += kTwoPi * f * detune[k] / kRate;
        }
        b[static_cast<std::size_t>(i)] = static_cast<float>(0.3 * v * env * shimmer);
    }
    // Sparkles: tiny high chimes from an A major pentatonic, more of them as the sweep rises.
    Rng rng(0x5EE7);
    const std::array<double, 5> sparkle = {93, 95, 97, 100, 102};
    for (int k = 0; k < 28; ++k) {
        Strike s;
        const double u = std::sqrt(rng.uniform());
        s.start = 0.05 + 0.6 * u;
        s.freq = midiHz(sparkle[static_cast<std::size_t>(rng.below(5))]);
        s.gain = 0.12 + 0.1 * rng.uniform();
        s.attack = 0.002;
        s.length = std::min(0.12, 0.8 - s.start);
        s.phase = kTwoPi * rng.uniform();
        addStrike(b, s, {{1.0, 1.0, 0.03}, {2.0, 0.2, 0.012}});
    }
    finishEffect(b, 0.004, 0.1);
    return b;
}

// ---------------------------------------------------------------------------------------
// music: 8 bars of 4/4 at 96 beats a minute, exactly 20 s, every note wrapping round the loop.

namespace {

constexpr double kBeat = 60.0 / 96.0;
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 8;

struct Chord {
    std::array<double, 4> pad; // midi notes, lowest first
    double root;               // bass note
    std::array<double, 3> tones; // melody notes that sit well on it (octave 5)
};

// Cmaj7 - Am7 - Fmaj7 - G6, two bars each: calm, and G leads straight back into the loop.
const std::array<Chord, 4> kChords = {{
    {{48, 55, 59, 64}, 36, {72, 76, 79}},
    {{45, 52, 55, 60}, 33, {69, 72, 76}},
    {{41, 48, 52, 57}, 29, {69, 72, 77}},
    {{43, 50, 59, 64}, 31, {71, 74, 79}},
}};

// C major pentatonic around the melody's range.
const std::array<double, 8> kScale = {67, 69, 72, 74, 76, 79, 81, 84};

void addPad(Buffer& out, const Chord& chord, double start, double length, Rng& rng) {
    const long first = samplesFor(start);
    const double attack = 0.9, release = 1.4;
    const long n = samplesFor(length + release);
    for (double note : chord.pad) {
        const double f = midiHz(note);
        // Two voices a few cents apart breathe against each other; soft harmonics only.
        for (double cents : {-5.0, 5.0}) {
            const double fv = f * std::pow(2.0, cents / 1200.0);
            for (int h = 1; h <= 4; ++h) {
                const double a = 0.05 / std::pow(h, 1.6);
                const double p0 = kTwoPi * rng.uniform();
                const double w = kTwoPi * fv * h / kRate;
                for (long i = 0; i < n; ++i) {
                    const double t = static_cast<double>(i) / kRate;
                    const double env = smoothRamp(t, attack) * (1 - smoothRamp(t - length, release));
                    addAt(out, first + i, a * env * std::sin(p0 + w * static_cast<double>(i)), true);
                }
            }
        }
    }
}

void addBass(Buffer& out, double note, double start) {
    Strike s;
    s.start = start;
    s.freq = midiHz(note);
    s.gain = 0.16;
    s.attack = 0.02;
    s.length = 1.6;
    addStrike(out, s, {{1.0, 1.0, 0.6}, {2.0, 0.25, 0.3}}, true);
}

void addPluck(Buffer& out, double note, double start, double gain) {
    Strike s;
    s.start = start;
    s.freq = midiHz(note);
    s.gain = gain;
    s.attack = 0.004;
    s.length = 1.5;
    s.bend = 0.004;
    s.bendTime = 0.01;
    addStrike(out, s, {{1.0, 1.0, 0.42}, {2.0, 0.28, 0.16}, {3.0, 0.1, 0.07}, {4.0, 0.04, 0.04}}, true);
}

int nearestScaleIndex(double note) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(kScale.size()); ++i)
        if (std::fabs(kScale[i] - note) < std::fabs(kScale[best] - note)) best = i;
    return best;
}

} // namespace

Buffer makeMusic() {
    const int n = samplesFor(kBars * kBar);
    Buffer pads(static_cast<std::size_t>(n), 0.0f), melody(pads.size(), 0.0f), bass(pads.size(), 0.0f);
    Rng rng(0x2E47);

    for (int bar = 0; bar < kBars; bar += 2) {
        const Chord& c = kChords[static_cast<std::size_t>(bar / 2)];
        addPad(pads, c, bar * kBar, 2 * kBar, rng);
        for (int k = 0; k < 2; ++k) {
            addBass(bass, c.root, (bar + k) * kBar);
            addBass(bass, c.root + 7, (bar + k) * kBar + 2.5 * kBeat);
        }
    }

    // The melody: eighth notes with rests, stepping through the pentatonic scale and landing on
    // a chord tone at the start of each half bar. The second half answers the first.
    int idx = nearestScaleIndex(76);
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[static_cast<std::size_t>(bar / 2)];
        for (int eighth = 0; eighth < 8; ++eighth) {
            const bool strong = eighth % 4 == 0;
            const double restChance = strong ? 0.1 : (bar % 2 == 1 && eighth >= 5 ? 0.8 : 0.45);
            if (rng.uniform() < restChance) continue;
            if (strong) {
                idx = nearestScaleIndex(c.tones[static_cast<std::size_t>(rng.below(3))]);
            } else {
                const int step = std::array<int, 5>{-2, -1, 1, 1, 2}[static_cast<std::size_t>(rng.below(5))];
                idx = std::clamp(idx + step, 0, static_cast<int>(kScale.size()) - 1);
            }
            const double gain = (strong ? 0.2 : 0.14) * (0.85 + 0.3 * rng.uniform());
            addPluck(melody, kScale[static_cast<std::size_t>(idx)], bar * kBar + eighth * kBeat / 2, gain);
        }
    }

    // A soft echo three eighths later, computed round the loop until it has settled, so the
    // echoes of the last bar sound in the first.
    const long delay = samplesFor(1.5 * kBeat);
    const double feedback = 0.35;
    Buffer echo(pads.size(), 0.0f);
    for (int pass = 0; pass < 12; ++pass) {
        Buffer next(pads.size(), 0.0f);
        for (long i = 0; i < n; ++i) {
            const std::size_t from = static_cast<std::size_t>(((i - delay) % n + n) % n);
            next[static_cast<std::size_t>(i)] = static_cast<float>(melody[from] + feedback * echo[from]);
        }
        echo.swap(next);
    }

    Buffer mix(pads.size(), 0.0f);
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = pads[i] + bass[i] + melody[i] + 0.3f * echo[i];
    normalizeRms(mix, dbToGain(kMusicRmsDb), dbToGain(-1.0));
    return mix;
}

const std::vector<Sound>& allSounds() {
    static const std::vector<Sound> sounds = {
        {"tap", makeTap}, {"box", makeBox}, {"lose", makeLose}, {"win", makeWin}, {"revive", makeRevive}, {"music", makeMusic},
    };
    return sounds;
}

} // namespace soundgen
