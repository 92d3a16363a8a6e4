// The sound switch, the volumes it sets, muting in the background and the background music
// across scene loads, in the real game.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "menus_select/game_launch.hpp"

using launch_support::LaunchedGame;
using launch_support::Stored;
namespace keys = zentrik::keys;
using Kind = eng::InputEvent::Kind;

namespace {

struct SoundState {
    float stored, effects, music, button; // button: alpha of the switch's image
};

// These are the sources' own volumes, not what is heard: the listener volume is left out, so
// losing focus does not change this state.
SoundState stateOf(LaunchedGame& g) {
    zentrik::AudioFxManager& fx = g.fx();
    return {keys::VoiceVolium.get(), fx.audioS->volume(), fx.musicPlayerS->volume(), fx.VoiceBtn->color.a};
}

void expectState(LaunchedGame& g, SoundState want) {
    const SoundState s = stateOf(g);
    EXPECT_FLOAT_EQ(s.stored, want.stored);
    EXPECT_FLOAT_EQ(s.effects, want.effects);
    EXPECT_FLOAT_EQ(s.music, want.music);
    EXPECT_FLOAT_EQ(s.button, want.button);
    // The alpha is replaced by 1 before comparing, so this check is about the image staying white;
    // the alpha itself was tested above.
    const eng::Color c = g.fx().VoiceBtn->color;
    EXPECT_EQ((eng::Color{c.r, c.g, c.b, 1}), (eng::Color{1, 1, 1, 1})) << "the switch is only ever faded";
}

eng::AudioSource& music(LaunchedGame& g) { return *g.object("MusicPlayer").getComponent<eng::AudioSource>(); }

TEST(SoundSetting, VolumesAndSwitchFollowTheStoredSettingOnLoad) {
    struct Case {
        const char* what;
        Stored stored;
        SoundState expected;
    };
    // The music does not follow the stored number, only whether it is zero: 0.3 and 1.0 both give
    // 0.5. The first case stores nothing and still expects 0.6, the default.
    const Case cases[] = {
        {"first launch", Stored(), {0.6f, 0.6f, 0.5f, 1}},
        {"switched off earlier", Stored().set(keys::GameOpen, 3).set(keys::VoiceVolium, 0.0f), {0, 0, 0, 0.5f}},
        {"switched on earlier", Stored().set(keys::GameOpen, 3).set(keys::VoiceVolium, 0.6f), {0.6f, 0.6f, 0.5f, 1}},
        {"another volume counts as on", Stored().set(keys::GameOpen, 3).set(keys::VoiceVolium, 0.3f), {0.3f, 0.3f, 0.5f, 1}},
        {"full volume", Stored().set(keys::GameOpen, 3).set(keys::VoiceVolium, 1.0f), {1, 1, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is applied while the game loads, so each case needs a game of its own.
        LaunchedGame g(c.stored);
        ASSERT_NE(g.fx().audioS, nullptr);
        ASSERT_NE(g.fx().musicPlayerS, nullptr);
        EXPECT_EQ(g.fx().audioS, g.object("AudioFx").getComponent<eng::AudioSource>()) << "the effect source is its own";
        EXPECT_EQ(g.fx().musicPlayerS, &music(g));
        EXPECT_EQ(g.fx().VoiceBtn, g.object("Canvas/MainMenu/Bar/Sound").getComponent<eng::Image>());
        expectState(g, c.expected);
        EXPECT_TRUE(music(g).isPlaying()) << "the music plays, silently when sound is off";
        // A one-element list also proves that exactly one music voice exists.
        EXPECT_EQ(music(g).voiceVolumes(), std::vector<float>{c.expected.music});
    }
}

TEST(SoundSetting, SwitchTogglesBetweenOffAndTheDefaultVolume) {
    struct Case {
        const char* what;
        float storedBefore;
        int presses;
        SoundState expected;
    };
    // Switching off forgets a custom volume: 0.3 goes to 0 on the first press and to 0.6, not back
    // to 0.3, on the second.
    const Case cases[] = {
        {"on, pressed once", 0.6f, 1, {0, 0, 0, 0.5f}},
        {"on, pressed twice", 0.6f, 2, {0.6f, 0.6f, 0.5f, 1}},
        {"off, pressed once", 0, 1, {0.6f, 0.6f, 0.5f, 1}},
        {"another volume, pressed once", 0.3f, 1, {0, 0, 0, 0.5f}},
        {"another volume, pressed twice", 0.3f, 2, {0.6f, 0.6f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchedGame g(Stored().set(keys::GameOpen, 1).set(keys::VoiceVolium, c.storedBefore));
        for (int i = 0; i < c.presses; ++i) g.press("Sound");
        expectState(g, c.expected);
        EXPECT_TRUE(music(g).isPlaying()) << "switching never stops the music";
    }
}

TEST(SoundSetting, SwitchedOffSoundStaysOffOnTheNextLaunch) {
    const auto data = testing_support::makeTempDir("sound");
    {
        // The three launches share one data directory, and each game ends with its block before
        // the next opens it, so the next one starts from what was saved there.
        LaunchedGame g({}, eng::EngineConfig{}.randomSeed, data);
        g.press("Sound");
        expectState(g, {0, 0, 0, 0.5f});
    }
    {
        LaunchedGame g({}, eng::EngineConfig{}.randomSeed, data);
        expectState(g, {0, 0, 0, 0.5f});
        g.press("Sound");
    }
    {
        LaunchedGame g({}, eng::EngineConfig{}.randomSeed, data);
        expectState(g, {0.6f, 0.6f, 0.5f, 1});
    }
    std::filesystem::remove_all(data);
}

TEST(SoundSetting, PauseMenuSwitchIsTheSameSwitch) {
    LaunchedGame g;
    // The pause menu is shown directly, without going through a pause, so that its button can be
    // pressed.
    g.menu().PauseMenu->setActive(true);
    g.press("SoundButton");
    expectState(g, {0, 0, 0, 0.5f});
    g.press("SoundButton");
    expectState(g, {0.6f, 0.6f, 0.5f, 1});
}

TEST(SoundSetting, RefreshAudioTakesTheStoredVolumeForEffectsOnly) {
    LaunchedGame g;
    // Written straight to the key, without the switch. RefreshAudio then brings the effect source
    // to 0.25, while music and button keep their values for sound on.
    keys::VoiceVolium.set(0.25f);
    g.fx().RefreshAudio();
    EXPECT_FLOAT_EQ(g.fx().audioS->volume(), 0.25f);
    EXPECT_FLOAT_EQ(g.fx().musicPlayerS->volume(), 0.5f);
    EXPECT_FLOAT_EQ(g.fx().VoiceBtn->color.a, 1);
}

// --- focus -----------------------------------------------------------------------------------

TEST(SoundFocus, LosingFocusMutesEverythingAndRegainingItRestoresFullListenerVolume) {
    // The zero round shows that focus does not override the switch: after regaining it the
    // listener is at 1, but the music is still heard at 0.
    for (float stored : {0.6f, 0.0f}) {
        SCOPED_TRACE("stored volume " + std::to_string(stored));
        LaunchedGame g(Stored().set(keys::GameOpen, 1).set(keys::VoiceVolium, stored));
        const SoundState before = stateOf(g);
        ASSERT_FLOAT_EQ(eng::Audio::current().listenerVolume(), 1);

        g.queue(Kind::Blur);
        g.frames(1);
        EXPECT_FLOAT_EQ(eng::Audio::current().listenerVolume(), 0);
        EXPECT_TRUE(music(g).isPlaying()) << "muted, not stopped";
        // The heard volume includes the listener's, so it is 0 although the source volume stays at
        // 0.5 in the first round.
        EXPECT_EQ(music(g).voiceVolumes(), std::vector<float>{0.0f});
        g.fx().Tap();
        EXPECT_EQ(g.fx().audioS->voiceVolumes(), std::vector<float>{0.0f}) << "a sound in the background is not heard";
        const SoundState muted = stateOf(g);
        EXPECT_FLOAT_EQ(muted.stored, before.stored) << "the stored setting is untouched";
        EXPECT_FLOAT_EQ(muted.effects, before.effects);
        EXPECT_FLOAT_EQ(muted.music, before.music);

        g.queue(Kind::Focus);
        g.frames(1);
        EXPECT_FLOAT_EQ(eng::Audio::current().listenerVolume(), 1);
        EXPECT_EQ(music(g).voiceVolumes(), std::vector<float>{before.music});
        EXPECT_FLOAT_EQ(keys::VoiceVolium.get(), stored);
    }
}

TEST(SoundFocus, LastChangeOfAFrameDecides) {
    LaunchedGame g;
    // Both events are waiting when the single frame runs. The second half starts from a listener
    // volume of 1, so its 0 must come from the Blur queued last.
    g.queue(Kind::Blur);
    g.queue(Kind::Focus);
    g.frames(1);
    EXPECT_FLOAT_EQ(eng::Audio::current().listenerVolume(), 1);
    g.queue(Kind::Focus);
    g.queue(Kind::Blur);
    g.frames(1);
    EXPECT_FLOAT_EQ(eng::Audio::current().listenerVolume(), 0);
}

// --- music -----------------------------------------------------------------------------------

TEST(Music, StartsOnceAndPlaysOnAcrossGameSceneLoads) {
    LaunchedGame g;
    eng::GameObject* player = &g.object("MusicPlayer");
    // The addresses are kept so that the checks after a load can tell the same object from a new
    // one of the same name.
    eng::AudioSource* source = &music(g);
    ASSERT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->voiceCount(), 1);

    g.gm().Restart();
    g.frames(2);
    g.reloadGameScene();
    // The first round checks the reload above, the second the reload made at the end of the first.
    for (int load = 0; load < 2; ++load) {
        EXPECT_EQ(g.countNamed("MusicPlayer"), 1);
        EXPECT_EQ(&g.object("MusicPlayer"), player) << "the object survives the load";
        EXPECT_EQ(&music(g), source) << "and so does its source";
        EXPECT_EQ(g.fx().musicPlayerS, source) << "the new scene finds it by name";
        EXPECT_EQ(source->voiceCount(), 1) << "one music voice, never a second";
        EXPECT_FLOAT_EQ(source->volume(), 0.5f);
        g.reloadGameScene();
    }
}

TEST(Music, GameSceneLoadsNeverRestartTheMusic) {
    // A restart would be unheard with the looping clip; played once without looping, the 20 s
    // clip ends 20 s after its start unless a load restarted it on the way.
    LaunchedGame g;
    eng::AudioSource& source = music(g);
    ASSERT_NEAR(source.clip->duration(), 20.0f, 0.5f);
    const float length = source.clip->duration();
    source.loop = false;
    // Starts the count. Three rounds of 5 s make 15 s, then length - 15.5 more reaches half a
    // second before the end, and one further second passes the end by half a second. A clip
    // restarted at any of the loads would still be playing then.
    source.play();
    for (int load = 0; load < 3; ++load) {
        g.seconds(5);
        g.reloadGameScene();
        ASSERT_TRUE(source.isPlaying());
    }
    g.seconds(length - 15 - 0.5);
    EXPECT_TRUE(source.isPlaying());
    g.seconds(1);
    EXPECT_FALSE(source.isPlaying()) << "the clip ended where it would have without the loads";
    // The loads above found the music playing and left it alone; this one finds it ended.
    g.reloadGameScene();
    EXPECT_TRUE(source.isPlaying()) << "a load starts music that has ended";
}

TEST(Music, PlayMusicStartsOnlyWhenNothingPlays) {
    LaunchedGame g;
    eng::AudioSource& source = music(g);
    ASSERT_EQ(source.voiceCount(), 1);
    // The voice count is the telling check here, because a second voice started on top would leave
    // isPlaying true as well.
    ASSERT_TRUE(g.object("MusicPlayer").sendMessage("PlayMusic"));
    EXPECT_EQ(source.voiceCount(), 1);
    source.stop();
    ASSERT_FALSE(source.isPlaying());
    ASSERT_TRUE(g.object("MusicPlayer").sendMessage("PlayMusic"));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.voiceCount(), 1);

    source.stop();
    g.reloadGameScene();
    EXPECT_TRUE(source.isPlaying()) << "a game-scene load starts music that is not playing";
    EXPECT_EQ(source.voiceCount(), 1);
}

TEST(Music, SwitchedOffSoundKeepsTheMusicSilentAcrossLoads) {
    LaunchedGame g;
    g.press("Sound");
    // The newly loaded scene has to keep the surviving music source at the stored 0, and it must
    // neither turn it up nor stop it.
    g.reloadGameScene();
    EXPECT_FLOAT_EQ(music(g).volume(), 0);
    EXPECT_TRUE(music(g).isPlaying());
    EXPECT_EQ(music(g).voiceVolumes(), std::vector<float>{0.0f});
}

} // namespace
