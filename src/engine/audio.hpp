#pragma once
// Sound: clips, sources that play them and the listener's master volume, on SDL2_mixer.
//
// Contract:
//  - A clip is data/sounds/<name>.wav, loaded once per engine and shared by every user. In
//    scene JSON a field of type AudioClip* names the clip ("clip": "tap"); an unknown name is a
//    load error.
//  - Whether a source is playing is decided on the engine's unscaled clock (Time::realtime):
//    a voice sounds from the moment it starts for its clip's duration, or until stopped when it
//    loops. Time scale 0 (a paused game) does not stop sounds. The same holds with or without a
//    sound device, so the game and its tests behave alike on a machine with no sound card; the
//    device, when there is one, only makes the voices heard.
//  - Volumes multiply: a voice's own factor (1 for the main clip, the one-shot's scale) x the
//    source volume x the listener volume, all 0..1. Changing either applies at once to voices
//    already sounding. Listener volume 0 mutes without stopping anything.
//  - The device is opened on first use with kMixChannels mixing channels, so overlapping
//    effects are not dropped (when all are busy the oldest effect gives way). When it cannot be
//    opened, one info line is logged and sound stays silent. SDL_AUDIODRIVER picks the driver;
//    "dummy" runs the whole mixer with no hardware (the tests use it).
//  - The audio of an engine (device, clips, voices) lives until the next engine is made or the
//    process ends, whichever comes first; then every voice is halted, the clips are freed and
//    the device is closed (Mix_CloseAudio).
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/fields.hpp"
#include "engine/object.hpp"

struct Mix_Chunk;

namespace eng {

class Engine;
class AudioSource;

class AudioClip {
public:
    const std::string& name() const { return name_; }
    // Length in seconds at the file's own rate.
    float duration() const { return duration_; }

private:
    friend class Audio;
    std::string name_;
    float duration_ = 0;
    Mix_Chunk* chunk_ = nullptr; // only while a device is open
};

// "tap" -> the clip of data/sounds/tap.wav; null stays null.
template <> struct FieldCodec<AudioClip*> {
    static void load(AudioClip*& f, const nlohmann::json& j, LoadContext& ctx);
};

// The sound output of the current engine: device, clip cache and every sounding voice.
class Audio {
public:
    static constexpr int kMixChannels = 32;
    static constexpr int kSampleRate = 44100;

    // The current engine's audio, set up on first use. Requires a live engine.
    static Audio& current();
    // Whether audio set up from now on (an engine's, on its first use) may open a sound device
    // (on by default). Off, audio behaves as on a machine without one; tests run both ways.
    static void setDeviceAllowed(bool allowed);

    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool deviceOpen() const { return deviceOpen_; }
    // The clip of data/sounds/<name>.wav, loaded on first use. Null with `error` set when the
    // file is missing or unreadable.
    AudioClip* clip(const std::string& name, std::string* error = nullptr);

    float listenerVolume() const { return listenerVolume_; }
    void setListenerVolume(float v);

    // Voices that sound now, across every source.
    int voiceCount();

private:
    friend class AudioSource;
    // A sound as the game sees it: it lasts its clip's duration on the engine's clock.
    struct Voice {
        std::uint64_t id;
        const AudioSource* source;
        AudioClip* clip;
        float scale;   // the voice's own volume factor
        double start;  // unscaled clock
        bool loop;
        bool main;     // the source's main clip, as opposed to a one-shot
        int channel;   // mixing channel, -1 when not heard (no device)
    };
    // What a mixing channel plays. Kept after its voice has ended until the channel is reused,
    // as the mixer may still be sounding the tail: stopping the source silences that too.
    struct Channel {
        std::uint64_t voice = 0; // 0: free
        const AudioSource* source = nullptr;
        float scale = 0;
    };

    explicit Audio(Engine& engine);
    static Audio* existing();
    double now() const;
    void prune();
    void startVoice(const AudioSource& source, AudioClip& clip, float scale, bool loop, bool main);
    void stopVoices(const AudioSource& source, bool mainOnly);
    int voiceCount(const AudioSource& source);
    std::vector<float> voiceVolumes(const AudioSource& source);
    void applyVolumes(const AudioSource* source); // null: every source
    void haltChannel(int c);
    int freeChannel();
    float heard(float scale, const AudioSource& source) const;

    Engine& engine_;
    bool deviceOpen_ = false;
    float listenerVolume_ = 1;
    std::map<std::string, std::unique_ptr<AudioClip>> clips_;
    std::vector<Voice> voices_;
    std::vector<Channel> channels_;
};

// Plays clips from its object. Fields: "clip", "volume" (0..1), "loop", "playOnAwake".
// Enabling a source with playOnAwake plays its clip; disabling or removing it stops it.
// Operations by name: "play", "stop".
class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnAwake = true;

    ~AudioSource() override;

    // Starts the main clip from its beginning (restarting it if it sounds). Ignored when the
    // source is not active and enabled, or has no clip.
    void play();
    // Stops the main clip and every one-shot of this source.
    void stop();
    // Whether anything of this source sounds: the main clip or a one-shot.
    bool isPlaying() const;
    // Voices of this source that sound now (main clip and one-shots).
    int voiceCount() const;
    // How loud each of those voices is heard now, 0..1, in the order they started.
    std::vector<float> voiceVolumes() const;
    // Plays `clip` once over whatever else sounds, at volumeScale x the source volume.
    // A null clip does nothing.
    void playOneShot(AudioClip* clip, float volumeScale = 1);

    float volume() const;
    void setVolume(float v);

    // For the class declaration: the stored volume.
    static float AudioSource::*volumeField() { return &AudioSource::volume_; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float volume_ = 1;
};

// The ears of the scene. Its volume is the master volume of the current engine's audio.
class AudioListener : public Component {
public:
    static void setVolume(float v);
    static float volume();
};

} // namespace eng
