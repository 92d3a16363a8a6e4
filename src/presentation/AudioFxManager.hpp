#pragma once
// Sounds and short visual effects of the game scene (found by the tag "AF"): the five game
// sounds on the effect source, the effect templates copied at the right places, the sound
// switch and its button, and muting while the application is in the background.

#include "engine/audio.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"

namespace zentrik {

class AudioFxManager : public eng::Behaviour {
public:
    // Editor fields.
    eng::Template* BallExplode = nullptr;
    eng::Template* LightWallFxLeft = nullptr;
    eng::Template* WallFxLeft = nullptr;
    eng::Template* LightWallFxRight = nullptr;
    eng::Template* WallFxRight = nullptr;
    eng::Template* FloorTextObject = nullptr;
    eng::Template* EndFx = nullptr;
    eng::Template* WinFx = nullptr;
    eng::AudioClip* WinSnd = nullptr;
    eng::AudioClip* BoxSnd = nullptr;
    eng::AudioClip* LoseSnd = nullptr;
    eng::AudioClip* TapSnd = nullptr;
    eng::AudioClip* ReviveSnd = nullptr;
    eng::Image* VoiceBtn = nullptr;

    // Found on the first frame.
    eng::AudioSource* audioS = nullptr;
    eng::AudioSource* musicPlayerS = nullptr;

    void Explode(eng::Vec3 position);
    void Tap();
    void LightWallEffectLeft(float y);
    void LightWallEffectRight(float y);
    void BallContact();
    void EndEffect(float y);
    void WinEffect(float y);
    void Revive();
    void VoiceSet();
    void FloorText(eng::Vec3 position);
    void RefreshAudio();

    eng::Sequence RunWindEffect(float pos);

protected:
    void onStart() override;
    void onFocus(bool focused) override;

private:
    void play(eng::AudioClip* clip, float volume);
    void copy(eng::Template* tpl, eng::Vec3 at);
};

} // namespace zentrik
