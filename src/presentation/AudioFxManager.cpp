#include "presentation/AudioFxManager.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "game/pref_keys.hpp"

namespace zentrik {

ENG_CLASS(AudioFxManager) {
    c.field("BallExplode", &AudioFxManager::BallExplode);
    c.field("LightWallFxLeft", &AudioFxManager::LightWallFxLeft);
    c.field("WallFxLeft", &AudioFxManager::WallFxLeft);
    c.field("LightWallFxRight", &AudioFxManager::LightWallFxRight);
    c.field("WallFxRight", &AudioFxManager::WallFxRight);
    c.field("FloorTextObject", &AudioFxManager::FloorTextObject);
    c.field("EndFx", &AudioFxManager::EndFx);
    c.field("WinFx", &AudioFxManager::WinFx);
    c.field("WinSnd", &AudioFxManager::WinSnd);
    c.field("BoxSnd", &AudioFxManager::BoxSnd);
    c.field("LoseSnd", &AudioFxManager::LoseSnd);
    c.field("TapSnd", &AudioFxManager::TapSnd);
    c.field("ReviveSnd", &AudioFxManager::ReviveSnd);
    c.field("VoiceBtn", &AudioFxManager::VoiceBtn);
    c.op("Tap", &AudioFxManager::Tap);
    c.op("LightWallEffectLeft", &AudioFxManager::LightWallEffectLeft);
    c.op("LightWallEffectRight", &AudioFxManager::LightWallEffectRight);
    c.op("BallContact", &AudioFxManager::BallContact);
    c.op("EndEffect", &AudioFxManager::EndEffect);
    c.op("WinEffect", &AudioFxManager::WinEffect);
    c.op("Revive", &AudioFxManager::Revive);
    c.op("VoiceSet", &AudioFxManager::VoiceSet);
    c.op("RefreshAudio", &AudioFxManager::RefreshAudio);
}

namespace {
constexpr float kSoundOn = 0.6f;
constexpr float kMusicOn = 0.5f;
const eng::Color kButtonOn{1, 1, 1, 1};
const eng::Color kButtonOff{1, 1, 1, 0.5f};
} // namespace

void AudioFxManager::onStart() {
    audioS = gameObject().getComponent<eng::AudioSource>();
    if (eng::GameObject* music = world().find("MusicPlayer")) musicPlayerS = music->getComponent<eng::AudioSource>();
    const float v = keys::VoiceVolium.get();
    if (VoiceBtn) VoiceBtn->color = v != 0 ? kButtonOn : kButtonOff;
    if (musicPlayerS) musicPlayerS->setVolume(v != 0 ? kMusicOn : 0);
    if (audioS) audioS->setVolume(keys::VoiceVolium.get());
}

void AudioFxManager::play(eng::AudioClip* clip, float volume) {
    if (audioS) audioS->playOneShot(clip, volume);
}

void AudioFxManager::copy(eng::Template* tpl, eng::Vec3 at) {
    if (tpl) world().instantiate(*tpl, at);
}

void AudioFxManager::Explode(eng::Vec3 position) {
    copy(BallExplode, position);
    play(LoseSnd, 0.35f);
}

void AudioFxManager::Tap() { play(TapSnd, 0.8f); }

void AudioFxManager::LightWallEffectLeft(float y) {
    copy(LightWallFxLeft, {0, y, -1});
    copy(WallFxLeft, {0, y, -1});
}

void AudioFxManager::LightWallEffectRight(float y) {
    play(BoxSnd, 1.0f);
    copy(LightWallFxRight, {0, y, -1});
    copy(WallFxRight, {0, y, -1});
}

void AudioFxManager::BallContact() { play(BoxSnd, 1.0f); }

void AudioFxManager::EndEffect(float y) { copy(EndFx, {0, y + 1, 2}); }

void AudioFxManager::WinEffect(float y) {
    play(WinSnd, 0.65f);
    startSequence(RunWindEffect(y));
}

eng::Sequence AudioFxManager::RunWindEffect(float pos) {
    co_await eng::seconds(0.5);
    copy(WinFx, {0, pos + 2.55f, -8});
}

void AudioFxManager::Revive() { play(ReviveSnd, 0.5f); }

void AudioFxManager::VoiceSet() {
    if (keys::VoiceVolium.get() != 0) {
        keys::VoiceVolium.set(0);
        if (VoiceBtn) VoiceBtn->color = kButtonOff;
        if (musicPlayerS) musicPlayerS->setVolume(0);
    } else {
        keys::VoiceVolium.set(kSoundOn);
        if (VoiceBtn) VoiceBtn->color = kButtonOn;
        if (musicPlayerS) musicPlayerS->setVolume(kMusicOn);
    }
    if (audioS) audioS->setVolume(keys::VoiceVolium.get());
}

void AudioFxManager::FloorText(eng::Vec3 position) {
    if (!FloorTextObject) return;
    eng::GameObject* label = world().instantiate(*FloorTextObject, {position.x, position.y, 5});
    if (label) label->sendMessage("GetText", position.z);
}

void AudioFxManager::RefreshAudio() {
    if (audioS) audioS->setVolume(keys::VoiceVolium.get());
}

void AudioFxManager::onFocus(bool focused) {
    // In the background everything is silent; the stored setting is untouched.
    eng::Audio::current().setListenerVolume(focused ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------------------

class MusicPlayer : public eng::Behaviour {
public:
    eng::AudioSource* _audio = nullptr;
    void PlayMusic() {
        if (_audio && !_audio->isPlaying()) _audio->play();
    }

protected:
    void onStart() override {
        _audio = gameObject().getComponent<eng::AudioSource>();
        world().keepOnLoad(gameObject());
    }
};

ENG_CLASS(MusicPlayer) { c.op("PlayMusic", &MusicPlayer::PlayMusic); }

// A floor line's label in a level: lights up when a ball passes it.
class FloorText : public eng::Behaviour {
public:
    void GetText(int floor) {
        auto* text = gameObject().getComponent<eng::WorldText>();
        if (!text) return;
        text->text = "Floor " + std::to_string(floor);
        if (floor != 0 && floor % 100 == 0) text->color = {1, 1, 0, 0.35f};
    }

protected:
    void onTriggerEnter(eng::Collider& other) override {
        if (!other.gameObject().compareTag("Ball")) return;
        // Only the first ball lights it.
        if (auto* own = gameObject().getComponent<eng::Collider>()) own->setEnabled(false);
        if (auto* text = gameObject().getComponent<eng::WorldText>()) text->color = {1, 1, 1, 0.95f};
    }
};

ENG_CLASS(FloorText) { c.op("GetText", &FloorText::GetText); }

} // namespace zentrik
