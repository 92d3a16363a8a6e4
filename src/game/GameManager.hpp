#pragma once
// The game controller of the game scene: the play state that many behaviours read every frame
// (class-level fields, one copy per run) and the game's flow: start, pick a level, finish,
// next level, pause, resume, restart, game over, revive, mode switch, social screens.
// There is no reset in place: every new game, restart and next level reloads the game scene.

#include "engine/object.hpp"

namespace zentrik {

class MyPlayer;
class MenuManager;
class MapGenerator;
class AudioFxManager;

class GameManager : public eng::Behaviour {
public:
    // Play state, reset on the first frame of every game-scene load except GameMode.
    static int Score;
    static bool Enable;        // the balls are in play
    static bool InMenu;        // the pause menu is open
    static bool Popup;         // a help panel covers the play
    static float EndPos;       // height of the finished level's end line
    static bool GameInProcess; // a game was started in this scene load
    static bool GameFinished;  // the current game has ended (finished or lost)
    static int GameMode;       // 0 easy, 1 hard

    // Editor fields.
    MyPlayer* Player = nullptr;
    MyPlayer* Player2 = nullptr;
    zentrik::MenuManager* MenuManager = nullptr;
    MapGenerator* Map = nullptr;
    eng::Template* RiviveFx = nullptr;
    bool PlayBtnDisable = false;
    eng::GameObject* _adwait_panel = nullptr;

    // Found on the first frame.
    eng::GameObject* _Social = nullptr;
    AudioFxManager* AudioFX = nullptr;

    bool ReviveUsed = false;

    void GameStart();
    void ChallengeStart(int LevelNumber);
    void ChallengeEnd();
    void NextLevel();
    void Restart();
    void Pause();
    void Resume();
    void GameOver();
    void Revive();
    void ReviveActivate();
    void ShowVideoAd();
    void SocialState(int type);
    void SetGameMode(int type);
    // Shows or hides the ad-wait panel.
    void _Adswaiting_panel(bool IsOn);

    eng::Sequence RunReviveActivate();

protected:
    void onStart() override;
};

} // namespace zentrik
