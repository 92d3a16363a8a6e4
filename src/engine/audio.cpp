/*
 * Plays clips for AudioSource components through SDL_mixer, and keeps its own record of what is
 * sounding. Each started sound becomes a voice that ends by the engine clock, so counts and
 * durations work even when no device is open. A second table, indexed by mixer channel, says which
 * voice and source last took that channel; a voice owns its channel only while the ids match.
 * Sources call into the single Audio of the current engine, which is created on first need, and
 * must withdraw their voices before they are destroyed.
 */
#include "engine/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace eng {

namespace {

bool& deviceAllowed() {
    static bool allowed = true;
    return allowed;
}

// Ids are never reused, so a voice from before a device reopen cannot claim a channel.
std::uint64_t nextVoiceId() {
    static std::uint64_t id = 0;
    return ++id;
}

// The audio of the current engine. Its destructor at process exit closes the device of the
// last engine.
struct AudioSlot {
    std::unique_ptr<Audio> audio;
    ~AudioSlot() { audio.reset(); }
};
AudioSlot& audioSlot() {
    static AudioSlot s;
    return s;
}

// A new engine is a new process: the previous engine's sound goes with it.
ProcessReset resetAudio([] { audioSlot().audio.reset(); });

// Maps 0..1 to the mixer's integer range, whose maximum is 128: 0.5 gives 64 and 0.3 gives 38.
int mixVolume(float v) { return static_cast<int>(std::lround(clamp01(v) * MIX_MAX_VOLUME)); }

} // namespace

// ---------------------------------------------------------------------------------------
// clips

void FieldCodec<AudioClip*>::load(AudioClip*& f, const nlohmann::json& j, LoadContext&) {
    // Cleared first, so a failed load leaves null rather than the previous clip.
    f = nullptr;
    if (j.is_null()) return;
    if (!j.is_string()) throw FieldError{"expected a sound name, found " + jsonKind(j)};
    std::string error;
    f = Audio::current().clip(j.get<std::string>(), &error);
    if (!f) throw FieldError{error};
}

// Loads a clip once and keeps it in clips_, which owns it for the life of this Audio. Failures are
// not stored, so a later call tries again. `error` may be null.
AudioClip* Audio::clip(const std::string& name, std::string* error) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    auto fail = [&](std::string why) -> AudioClip* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // Names stay inside sounds/, as template names stay inside templates/.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/')
        return fail("no sound \"" + name + "\" (looked for sounds/" + name + ".wav)");
    const std::filesystem::path file = engine_.assets().dir() / "sounds" / (name + ".wav");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail("no sound \"" + name + "\" (looked for sounds/" + name + ".wav)");

    // The length comes from the file itself, so it is known with or without a device.
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &format, &data, &bytes))
        return fail("sound \"" + name + "\" is unreadable: " + SDL_GetError());
    // Bytes per sample frame: 16-bit stereo is 16 / 8 * 2 = 4. At 44100 Hz, 176400 bytes are then
    // 44100 frames, or 1 second.
    const int frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
    SDL_FreeWAV(data);

    auto c = std::make_unique<AudioClip>();
    c->name_ = name;
    c->duration_ = frameBytes > 0 && format.freq > 0 ? static_cast<float>(bytes / frameBytes) / format.freq : 0.0f;
    // The mixer loads its own copy, converted to the device's format, which is why the device must
    // be open by now.
    if (deviceOpen_) {
        c->chunk_ = Mix_LoadWAV(file.string().c_str());
        if (!c->chunk_) return fail("sound \"" + name + "\" is unreadable: " + Mix_GetError());
    }
    AudioClip* raw = c.get();
    clips_.emplace(name, std::move(c));
    return raw;
}

// ---------------------------------------------------------------------------------------
// the device

Audio& Audio::current() {
    AudioSlot& s = audioSlot();
    if (!s.audio) s.audio.reset(new Audio(Engine::current()));
    return *s.audio;
}

// Unlike current(), this never creates an Audio, so stopping or destroying a source does not open
// a device.
Audio* Audio::existing() { return audioSlot().audio.get(); }

// Takes effect when the next Audio is constructed; one that already exists keeps its device.
void Audio::setDeviceAllowed(bool allowed) { deviceAllowed() = allowed; }

Audio::Audio(Engine& engine) : engine_(engine), channels_(kMixChannels) {
    std::string why;
    if (!deviceAllowed()) {
        why = "no audio device wanted";
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio device (") + SDL_GetError() + ")";
    } else if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = std::string("no audio device (") + Mix_GetError() + ")";
        // Undone here because the destructor returns early when the device never opened.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        deviceOpen_ = true;
        // channels_ is indexed by mixer channel number, so both must have the same size.
        Mix_AllocateChannels(kMixChannels);
        for (int c = 0; c < kMixChannels; ++c) Mix_Volume(c, MIX_MAX_VOLUME);
    }
    if (!deviceOpen_) log::info("sound is off: " + why);
}

Audio::~Audio() {
    if (!deviceOpen_) return;
    // Order matters: silence the channels, free the chunks they were reading, and only then close
    // the mixer.
    Mix_HaltChannel(-1);
    for (auto& [name, c] : clips_) Mix_FreeChunk(c->chunk_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

double Audio::now() const { return engine_.time().realtime; }

// ---------------------------------------------------------------------------------------
// voices

void Audio::prune() {
    // A 1.5 second clip started at 10 is dropped by the first prune at 11.5 or later. Looping
    // voices stay until stopped. The mixer is not touched here.
    const double t = now();
    std::erase_if(voices_, [&](const Voice& v) { return !v.loop && t >= v.start + v.clip->duration(); });
}

void Audio::haltChannel(int c) {
    Mix_HaltChannel(c);
    // Clearing the record also disowns the voice that held the channel, since its id no longer
    // matches.
    channels_[static_cast<std::size_t>(c)] = {};
}

int Audio::freeChannel() {
    for (int c = 0; c < kMixChannels; ++c)
        if (!Mix_Playing(c)) return c;
    // Every channel is busy: the oldest effect makes way (a looping track never does).
    const Voice* oldest = nullptr;
    // The id check skips voices whose channel has since been given to another voice.
    for (const Voice& v : voices_)
        if (!v.loop && v.channel >= 0 && channels_[static_cast<std::size_t>(v.channel)].voice == v.id &&
            (!oldest || v.start < oldest->start))
            oldest = &v;
    // No voice can make way; the caller then records its voice without a channel.
    if (!oldest) return -1;
    const int c = oldest->channel;
    // The displaced voice stays in voices_ and still counts as playing until its duration has
    // passed.
    haltChannel(c);
    return c;
}

void Audio::startVoice(const AudioSource& source, AudioClip& clip, float scale, bool loop, bool main) {
    prune();
    // Channel -1 means not in the mixer. The voice is recorded below even then, so isPlaying
    // behaves the same without a device.
    Voice v{nextVoiceId(), &source, &clip, clamp01(scale), now(), loop, main, -1};
    if (deviceOpen_ && clip.chunk_) {
        const int c = freeChannel();
        if (c >= 0) {
            // Volume first, so not even the first mixed block is too loud.
            Mix_Volume(c, mixVolume(heard(v.scale, source)));
            // The mixer takes -1 as repeat forever and 0 as play once. Ownership is recorded only
            // if playback really began.
            if (Mix_PlayChannel(c, clip.chunk_, loop ? -1 : 0) == c) {
                v.channel = c;
                channels_[static_cast<std::size_t>(c)] = {v.id, &source, v.scale};
            }
        }
    }
    voices_.push_back(v);
}

void Audio::stopVoices(const AudioSource& source, bool mainOnly) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.source != &source || (mainOnly && !v.main)) return false;
        // Without the id check this could cut off a newer sound that has taken over the channel.
        if (v.channel >= 0 && channels_[static_cast<std::size_t>(v.channel)].voice == v.id) haltChannel(v.channel);
        return true;
    });
    // A full stop must also clear each channel record naming this source, because applyVolumes
    // follows that pointer and the source may be about to go.
    if (mainOnly || !deviceOpen_) return;
    // Tails of voices that ended on the clock but are still in the mixer.
    for (int c = 0; c < kMixChannels; ++c)
        if (channels_[static_cast<std::size_t>(c)].source == &source) haltChannel(c);
}

int Audio::voiceCount(const AudioSource& source) {
    prune();
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == &source; }));
}

std::vector<float> Audio::voiceVolumes(const AudioSource& source) {
    prune();
    std::vector<float> out;
    for (const Voice& v : voices_)
        if (v.source == &source) out.push_back(heard(v.scale, source));
    return out;
}

int Audio::voiceCount() {
    prune();
    return static_cast<int>(voices_.size());
}

// Factors multiply: scale 0.5, source volume 0.8 and listener volume 0.5 give 0.2, which mixVolume
// turns into 26.
float Audio::heard(float scale, const AudioSource& source) const { return scale * source.volume() * listenerVolume_; }

// Null means every source. Records can outlast their sound, but setting an idle channel's volume
// does no harm, as startVoice sets it again before playing.
void Audio::applyVolumes(const AudioSource* source) {
    if (!deviceOpen_) return;
    for (int c = 0; c < kMixChannels; ++c) {
        const Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (ch.source && (!source || ch.source == source)) Mix_Volume(c, mixVolume(heard(ch.scale, *ch.source)));
    }
}

void Audio::setListenerVolume(float v) {
    listenerVolume_ = clamp01(v);
    applyVolumes(nullptr);
}

// ---------------------------------------------------------------------------------------
// components

ENG_CLASS(AudioSource) {
    c.field("clip", &AudioSource::clip);
    c.field("volume", AudioSource::volumeField());
    c.field("loop", &AudioSource::loop);
    c.field("playOnAwake", &AudioSource::playOnAwake);
    c.op("play", &AudioSource::play);
    c.op("stop", &AudioSource::stop);
}

ENG_CLASS(AudioListener) {}

// Voices and channel records hold plain pointers to this source, so they must be gone before it
// is.
AudioSource::~AudioSource() {
    // Also reached while a finished engine tears its world down: only the audio slot is used.
    if (Audio* a = Audio::existing()) a->stopVoices(*this, false);
}

// Runs on each enable, so the clip starts again whenever the source is re-enabled.
void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

// Restarts the clip: only the previous main voice is replaced, and one-shots play on. With no
// clip, or while inactive, nothing changes.
void AudioSource::play() {
    if (!clip || !isActiveAndEnabled()) return;
    Audio& a = Audio::current();
    a.stopVoices(*this, true);
    a.startVoice(*this, *clip, 1, loop, true);
}

void AudioSource::stop() {
    if (Audio* a = Audio::existing()) a->stopVoices(*this, false);
}

// One-shots count too, so this can be true after the main clip has ended.
bool AudioSource::isPlaying() const { return voiceCount() > 0; }

int AudioSource::voiceCount() const {
    Audio* a = Audio::existing();
    return a ? a->voiceCount(*this) : 0;
}

std::vector<float> AudioSource::voiceVolumes() const {
    Audio* a = Audio::existing();
    return a ? a->voiceVolumes(*this) : std::vector<float>{};
}

// Each call adds a voice beside those already sounding, so three quick calls overlap. stop() and
// disabling end them as well.
void AudioSource::playOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    Audio::current().startVoice(*this, *oneShot, volumeScale, false, false);
}

float AudioSource::volume() const { return clamp01(volume_); }

void AudioSource::setVolume(float v) {
    volume_ = clamp01(v);
    // Adjusts sounds already playing. With no Audio yet, nothing is lost, as startVoice reads
    // volume() later.
    if (Audio* a = Audio::existing()) a->applyVolumes(this);
}

// Creates the Audio if there is none, so a volume set before the first sound is kept.
void AudioListener::setVolume(float v) { Audio::current().setListenerVolume(v); }
float AudioListener::volume() { return Audio::current().listenerVolume(); }

} // namespace eng
