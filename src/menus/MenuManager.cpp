#include "menus/MenuManager.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "game/GameManager.hpp"
#include "game/pref_keys.hpp"
#include "platform/app_services.hpp"
#include "services/admanager.hpp"

namespace zentrik {

bool MenuManager::OpenGame = false;
static eng::ProcessReset resetOpenGame([] { MenuManager::OpenGame = false; });

ENG_CLASS(MenuManager) {
    c.field("MainMenu", &MenuManager::MainMenu);
    c.field("SettingMenu", &MenuManager::SettingMenu);
    c.field("GameOverMenu", &MenuManager::GameOverMenu);
    c.field("PlayMenu", &MenuManager::PlayMenu);
    c.field("PauseMenu", &MenuManager::PauseMenu);
    c.field("HelpMenu", &MenuManager::HelpMenu);
    c.field("HelpMenu2", &MenuManager::HelpMenu2);
    c.field("ChallengeMenu", &MenuManager::ChallengeMenu);
    c.field("ChallengeOverMenu", &MenuManager::ChallengeOverMenu);
    c.field("ChallengeOverMenuLast", &MenuManager::ChallengeOverMenuLast);
    c.field("PlayLevelText", &MenuManager::PlayLevelText);
    c.field("LevelNumber", &MenuManager::LevelNumber);
    c.field("levelCount", &MenuManager::levelCount);
    c.field("Title", &MenuManager::Title);
    c.field("ScorePanel", &MenuManager::ScorePanel);
    c.field("MessageMenu", &MenuManager::MessageMenu);
    c.field("ExitMenu", &MenuManager::ExitMenu);
    c.field("ShareMenu", &MenuManager::ShareMenu);
    c.field("RateUsLink", &MenuManager::RateUsLink);
    c.field("RateUsLink_iOS", &MenuManager::RateUsLink_iOS);
    c.field("OtherGamesLink", &MenuManager::OtherGamesLink);
    c.field("OtherGamesLink_iOS", &MenuManager::OtherGamesLink_iOS);
    c.field("EasyLevelSelectMenuRect", &MenuManager::EasyLevelSelectMenuRect);
    c.field("LevelSelectMenuRect", &MenuManager::LevelSelectMenuRect);
    c.field("HelpText1", &MenuManager::HelpText1);
    c.field("HelpText2", &MenuManager::HelpText2);
    c.field("HelpEasy", &MenuManager::HelpEasy);
    c.field("FeatureButton", &MenuManager::FeatureButton);
    c.field("ReviveButton", &MenuManager::ReviveButton);
    c.field("ReviveTimeIcon", &MenuManager::ReviveTimeIcon);
    c.field("GameManager", &MenuManager::GameManager);
    c.field("easyLevels", &MenuManager::easyLevels);
    c.field("hardLevels", &MenuManager::hardLevels);
    c.field("easyButton", &MenuManager::easyButton);
    c.field("hardButton", &MenuManager::hardButton);
    c.field("FireEasy", &MenuManager::FireEasy);
    c.field("FireHard", &MenuManager::FireHard);
    c.field("ModeText", &MenuManager::ModeText);

    c.op("GameStart", &MenuManager::GameStart);
    c.op("Pause", &MenuManager::Pause);
    c.op("Resume", &MenuManager::Resume);
    c.op("GameOver", &MenuManager::GameOver);
    c.op("Revive", &MenuManager::Revive);
    c.op("ChallengeOver", &MenuManager::ChallengeOver);
    c.op("HelpPanelClose", &MenuManager::HelpPanelClose);
    c.op("SaveGameData", &MenuManager::SaveGameData);
    c.op("ShowAdvertisment", &MenuManager::ShowAdvertisment);
    c.op("NextLevel", &MenuManager::NextLevel);
    c.op("RunChallengeOver", &MenuManager::RunChallengeOver);
    c.op("RunChallengeOverLast", &MenuManager::RunChallengeOverLast);
    c.op("ShowSettingMenu", &MenuManager::ShowSettingMenu);
    c.op("HideSettingMenu", &MenuManager::HideSettingMenu);
    c.op("ReselectLevel", &MenuManager::ReselectLevel);
    c.op("GameModeBtn", &MenuManager::GameModeBtn);
    c.op("HardModeEndBtn", &MenuManager::HardModeEndBtn);
    c.op("SetGameMode", &MenuManager::SetGameMode);
    c.op("ChallengeBtn", &MenuManager::ChallengeBtn);
    c.op("ChallengeStart", &MenuManager::ChallengeStart);
    c.op("ChallengeBackToMain", &MenuManager::ChallengeBackToMain);
    c.op("MessageControl", &MenuManager::MessageControl);
    c.op("MessageMenuOut", &MenuManager::MessageMenuOut);
    c.op("RunMessageMenuOut", &MenuManager::RunMessageMenuOut);
    c.op("ShowShareMenu", &MenuManager::ShowShareMenu);
    c.op("HideShareMenu", &MenuManager::HideShareMenu);
    c.op("ShowExitPanel", &MenuManager::ShowExitPanel);
    c.op("HideExitPanel", &MenuManager::HideExitPanel);
    c.op("ExitGame", &MenuManager::ExitGame);
    c.op("FeatureButtonClick", &MenuManager::FeatureButtonClick);
    c.op("OtherGamesOpen", &MenuManager::OtherGamesOpen);
}

namespace {
void show(eng::GameObject* o, bool on = true) {
    if (o) o->setActive(on);
}
void hide(eng::GameObject* o) { show(o, false); }
void setText(eng::Text* t, const std::string& s) {
    if (t) t->text = s;
}
eng::Animator* animatorOf(eng::GameObject* o) { return o ? o->getComponent<eng::Animator>() : nullptr; }
void play(eng::Animator* a, const char* state) {
    if (a) a->play(state);
}
} // namespace

// ---------------------------------------------------------------------------------------
// first frame and every frame

void MenuManager::refreshLevelTexts() {
    const int mode = GameManager::GameMode;
    const std::string current = std::to_string(keys::currentLevel(mode).get() + 1);
    setText(LevelNumber, current);
    setText(PlayLevelText, current);
}

void MenuManager::onStart() {
    MainMenuAnimator = animatorOf(MainMenu);
    MessageMenuAnimator = animatorOf(MessageMenu.empty() ? nullptr : MessageMenu[0]);
    TitleAnimator = Title ? animatorOf(&Title->gameObject()) : nullptr;
    ScorePanelAnimator = animatorOf(ScorePanel);

    const int mode = GameManager::GameMode;
    refreshLevelTexts();
    setText(levelCount, std::to_string(keys::highestLevel(mode).get() + 1) + (mode == 1 ? "/250" : "/100"));
    setText(ModeText, mode == 1 ? "HARD MODE" : "EASY MODE");

    if (OpenGame) {
        if (Title) Title->setEnabled(false);
        show(ScorePanel);
    } else {
        startSequence(TitleOpening());
    }
    OpenGame = true;

    const int played = keys::GamePlayed.get();
    const bool rated = keys::RateOpen.get() != 0;
    if ((played == 10 || played == 50 || played == 200) && !rated) MessageControl(0);
    if ((played == 34 || played == 300) && !rated) ShowShareMenu();
    if (played > 30 && keys::FeatureGameOpen.get() == 0 && eng::random::range(0, 3) == 1) show(FeatureButton);
}

void MenuManager::onUpdate() {
    if (LevelSelectStage) {
        levelSelectScroll();
        return;
    }
    const bool back = eng::input().backDown();
    if (GameManager::GameInProcess) {
        if (!back || GameManager::GameFinished) return;
        if (HelpPanleOpen)
            HelpPanelClose();
        else if (eng::time().timeScale == 0)
            Resume();
        else
            Pause();
        return;
    }
    if (!back) return;
    if (SharePanleOpen)
        HideShareMenu();
    else if (isExitPanel)
        HideExitPanel();
    else
        ShowExitPanel();
}

// ---------------------------------------------------------------------------------------
// title and game start

eng::Sequence MenuManager::TitleOpening() {
    co_await eng::seconds(3);
    play(TitleAnimator, "Hide");
    show(ScorePanel);
    play(ScorePanelAnimator, "Show");
    co_await eng::seconds(0.5);
    if (Title) Title->setEnabled(false);
}

void MenuManager::GameStart() {
    play(MainMenuAnimator, "Start");
    if (!MessageMenu.empty() && MessageMenu[0] && MessageMenu[0]->activeInHierarchy()) {
        play(MessageMenuAnimator, "Go");
        invoke("RunMessageMenuOut", 0.15f);
    }
    startSequence(RunGameStart());
}

eng::Sequence MenuManager::RunGameStart() {
    co_await eng::seconds(0.3);
    hide(MainMenu);
    show(PlayMenu);

    if (GameManager::GameMode == 1) {
        if (keys::LastLevel.get() != 0 || keys::GameHelp.get() != 0) co_return;
        keys::GameHelp.set(1);
        show(HelpMenu);
        // Two help pages, each fading in, held, and fading out.
        for (int page = 0; page < 2; ++page) {
            eng::Text* text = page == 0 ? HelpText1 : HelpText2;
            if (page == 1) show(HelpMenu2);
            while (text && text->color.a < 0.9f) {
                text->color = eng::lerp(text->color, eng::Color{1, 1, 1, 1}, 2 * eng::time().frameDelta);
                co_await eng::nextFrame();
            }
            co_await eng::seconds(page == 0 ? 3.0 : 2.9);
            while (text && text->color.a > 0.1f) {
                text->color = eng::lerp(text->color, eng::Color{1, 1, 1, 0}, 4 * eng::time().frameDelta);
                co_await eng::nextFrame();
            }
            hide(page == 0 ? HelpMenu : HelpMenu2);
            if (page == 0) co_await eng::seconds(1);
        }
        co_return;
    }

    if (GameManager::GameMode == 0) {
        if (keys::EasyLastLevel.get() != 0 || keys::GameHelpEasy.get() != 0) co_return;
        keys::GameHelpEasy.set(1);
        co_await eng::seconds(0.6);
        show(HelpEasy);
        GameManager::Popup = true;
        HelpPanleOpen = true;
    }
}

void MenuManager::HelpPanelClose() {
    GameManager::Popup = false;
    hide(HelpEasy);
    HelpPanleOpen = false;
}

// ---------------------------------------------------------------------------------------
// pause, game over, revive offer

void MenuManager::requestInterstitial() {
    if (!admanager::instance) {
        eng::log::error("MenuManager: no ad controller; no interstitial");
        return;
    }
    admanager::instance->ShowGenericVideoAd();
}

void MenuManager::Pause() {
    requestInterstitial();
    eng::time().timeScale = 0;
    GameManager::InMenu = true;
    show(PauseMenu);
}

void MenuManager::Resume() {
    eng::time().timeScale = 1;
    hide(PauseMenu);
    GameManager::InMenu = false;
}

void MenuManager::SaveGameData() {
    keys::LastScore.set(GameManager::Score);
    if (GameManager::Score > keys::BestScore.get()) keys::BestScore.set(GameManager::Score);
}

void MenuManager::GameOver() {
    SaveGameData();
    startSequence(RunGameOver());
}

eng::Sequence MenuManager::RunGameOver() {
    co_await eng::seconds(0.5);
    requestInterstitial();
    startSequence(ShowAdvertismentWithDelay());
    co_await eng::seconds(0.5);
    show(GameOverMenu);
    // The first level of each mode offers no revive.
    if (keys::currentLevel(GameManager::GameMode).get() != 0)
        startSequence(RunReviveTimeLimit());
    else
        hide(ReviveButton);
}

eng::Sequence MenuManager::RunReviveTimeLimit() {
    co_await eng::seconds(0.5);
    while (ReviveTimeIcon && ReviveTimeIcon->fillAmount() < 1) {
        ReviveTimeIcon->setFillAmount(ReviveTimeIcon->fillAmount() + 0.2f * eng::time().frameDelta);
        co_await eng::seconds(0.01);
    }
    co_await eng::seconds(0.3);
    while (ReviveButton && ReviveButton->localScale().y > 0) {
        eng::Vec3 s = ReviveButton->localScale();
        s.y -= 7 * eng::time().frameDelta;
        ReviveButton->setLocalScale(s);
        co_await eng::seconds(0.01);
    }
    hide(ReviveButton);
}

void MenuManager::Revive() {
    hide(ReviveButton);
    hide(GameOverMenu);
}

// ---------------------------------------------------------------------------------------
// level finished and the interstitial prompt

void MenuManager::ChallengeOver() {
    startSequence(ShowAdvertismentWithDelay());
    hide(PlayMenu);
    // Called before the stored level advances: 249 is the hard level just finished.
    if (GameManager::GameMode == 1 && keys::LastLevel.get() == 249)
        invoke("RunChallengeOverLast", 0.65f);
    else
        invoke("RunChallengeOver", 0.65f);
}

void MenuManager::RunChallengeOver() { show(ChallengeOverMenu); }
void MenuManager::RunChallengeOverLast() { show(ChallengeOverMenuLast); }
void MenuManager::NextLevel() { hide(ChallengeOverMenu); }
void MenuManager::ShowAdvertisment() { startSequence(ShowAdvertismentWithDelay()); }

eng::Sequence MenuManager::ShowAdvertismentWithDelay() {
    co_await eng::seconds(0.6);
    if (keys::ShowAdsToday.get() >= 30) co_return;
    const int played = keys::GamePlayed.get();
    const bool enoughToday = keys::GamePlayedToday.get() >= 3;
    // Past the first ten hard levels the interstitial comes a little more often.
    const int every = keys::LevelNumber.get() >= 10 ? 8 : 9;
    if (enoughToday && played % every == 0) MessageControl(4);
}

// ---------------------------------------------------------------------------------------
// level and mode select

void MenuManager::ShowSettingMenu() {
    show(SettingMenu);
    const int i = keys::currentLevel(GameManager::GameMode).get();
    LevelSelectStage = true;
    LevelSelectMenuPos = static_cast<float>((i / 5) * 120 - 300);
}

void MenuManager::levelSelectScroll() {
    const eng::Input& in = eng::input();
    const float dt = eng::time().frameDelta;
    if (in.touchCount() > 0) {
        const eng::Touch& t = in.touch(0);
        const float step = t.deltaPosition.y * 3 * (dt / t.deltaTime);
        LevelSelectMenuDirection = step;
        if (step != 0 && !std::isnan(step)) LevelSelectMenuPos += step;
    }
    const float upper = GameManager::GameMode == 1 ? 5765.0f : 1980.0f;
    if (LevelSelectMenuPos < 100)
        LevelSelectMenuPos = 100;
    else if (LevelSelectMenuPos > upper)
        LevelSelectMenuPos = upper;
    const float f = std::min(1.0f, std::max(0.0f, 10 * dt));
    for (eng::UIRect* r : {LevelSelectMenuRect, EasyLevelSelectMenuRect})
        if (r) r->anchoredPosition.y = r->anchoredPosition.y + (LevelSelectMenuPos - r->anchoredPosition.y) * f;
    if (in.backDown()) {
        hide(SettingMenu);
        LevelSelectStage = false;
    }
}

void MenuManager::HideSettingMenu() {
    hide(SettingMenu);
    LevelSelectStage = false;
}

void MenuManager::ReselectLevel() {
    refreshLevelTexts();
    hide(SettingMenu);
    LevelSelectStage = false;
    hide(ChallengeOverMenuLast);
}

void MenuManager::GameModeBtn(int type) {
    if (GameManager) GameManager->SetGameMode(type);
}

void MenuManager::HardModeEndBtn() {
    hide(SettingMenu);
    LevelSelectStage = false;
    if (GameManager) GameManager->SetGameMode(1);
}

void MenuManager::SetGameMode(int type) {
    if (type != 0 && type != 1) return;
    const bool easy = type == 0;
    show(easyLevels, easy);
    show(hardLevels, !easy);
    setText(levelCount, std::to_string(keys::highestLevel(type).get() + 1) + (easy ? "/100" : "/250"));
    const std::string current = std::to_string(keys::currentLevel(type).get() + 1);
    setText(LevelNumber, current);
    setText(PlayLevelText, current);
    setText(ModeText, easy ? "EASY MODE" : "HARD MODE");
    if (easyButton) easyButton->setEnabled(easy);
    if (hardButton) hardButton->setEnabled(!easy);
    show(FireEasy, easy);
    show(FireHard, !easy);
}

void MenuManager::ChallengeBtn() {
    hide(MainMenu);
    show(ChallengeMenu);
}

void MenuManager::ChallengeStart() {
    hide(ChallengeMenu);
    show(PlayMenu);
}

void MenuManager::ChallengeBackToMain() {
    show(MainMenu);
    hide(ChallengeMenu);
}

// ---------------------------------------------------------------------------------------
// prompt panels

std::string MenuManager::rateLink() const {
    return platform::currentPlatform() == platform::RuntimePlatform::Android ? RateUsLink : RateUsLink_iOS;
}

std::string MenuManager::otherGamesLink() const {
    return platform::currentPlatform() == platform::RuntimePlatform::Android ? OtherGamesLink : OtherGamesLink_iOS;
}

void MenuManager::closeMessagePanel() {
    play(MessageMenuAnimator, "Go");
    invoke("RunMessageMenuOut", 0.15f);
}

void MenuManager::MessageControl(int type) {
    auto panel = [this](std::size_t i) { return i < MessageMenu.size() ? MessageMenu[i] : nullptr; };
    switch (type) {
    case 0:
        show(panel(0));
        show(panel(1));
        play(MessageMenuAnimator, "Come");
        break;
    case 1:
        if (keys::VideoShow.get() == 1) {
            keys::VideoShow.set(0);
            break;
        }
        show(panel(0));
        show(panel(2));
        play(MessageMenuAnimator, "Come");
        break;
    case 2:
        platform::openAddress(rateLink());
        keys::RateOpen.set(1);
        closeMessagePanel();
        break;
    case 3:
        platform::openAddress(otherGamesLink());
        closeMessagePanel();
        break;
    case 4:
        requestInterstitial();
        keys::VideoShow.set(1);
        break;
    case 5: requestInterstitial(); break;
    case 6: eng::sendMessageTo(world().find("GameManager"), "object named \"GameManager\"", "SocialState", 1); break;
    case 7: eng::sendMessageTo(world().find("GameManager"), "object named \"GameManager\"", "SocialState", 2); break;
    case 8: platform::openAddress(rateLink()); break;
    default: break;
    }
}

void MenuManager::MessageMenuOut() { closeMessagePanel(); }

void MenuManager::RunMessageMenuOut() {
    for (std::size_t i = 0; i < 3 && i < MessageMenu.size(); ++i) hide(MessageMenu[i]);
}

void MenuManager::ShowShareMenu() {
    SharePanleOpen = true;
    show(ShareMenu);
}

void MenuManager::HideShareMenu() {
    SharePanleOpen = false;
    hide(ShareMenu);
}

void MenuManager::ShowExitPanel() {
    isExitPanel = true;
    show(ExitMenu);
}

void MenuManager::HideExitPanel() {
    isExitPanel = false;
    hide(ExitMenu);
}

void MenuManager::ExitGame() { platform::quitApplication(); }

void MenuManager::FeatureButtonClick() {
    hide(FeatureButton);
    keys::FeatureGameOpen.set(1);
    platform::openAddress(FeaturedGameLink);
}

void MenuManager::OtherGamesOpen() { platform::openAddress(otherGamesLink()); }

// ---------------------------------------------------------------------------------------

ENG_CLASS(LevelSelectBtn) {
    c.field("LevelNumber", &LevelSelectBtn::LevelNumber);
    c.field("easy", &LevelSelectBtn::easy);
    c.op("Select", &LevelSelectBtn::Select);
}

void LevelSelectBtn::onStart() {
    LevelBtn = gameObject().getComponent<eng::Button>();
    const int highest = (easy ? keys::EasyLevelNumber : keys::LevelNumber).get();
    if (highest < LevelNumber - 1 && LevelBtn) LevelBtn->interactable = false;
}

void LevelSelectBtn::onEnable() {
    const int current = (easy ? keys::EasyLastLevel : keys::LastLevel).get();
    if (auto* img = gameObject().getComponent<eng::Image>())
        img->color = current == LevelNumber - 1 ? eng::Color{1, 1, 0.4f, 1} : eng::Color{1, 1, 1, 1};
}

void LevelSelectBtn::Select() {
    if (LevelBtn && !LevelBtn->interactable) return;
    if (auto* gm = world().findObjectOfType<GameManager>()) gm->ChallengeStart(LevelNumber - 1);
}

} // namespace zentrik
