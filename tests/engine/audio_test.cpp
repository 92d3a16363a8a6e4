// Sound: the generated files are usable game sounds (audible, unclipped, of their length,
// starting and ending on silence; the music a long seamless loop), and sources play, overlap,
// loop, stop and follow volume changes on the engine's clock, the same with a device (SDL's
// dummy driver, which runs the real mixer) as without one.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::repoAssets;
using testing_support::TestEngine;
using testing_support::writeFile;

namespace {

// Tests never use the sound card; a developer may still pick a driver to listen.
[[maybe_unused]] const bool quietDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

// The file tests and the scene fixture read the repository's own sounds through this folder, so a
// change to a shipped wave file is felt here.
std::filesystem::path soundsDir() { return repoAssets() / "sounds"; }

// raw and samples are filled together, one entry per sample, and only for mono 16-bit
// little-endian data. For another layout both stay empty while format still tells what the file
// declared, so the format checks can show the mismatch.
struct Wav {
    SDL_AudioSpec format{};
    std::vector<int> raw;        // 16-bit sample values
    std::vector<double> samples; // the same, -1..1
    // Sample count over rate is a length only because mono data alone is stored: 4410 samples at
    // 44100 Hz give 0.1 s.
    double seconds() const { return static_cast<double>(samples.size()) / format.freq; }
};

// A file that cannot be loaded is recorded as a test failure and comes back with no samples. The
// failure does not end the calling test, so tests that index the samples assert on their number
// first.
Wav readWav(const std::filesystem::path& file) {
    Wav w;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &w.format, &data, &bytes)) {
        ADD_FAILURE() << file << ": " << SDL_GetError();
        return w;
    }
    // The bytes are read below as Sint16 without any conversion, so just the one layout that
    // matches may pass.
    if (w.format.format == AUDIO_S16LSB && w.format.channels == 1) {
        const auto* s = reinterpret_cast<const Sint16*>(data);
        // bytes counts bytes, two for each sample.
        for (Uint32 i = 0; i < bytes / 2; ++i) {
            w.raw.push_back(s[i]);
            // Dividing by 32768 maps -32768 to exactly -1, while the largest positive value,
            // 32767, ends just below 1.
            w.samples.push_back(s[i] / 32768.0);
        }
    }
    // SDL allocated the buffer, so SDL has to free it. Both vectors hold copies by now, and a
    // skipped format comes through here as well.
    SDL_FreeWAV(data);
    return w;
}

// Root mean square of count samples beginning at from. Nothing checks the range, so the caller
// keeps from + count within the vector. A count of 0 gives 0 instead of a division by zero.
double rmsOf(const std::vector<double>& x, std::size_t from, std::size_t count) {
    double s = 0;
    for (std::size_t i = from; i < from + count; ++i) s += x[i] * x[i];
    return count ? std::sqrt(s / static_cast<double>(count)) : 0;
}
double rmsOf(const std::vector<double>& x) { return rmsOf(x, 0, x.size()); }
// Largest distance from zero on either side; an empty vector gives 0.
double peakOf(const std::vector<double>& x) {
    double p = 0;
    for (double v : x) p = std::max(p, std::fabs(v));
    return p;
}
// Turns an amplitude into decibels below full scale: 1 gives 0, 0.05 gives about -26, and 0 gives
// minus infinity.
double dbfs(double g) { return 20 * std::log10(g); }

// name is the file name without ".wav", and both limits are themselves allowed lengths.
struct EffectCase {
    const char* name;
    double minSeconds, maxSeconds;
};
// Each name must exist in the sounds folder and pass the level and edge checks. The playback tests
// count on more than these windows: they need the tap at about 0.08 s and the box at about 0.12 s.
const EffectCase kEffects[] = {
    {"tap", 0.06, 0.10}, {"box", 0.09, 0.15}, {"lose", 0.5, 0.7}, {"win", 0.8, 1.0}, {"revive", 0.7, 0.9},
};

// The folder is walked instead of a fixed list, so a newly added wave file is checked without
// touching the test. The names collected on the way then prove that the required sounds were among
// them.
TEST(AudioFiles, EverySoundLoadsAsAClipOfItsFilesLength) {
    std::set<std::string> found;
    TestEngine t;
    for (const auto& entry : std::filesystem::directory_iterator(soundsDir())) {
        if (entry.path().extension() != ".wav") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        found.insert(name);
        const Wav w = readWav(entry.path());
        EXPECT_EQ(w.format.format, AUDIO_S16LSB);
        EXPECT_EQ(w.format.channels, 1);
        EXPECT_EQ(w.format.freq, 44100);
        eng::AudioClip* clip = eng::Audio::current().clip(name);
        // The clip is dereferenced right below, so a null one has to end the test here.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), name);
        // 1e-4 s is between four and five samples at 44100 Hz, so the engine's length and the
        // file's must agree almost to the sample.
        EXPECT_NEAR(clip->duration(), w.seconds(), 1e-4);
        EXPECT_EQ(eng::Audio::current().clip(name), clip) << "clips are loaded once per engine";
    }
    for (const EffectCase& e : kEffects) EXPECT_TRUE(found.count(e.name)) << e.name;
    EXPECT_TRUE(found.count("music"));
}

TEST(AudioFiles, EffectsAreAudibleUnclippedOfTheirLengthAndFadeAtBothEnds) {
    for (const EffectCase& e : kEffects) {
        SCOPED_TRACE(e.name);
        const Wav w = readWav(soundsDir() / (std::string(e.name) + ".wav"));
        // An unreadable file or another format leaves samples empty, and front() and back() on an
        // empty vector are undefined, so the test must stop here.
        ASSERT_GT(w.samples.size(), 100u);
        EXPECT_GE(w.seconds(), e.minSeconds);
        EXPECT_LE(w.seconds(), e.maxSeconds);
        EXPECT_GT(rmsOf(w.samples), 0.05) << "quieter than -26 dBFS is lost under the music";
        EXPECT_GT(peakOf(w.samples), 0.5);
        EXPECT_LT(peakOf(w.samples), 0.99);
        // Counted on the integers so that both ends of the range are caught: 32767 above, and
        // -32767 as well as -32768 below, as the negative side reaches one value further.
        EXPECT_EQ(std::count_if(w.raw.begin(), w.raw.end(), [](int v) { return v >= 32767 || v <= -32767; }), 0)
            << "no sample at full scale";
        // A sound that starts or stops on a loud sample clicks.
        EXPECT_LT(std::fabs(w.samples.front()), 0.01);
        // 0.01 is about 328 of the 32768 steps on one side of zero, or -40 dBFS.
        EXPECT_LT(std::fabs(w.samples.back()), 0.01);
    }
}

TEST(AudioFiles, MusicIsALongSeamlessLoopAtAModerateLevel) {
    const Wav w = readWav(soundsDir() / "music.wav");
    // More than a second of sound also keeps the size minus one and the two 2205-sample windows
    // below within the vector.
    ASSERT_GT(w.samples.size(), 44100u);
    const std::vector<double>& x = w.samples;
    EXPECT_GE(w.seconds(), 16.0);
    EXPECT_LE(w.seconds(), 32.0);
    EXPECT_LT(peakOf(x), 0.99);
    // The allowed band, -12.5 to -7.5 dBFS, is an RMS between about 0.24 and 0.42.
    EXPECT_NEAR(dbfs(rmsOf(x)), -10, 2.5);

    // The jump from the last sample back to the first is no bigger than the track's own steps.
    double steps = 0;
    // Sums the squared differences of neighbouring samples. n samples have n - 1 such steps, which
    // is why the mean divides by the size minus one.
    for (std::size_t i = 1; i < x.size(); ++i) steps += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    const double rmsStep = std::sqrt(steps / static_cast<double>(x.size() - 1));
    // In a loop the first sample follows the last, so this jump is just one more step. Four times
    // the typical step leaves room for a seam on a steep part of the wave.
    EXPECT_LE(std::fabs(x.front() - x.back()), 4 * rmsStep);
    // And the loop does not dip at the seam: no fade out and in.
    const std::size_t edge = 2205; // 50 ms
    const double whole = rmsOf(x);
    // Half of the whole track's RMS is about 6 dB down, so each edge may be somewhat quieter than
    // the rest but not faded.
    EXPECT_GT(rmsOf(x, 0, edge), 0.5 * whole);
    EXPECT_GT(rmsOf(x, x.size() - edge, edge), 0.5 * whole);
}

// ---------------------------------------------------------------------------------------
// playback, with the dummy device and with none

class AudioPlayback : public ::testing::TestWithParam<bool> {
protected:
    // The permission is set before the engine exists because audio is set up on first use and
    // would otherwise follow the setting of an earlier test. The clips are fetched last, from the
    // engine just made.
    AudioPlayback() {
        eng::Audio::setDeviceAllowed(GetParam());
        engine = std::make_unique<TestEngine>();
        eng::GameObject* o = engine->world().createObject("Speaker");
        source = o->addComponent<eng::AudioSource>();
        // Each test decides when the main clip starts, so the voice counts hold just what that
        // test asked for.
        source->playOnAwake = false;
        tap = clip("tap");
        box = clip("box");
        music = clip("music");
    }
    // The engine goes first, while the setting it ran under still holds. The permission is static
    // and outlives the fixture, so it is put back for later tests in the same process.
    ~AudioPlayback() override {
        engine.reset();
        eng::Audio::setDeviceAllowed(true);
    }
    // Uses EXPECT because gtest's fatal assertions work only in functions returning void. A
    // missing clip is therefore reported and still handed back as null.
    eng::AudioClip* clip(const char* name) {
        eng::AudioClip* c = eng::Audio::current().clip(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Advances the engine's clock by about `seconds` in 60 Hz frames.
    void run(double seconds) { engine->frames(static_cast<int>(std::ceil(seconds * 60))); }
    bool device() const { return GetParam(); }
    // Volumes of the mixer's sounding channels, 0..128.
    static std::multiset<int> channelVolumes() {
        // A multiset leaves open which channel carries which voice, yet two voices at the same
        // level still count as two.
        std::multiset<int> v;
        // Passing -1 to Mix_Volume reads a channel's volume without changing it.
        for (int c = 0; c < eng::Audio::kMixChannels; ++c)
            if (Mix_Playing(c)) v.insert(Mix_Volume(c, -1));
        return v;
    }
    // Converts 0..1 volumes to SDL_mixer's whole numbers by rounding to the nearest: 0.5 becomes
    // 64, 0.4 becomes 51 (51.2) and 0.2 becomes 26 (25.6).
    static std::multiset<int> mixerLevels(std::initializer_list<float> volumes) {
        std::multiset<int> v;
        for (float f : volumes) v.insert(static_cast<int>(std::lround(f * MIX_MAX_VOLUME)));
        return v;
    }
    // Compares by position, so want lists the main voice before the one-shots in the order they
    // were started. The size is asserted first because the loop indexes got by want's size; a
    // mismatch leaves this helper, not the calling test.
    static void expectVolumes(eng::AudioSource& s, std::vector<float> want) {
        std::vector<float> got = s.voiceVolumes();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "voice " << i;
    }

    // Owns the world in which source lives, so source dangles as soon as this is reset.
    std::unique_ptr<TestEngine> engine;
    eng::AudioSource* source = nullptr;
    eng::AudioClip* tap = nullptr;
    eng::AudioClip* box = nullptr;
    eng::AudioClip* music = nullptr;
};

// Every TEST_P below runs twice. Expectations outside a device() check must hold without a mixer;
// those inside one ask SDL_mixer directly.
INSTANTIATE_TEST_SUITE_P(Audio, AudioPlayback, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DummyDevice" : "NoDevice"; });

TEST_P(AudioPlayback, TheDeviceIsOpenExactlyWhenAllowed) {
    EXPECT_EQ(eng::Audio::current().deviceOpen(), device());
    int freq = 0;
    // Mix_QuerySpec returns how often the device has been opened, so 0 means closed.
    EXPECT_EQ(Mix_QuerySpec(&freq, nullptr, nullptr) != 0, device());
    // Mix_AllocateChannels(-1) changes nothing and returns the present number of channels.
    if (device()) { EXPECT_EQ(Mix_AllocateChannels(-1), eng::Audio::kMixChannels); }
}

TEST_P(AudioPlayback, PlaySoundsForTheClipLengthOnTheUnscaledClock) {
    source->clip = box; // 0.12 s
    source->play();
    EXPECT_TRUE(source->isPlaying());
    // A paused game (time scale 0) does not stop sounds.
    engine->engine().time().timeScale = 0;
    // run rounds up to whole frames: 0.08 s is 4.8 frames and becomes 5, about 0.083 s. Two runs
    // make about 0.167 s, so the box's end at 0.12 s falls between the two checks.
    run(0.08);
    EXPECT_TRUE(source->isPlaying());
    run(0.08);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->voiceCount(), 0);
}

TEST_P(AudioPlayback, PlayRestartsTheMainClip) {
    source->clip = box;
    source->play();
    run(0.08);
    source->play();
    EXPECT_EQ(source->voiceCount(), 1) << "a restart replaces the main voice";
    run(0.08); // 0.16 s after the first start, 0.08 s after the restart
    // The first start would have run out at 0.12 s, so only the restarted voice can still be
    // sounding.
    EXPECT_TRUE(source->isPlaying());
    run(0.08);
    EXPECT_FALSE(source->isPlaying());
}

TEST_P(AudioPlayback, ALoopKeepsPlayingPastItsLengthUntilStopped) {
    source->clip = tap; // 0.08 s
    source->loop = true;
    source->play();
    // A full second is about twelve passes of the tap.
    run(1.0);
    EXPECT_TRUE(source->isPlaying());
    // Mix_Playing(-1) counts the busy channels of the whole mixer: a loop holds one channel,
    // however many passes it makes.
    if (device()) { EXPECT_EQ(Mix_Playing(-1), 1); }
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    // No frame runs between stop() and this check, so the channel has to be halted at once.
    if (device()) { EXPECT_EQ(Mix_Playing(-1), 0); }
}

TEST_P(AudioPlayback, OneShotsOverlapEachOtherAndTheMainClip) {
    source->clip = music;
    source->loop = true;
    source->play();
    source->playOneShot(tap);
    source->playOneShot(box);
    source->playOneShot(nullptr); // nothing at all
    EXPECT_EQ(source->voiceCount(), 3);
    run(0.1); // the tap (0.08 s) is over, the box (0.12 s) still sounds
    EXPECT_EQ(source->voiceCount(), 2);
    run(0.1);
    EXPECT_EQ(source->voiceCount(), 1);
    EXPECT_TRUE(source->isPlaying());

    // Two long one-shots at once are both heard: each has its own mixing channel.
    source->stop();
    source->playOneShot(music);
    source->playOneShot(music);
    // Exactly two also shows that stop() had ended the looping main voice.
    EXPECT_EQ(source->voiceCount(), 2);
    if (device()) { EXPECT_EQ(Mix_Playing(-1), 2); }
}

TEST_P(AudioPlayback, ManyOverlappingEffectsAreNotDropped) {
    // More at once than a busy moment of the game asks for, fewer than the mixing channels.
    for (int i = 0; i < 16; ++i) source->playOneShot(music, 0.5f);
    // The music serves as the effect because it is long enough that none of the sixteen voices
    // ends before they are counted.
    EXPECT_EQ(source->voiceCount(), 16);
    if (device()) { EXPECT_EQ(Mix_Playing(-1), 16); }
}

TEST_P(AudioPlayback, VolumeChangesReachVoicesAlreadyPlaying) {
    source->clip = music;
    source->loop = true;
    source->play();
    // Both voices play the same clip, so their volumes tell them apart: this one carries a factor
    // of 0.5 of its own.
    source->playOneShot(music, 0.5f);

    // What is heard is a product: the source volume kept within 0..1, times the listener volume,
    // times the voice's own factor. For 0.4 and 0.5 the main voice gets 0.2 and the one-shot, at
    // 0.5, gets 0.1.
    struct Step {
        float sourceVolume, listenerVolume;
        float mainHeard, oneShotHeard;
    };
    const Step steps[] = {
        {1.0f, 1.0f, 1.0f, 0.5f},
        {0.4f, 1.0f, 0.4f, 0.2f},  // the music toggle while it plays
        {0.4f, 0.5f, 0.2f, 0.1f},  // volumes multiply
        {0.4f, 0.0f, 0.0f, 0.0f},  // the listener mutes everything...
        {0.4f, 1.0f, 0.4f, 0.2f},  // ...and brings it back
        {1.5f, 1.0f, 1.0f, 0.5f},  // kept within 0..1
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "source " << s.sourceVolume << ", listener " << s.listenerVolume);
        source->setVolume(s.sourceVolume);
        eng::AudioListener::setVolume(s.listenerVolume);
        // No frame has run since the volumes were set, so a change must reach the playing voices
        // immediately and not at the next update.
        expectVolumes(*source, {s.mainHeard, s.oneShotHeard});
        EXPECT_EQ(source->voiceCount(), 2) << "muting stops nothing";
        if (device()) { EXPECT_EQ(channelVolumes(), mixerLevels({s.mainHeard, s.oneShotHeard})); }
    }
    // The last step asked for 1.5, so the limited value is the one that reads back.
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_FLOAT_EQ(eng::AudioListener::volume(), 1.0f);
}

TEST_P(AudioPlayback, ANewVoiceStartsAtTheCurrentVolumes) {
    source->setVolume(0.5f);
    eng::AudioListener::setVolume(0.5f);
    source->playOneShot(music, 0.8f);
    // 0.5 for the source, 0.5 for the listener and 0.8 for the one-shot make 0.2, although both
    // volumes were set before the voice existed.
    expectVolumes(*source, {0.2f});
    if (device()) { EXPECT_EQ(channelVolumes(), mixerLevels({0.2f})); }
}

TEST_P(AudioPlayback, DisablingOrRemovingTheSourceStopsItAndEnablingPlaysOnAwake) {
    source->clip = music;
    source->loop = true;
    source->playOnAwake = true;
    source->play();
    source->playOneShot(box);
    // Hiding the object has to end the main clip and the one-shot alike.
    source->gameObject().setActive(false);
    EXPECT_FALSE(source->isPlaying());
    source->play(); // a hidden source stays silent
    EXPECT_FALSE(source->isPlaying());
    source->gameObject().setActive(true);
    // One voice, not two: the one-shot cut off by hiding does not come back.
    EXPECT_EQ(source->voiceCount(), 1) << "play on awake starts the main clip again";

    engine->world().destroy(source->gameObject());
    // Removal waits for the end of a frame. After it source is a dangling pointer, so the next
    // checks ask the audio system as a whole.
    engine->frames(1);
    EXPECT_EQ(eng::Audio::current().voiceCount(), 0);
    if (device()) { EXPECT_EQ(Mix_Playing(-1), 0); }
}

// ---------------------------------------------------------------------------------------
// scenes and the device

class AudioScene : public ::testing::Test {
protected:
    // Builds a small assets folder of its own with two real sounds and a scene list holding just
    // "main", so that start(0) loads whatever main.json the test has written.
    AudioScene() : assets(makeTempDir("assets")) {
        std::filesystem::create_directories(assets / "sounds");
        for (const char* name : {"tap", "music"})
            std::filesystem::copy_file(soundsDir() / (std::string(name) + ".wav"), assets / "sounds" / (std::string(name) + ".wav"));
        writeFile(assets / "scenes" / "scenes.json", R"(["main"])");
    }
    ~AudioScene() override { std::filesystem::remove_all(assets); }
    // objects is the inside of a JSON array: objects separated by commas, without the brackets.
    // Call it before start(), which reads the file.
    void writeScene(const std::string& objects) { writeFile(assets / "scenes" / "main.json", R"({"objects": [)" + objects + "]}"); }
    std::filesystem::path assets;
};

TEST_F(AudioScene, SourcesAreBuiltFromTheirFieldsAndPlayOnAwake) {
    writeScene(R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "music", "volume": 0.5, "loop": true}]},
                  {"name": "Sfx", "components": [{"type": "AudioSource", "clip": "tap", "playOnAwake": false}]},
                  {"name": "Quiet", "components": [{"type": "AudioSource", "clip": null}, {"type": "AudioListener"}]})");
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    auto* musicSource = t.world().find("Music")->getComponent<eng::AudioSource>();
    auto* sfx = t.world().find("Sfx")->getComponent<eng::AudioSource>();
    auto* quiet = t.world().find("Quiet")->getComponent<eng::AudioSource>();
    ASSERT_NE(musicSource->clip, nullptr);
    EXPECT_EQ(musicSource->clip->name(), "music");
    EXPECT_FLOAT_EQ(musicSource->volume(), 0.5f);
    EXPECT_TRUE(musicSource->loop);
    EXPECT_TRUE(musicSource->isPlaying());
    EXPECT_EQ(sfx->clip, eng::Audio::current().clip("tap"));
    EXPECT_FALSE(sfx->isPlaying());
    EXPECT_EQ(quiet->clip, nullptr);
    EXPECT_FALSE(quiet->isPlaying());
    // 1500 frames are 25 s. This must stay above the track's length, and the file check above
    // accepts tracks of up to 32 s, so a longer track needs more frames here.
    t.frames(60 * 25); // past the music's length: it loops on
    EXPECT_TRUE(musicSource->isPlaying());
    // Starts the sound through the operation's name instead of a direct call; the result tells
    // whether the operation was carried out.
    EXPECT_TRUE(sfx->callOp("play"));
    EXPECT_TRUE(sfx->isPlaying());
}

TEST_F(AudioScene, ABadSoundNameIsALoadErrorThatSaysWhere) {
    struct Case {
        const char* value;
        const char* error;
    };
    // The first two values are strings without a matching wave file, while the number is refused
    // for its type. Each error is a fragment, since the logged line also names the component and
    // the field.
    const Case cases[] = {
        {R"("nope")", R"(no sound "nope" (looked for sounds/nope.wav))"},
        {R"("../scenes/main")", R"(no sound "../scenes/main")"},
        {"42", "expected a sound name, found the number 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeScene(R"({"name": "Speaker", "components": [{"type": "AudioSource", "clip": )" + std::string(c.value) + "}]}");
        TestEngine t(assets);
        // Capturing begins after the engine is built, so only messages from loading the scene are
        // looked at.
        eng::log::ScopedCapture log;
        EXPECT_FALSE(t.engine().start(0));
        EXPECT_TRUE(log.contains(c.error, eng::log::Severity::Error));
        EXPECT_TRUE(log.contains("AudioSource field \"clip\"", eng::log::Severity::Error));
    }
}

TEST(AudioDevice, WithoutADeviceOneInfoLineIsLoggedAndSoundsKeepTheirTiming) {
    eng::Audio::setDeviceAllowed(false);
    {
        TestEngine t;
        eng::log::ScopedCapture log; // the engine's audio is set up on first use, below
        eng::AudioSource* s = t.world().createObject("Speaker")->addComponent<eng::AudioSource>();
        s->clip = eng::Audio::current().clip("box");
        // Three starts of the main clip leave one voice, and the one-shot makes the second.
        for (int i = 0; i < 3; ++i) s->play();
        s->playOneShot(eng::Audio::current().clip("tap"));
        EXPECT_EQ(s->voiceCount(), 2);
        EXPECT_EQ(log.count("sound is off"), 1u);
        EXPECT_TRUE(log.contains("sound is off", eng::log::Severity::Info));
        EXPECT_EQ(log.entries().size(), 1u);
    }
    // By now the inner block has destroyed its engine, so the static permission can go back for
    // later tests.
    eng::Audio::setDeviceAllowed(true);
}

TEST(AudioDevice, ANewEngineClosesThePreviousEnginesDevice) {
    auto first = std::make_unique<TestEngine>();
    eng::AudioSource* s = first->world().createObject("Speaker")->addComponent<eng::AudioSource>();
    s->loop = true;
    s->clip = eng::Audio::current().clip("music");
    s->play();
    ASSERT_TRUE(eng::Audio::current().deviceOpen());
    EXPECT_EQ(Mix_Playing(-1), 1);
    first.reset();
    TestEngine second;
    // Asked of SDL_mixer directly: a call through eng::Audio would count as the second engine's
    // first use and open a device before the answer is known.
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the device was closed";
    // The new engine opens its own on first use, with nothing left sounding.
    EXPECT_TRUE(eng::Audio::current().deviceOpen());
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(eng::Audio::current().voiceCount(), 0);
}

} // namespace
