#pragma once
// Every screen around play, driven by one controller: the title opening, the main menu with
// level and mode, the start of a game with its first-play help, pause, game over with the timed
// revive offer, the level-finished panels and the interstitial prompt after a game; the level
// and mode select; the prompt panels (rate, video, share, exit, featured game).

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"

namespace zentrik {

class GameManager;

class MenuManager : public eng::Behaviour {
public:
    // Scene objects and widgets, set in the scene.
    eng::GameObject* MainMenu = nullptr;
    eng::GameObject* SettingMenu = nullptr;
    eng::GameObject* GameOverMenu = nullptr;
    eng::GameObject* PlayMenu = nullptr;
    eng::GameObject* PauseMenu = nullptr;
    eng::GameObject* HelpMenu = nullptr;
    eng::GameObject* HelpMenu2 = nullptr;
    eng::GameObject* ChallengeMenu = nullptr;
    eng::GameObject* ChallengeOverMenu = nullptr;
    eng::GameObject* ChallengeOverMenuLast = nullptr;
    eng::Text* PlayLevelText = nullptr;
    eng::Text* LevelNumber = nullptr;
    eng::Text* levelCount = nullptr;
    eng::Image* Title = nullptr;
    eng::GameObject* ScorePanel = nullptr;
    std::vector<eng::GameObject*> MessageMenu;
    eng::GameObject* ExitMenu = nullptr;
    eng::GameObject* ShareMenu = nullptr;
    std::string RateUsLink;
    std::string RateUsLink_iOS;
    std::string OtherGamesLink;
    std::string OtherGamesLink_iOS;
    eng::UIRect* EasyLevelSelectMenuRect = nullptr;
    eng::UIRect* LevelSelectMenuRect = nullptr;
    eng::Text* HelpText1 = nullptr;
    eng::Text* HelpText2 = nullptr;
    eng::GameObject* HelpEasy = nullptr;
    eng::GameObject* FeatureButton = nullptr;
    eng::GameObject* ReviveButton = nullptr;
    eng::Image* ReviveTimeIcon = nullptr;
    zentrik::GameManager* GameManager = nullptr;
    eng::GameObject* easyLevels = nullptr;
    eng::GameObject* hardLevels = nullptr;
    eng::Outline* easyButton = nullptr;
    eng::Outline* hardButton = nullptr;
    eng::GameObject* FireEasy = nullptr;
    eng::GameObject* FireHard = nullptr;
    eng::Text* ModeText = nullptr;

    // One per process: the title opening plays only on the first game-scene load.
    static bool OpenGame;

    // The controller's own state.
    eng::Animator* MainMenuAnimator = nullptr;
    bool LevelSelectStage = false;
    float LevelSelectMenuDirection = 0;
    float LevelSelectMenuPos = 0;
    eng::Animator* MessageMenuAnimator = nullptr;
    bool isExitPanel = false;
    bool SharePanleOpen = false;
    bool HelpPanleOpen = false;
    eng::Animator* TitleAnimator = nullptr;
    eng::Animator* ScorePanelAnimator = nullptr;

    // Play flow.
    void GameStart();
    void Pause();
    void Resume();
    void GameOver();
    void Revive();
    void ChallengeOver();
    void HelpPanelClose();
    void SaveGameData();
    void ShowAdvertisment();
    void NextLevel();
    void RunChallengeOver();
    void RunChallengeOverLast();
    eng::Sequence TitleOpening();
    eng::Sequence RunGameStart();
    eng::Sequence RunGameOver();
    eng::Sequence RunReviveTimeLimit();
    eng::Sequence ShowAdvertismentWithDelay();

    // Level and mode select.
    void ShowSettingMenu();
    void HideSettingMenu();
    void ReselectLevel();
    void GameModeBtn(int type);
    void HardModeEndBtn();
    void SetGameMode(int type);
    void ChallengeBtn();
    void ChallengeStart();
    void ChallengeBackToMain();

    // Prompt panels.
    void MessageControl(int type);
    void MessageMenuOut();
    void RunMessageMenuOut();
    void ShowShareMenu();
    void HideShareMenu();
    void ShowExitPanel();
    void HideExitPanel();
    void ExitGame();
    void FeatureButtonClick();
    void OtherGamesOpen();

    // The address of the featured game's store page, the same on every platform.
    static constexpr const char* FeaturedGameLink = "market://details?id=com.korvane.cloudvault";

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void levelSelectScroll();
    void closeMessagePanel();
    void requestInterstitial();
    void refreshLevelTexts();
    std::string rateLink() const;
    std::string otherGamesLink() const;
};

// A button of a level grid: locked until its level is unlocked, tinted when it is the
// current level, and starting its level when pressed.
class LevelSelectBtn : public eng::Behaviour {
public:
    int LevelNumber = 1; // one-based
    bool easy = false;
    eng::Button* LevelBtn = nullptr;

    // Starts this button's level (ChallengeStart of the game controller with LevelNumber - 1).
    void Select();

protected:
    void onStart() override;
    void onEnable() override;
};

} // namespace zentrik
