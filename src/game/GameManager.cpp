/*
 * Runs the flow of the game scene and holds the play state other code reads through static fields.
 * Progress and mode live in preference keys: the flow methods write them, request a reload of the
 * scene, and onStart reads them back to build the level. Menu, map and players are called through
 * wired pointers that may be null, while the social object and the camera are mostly reached by
 * message.
 */
#include "game/GameManager.hpp"

#include "ball/MyPlayer.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/pref_keys.hpp"
#include "level/MapGenerator.hpp"
#include "menus/MenuManager.hpp"
#include "presentation/AudioFxManager.hpp"
#include "services/admanager.hpp"

namespace zentrik {

int GameManager::Score = 0;
bool GameManager::Enable = false;
bool GameManager::InMenu = false;
bool GameManager::Popup = false;
float GameManager::EndPos = 0;
bool GameManager::GameInProcess = false;
bool GameManager::GameFinished = false;
int GameManager::GameMode = 0;

// Restores the static fields to their initial values, GameMode included, which onStart instead
// sets from the stored key.
static eng::ProcessReset resetPlayState([] {
    GameManager::Score = 0;
    GameManager::Enable = GameManager::InMenu = GameManager::Popup = false;
    GameManager::GameInProcess = GameManager::GameFinished = false;
    GameManager::EndPos = 0;
    GameManager::GameMode = 0;
});

ENG_CLASS(GameManager) {
    // After the level loader's first frame, before the menus'.
    c.order(-100);
    // The quoted names are separate from the C++ identifiers: renaming a member does not change
    // them, and whatever looks one up by string depends on them.
    c.field("Player", &GameManager::Player);
    c.field("Player2", &GameManager::Player2);
    c.field("MenuManager", &GameManager::MenuManager);
    c.field("Map", &GameManager::Map);
    c.field("RiviveFx", &GameManager::RiviveFx);
    c.field("PlayBtnDisable", &GameManager::PlayBtnDisable);
    c.field("_adwait_panel", &GameManager::_adwait_panel);
    c.op("GameStart", &GameManager::GameStart);
    c.op("ChallengeStart", &GameManager::ChallengeStart);
    c.op("ChallengeEnd", &GameManager::ChallengeEnd);
    c.op("NextLevel", &GameManager::NextLevel);
    c.op("Restart", &GameManager::Restart);
    c.op("Pause", &GameManager::Pause);
    c.op("Resume", &GameManager::Resume);
    c.op("GameOver", &GameManager::GameOver);
    c.op("Revive", &GameManager::Revive);
    c.op("ReviveActivate", &GameManager::ReviveActivate);
    c.op("ShowVideoAd", &GameManager::ShowVideoAd);
    c.op("SocialState", &GameManager::SocialState);
    c.op("SetGameMode", &GameManager::SetGameMode);
    c.op("_Adswaiting_panel", &GameManager::_Adswaiting_panel);
}

namespace {
// The highest level index of a mode, inclusive: 249 for mode 1, 99 for any other.
constexpr int lastIndex(int mode) { return mode == 1 ? 249 : 99; }
} // namespace

void GameManager::onStart() {
    // Static fields outlive a scene load, so the values of the previous game must be cleared here.
    Score = 0;
    Enable = InMenu = Popup = GameInProcess = GameFinished = false;
    EndPos = 0;

    // Must come before the map is generated, because GameMode selects which current-level key is
    // read next.
    SetGameMode(keys::ZKGameMode.get());
    if (Map) Map->GenerateChallenge(keys::currentLevel(GameMode).get());

    _Social = world().find("Social");
    if (eng::GameObject* af = world().findWithTag("AF")) AudioFX = af->getComponent<AudioFxManager>();

    if (eng::GameObject* music = world().find("MusicPlayer")) {
        // A source that is already playing is left alone, so its track does not start over.
        if (auto* src = music->getComponent<eng::AudioSource>(); src && !src->isPlaying()) src->play();
    } else {
        eng::log::error("GameManager: no scene object named \"MusicPlayer\"; no music");
    }
}

// Applies a mode to the players, the stored key, the menu and the map. Values other than 0 and 1
// change neither GameMode nor the key, but are still passed to the menu and the map.
void GameManager::SetGameMode(int type) {
    if (type == 0 || type == 1) {
        GameMode = type;
        for (MyPlayer* p : {Player, Player2})
            if (p) p->easyMode = type == 0;
        keys::ZKGameMode.set(type);
    }
    if (MenuManager) MenuManager->SetGameMode(type);
    if (Map) Map->SetGameMode(type);
}

void GameManager::GameStart() {
    // The counters and GameInProcess change even when PlayBtnDisable then stops the rest of the
    // start.
    keys::GamePlayed.set(keys::GamePlayed.get() + 1);
    keys::GamePlayedToday.set(keys::GamePlayedToday.get() + 1);
    GameInProcess = true;
    if (PlayBtnDisable) return;
    if (MenuManager) MenuManager->GameStart();
    for (MyPlayer* p : {Player, Player2})
        if (p) p->invoke("RunGameStart", 0.01f);
}

void GameManager::ChallengeStart(int LevelNumber) {
    // Stored first, so the map and the menu find the new level in the key if they read it.
    keys::currentLevel(GameMode).set(LevelNumber);
    if (Map) Map->ReselectLevel(LevelNumber);
    if (MenuManager) MenuManager->ReselectLevel();
}

void GameManager::ChallengeEnd() {
    // Called before the level keys move, so during this call they still name the level just
    // finished.
    if (MenuManager) MenuManager->ChallengeOver();
    GameFinished = true;

    const keys::IntKey current = keys::currentLevel(GameMode);
    const keys::IntKey highest = keys::highestLevel(GameMode);
    int post = 0;
    const int level = current.get();
    // Easy mode, level 41 with highest 41: both become 42 and 42 is posted. Replaying level 10
    // moves current to 11, while highest stays 41 and is posted again. At level 99 the test fails,
    // current stays 99, and a highest of 99 posts 100.
    if (level + 1 <= lastIndex(GameMode)) {
        current.set(level + 1);
        if (level + 1 >= highest.get()) highest.set(level + 1);
        post = highest.get();
    } else {
        // The last level: nothing more to unlock; the post counts it as finished.
        post = highest.get() + 1;
    }
    eng::sendMessageTo(world().find("Social"), "object named \"Social\"", "PostLeaderboardScore", post);

    Enable = false;
    eng::sendMessageTo(world().findWithTag("Cam"), "object tagged \"Cam\"", "Win");
}

void GameManager::NextLevel() {
    // When EasyLastLevel holds 99, play moves on to hard mode. SetGameMode stores the mode, so
    // onStart finds it after the reload.
    if (GameMode == 0 && keys::EasyLastLevel.get() == lastIndex(0)) SetGameMode(1);
    // A scene load does not reset the time scale, so a paused value would carry over into the new
    // scene.
    eng::time().timeScale = 1;
    world().requestSceneLoad(1);
}

void GameManager::Restart() {
    eng::time().timeScale = 1;
    // The load waits for the end of the frame. The stored current-level key decides which level
    // comes up, so after ChallengeEnd has advanced it, that is the next one.
    world().requestSceneLoad(1);
}

void GameManager::Pause() {
    if (MenuManager) MenuManager->Pause();
}

// Restores the time scale and InMenu even when no menu is wired.
void GameManager::Resume() {
    eng::time().timeScale = 1;
    if (MenuManager && MenuManager->PauseMenu) MenuManager->PauseMenu->setActive(false);
    InMenu = false;
}

// Unlike ChallengeEnd, leaves Enable and the level keys as they are.
void GameManager::GameOver() {
    if (MenuManager) MenuManager->GameOver();
    GameFinished = true;
}

void GameManager::Revive() {
    // One revive per scene load: the flag is an instance field and starts false in a new scene.
    // RunReviveActivate sets it, so asking for the ad does not use up the revive.
    if (ReviveUsed) return;
    if (!admanager::instance) {
        eng::log::error("GameManager: no ad controller; the revive offer cannot show an ad");
        return;
    }
    // The reward may arrive after this scene is gone: the action checks that it is still here.
    eng::Weak<GameManager> self(this);
    admanager::instance->ShowRewardedVideAdGeneric([self] {
        if (GameManager* gm = self.get()) gm->startSequence(gm->RunReviveActivate());
    });
}

// Revives without an ad and without checking ReviveUsed.
void GameManager::ReviveActivate() { startSequence(RunReviveActivate()); }

eng::Sequence GameManager::RunReviveActivate() {
    ReviveUsed = true;
    if (MenuManager) MenuManager->Revive();
    if (Player) Player->Revive();
    if (Player2) Player2->Revive();
    co_await eng::seconds(0.1);
    // The camera is looked up after the wait, so the effect appears at its height at that moment:
    // a camera at y 12.5 gives {0, 12.5, 0}. Without a camera the height stays 0.
    float camY = 0;
    if (eng::GameObject* cam = world().findWithTag("MainCamera")) camY = cam->position().y;
    if (RiviveFx) world().instantiate(*RiviveFx, {0, camY, 0});
    if (AudioFX) AudioFX->Revive();
}

void GameManager::ShowVideoAd() {
    if (!admanager::instance) {
        eng::log::error("GameManager: no ad controller; no interstitial");
        return;
    }
    admanager::instance->ShowGenericVideoAd();
}

void GameManager::SocialState(int type) {
    // 2 opens the achievements and 1 the leaderboard; other values do nothing. The target is the
    // object found in onStart, not a fresh lookup as in ChallengeEnd.
    if (type == 2)
        eng::sendMessageTo(_Social, "object named \"Social\"", "ShowAchievement");
    else if (type == 1)
        eng::sendMessageTo(_Social, "object named \"Social\"", "ShowLeaderboard");
}

void GameManager::_Adswaiting_panel(bool IsOn) {
    if (_adwait_panel) _adwait_panel->setActive(IsOn);
}

} // namespace zentrik
