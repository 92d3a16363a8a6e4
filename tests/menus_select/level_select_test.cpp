// The level-select screen of the real game scene: where the grid opens, how a drag moves its
// target and how the content glides after it, the bounds, the lock and highlight of the grid
// buttons, the back key, choosing a level from the grid, and the mode controls with the texts
// and markers they rewrite.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "menus_select/game_launch.hpp"

using launch_support::LaunchedGame;
using launch_support::Stored;
using zentrik::GameManager;
namespace keys = zentrik::keys;
using Kind = eng::InputEvent::Kind;

namespace {

constexpr float kEasyTop = 1980;
constexpr float kHardTop = 5765;

// Where a finger drags the grid: on the screen's backdrop, clear of every button.
constexpr eng::Vec2 kDragAt{540, 400};

// A grid button by mode and one-based number, shown or not.
eng::GameObject& gridButton(LaunchedGame& g, bool easy, int number) {
    const std::string path = std::string(easy ? "Viewport/EasyLevels/Content/E" : "Viewport/HardLevels/Content/H") +
                             std::to_string(number);
    eng::GameObject* o = g.menu().SettingMenu->findPath(path);
    if (!o || o->name() != path.substr(path.rfind('/') + 1))
        throw std::runtime_error("no grid button " + path);
    return *o;
}

std::string textOf(eng::Text* t) { return t ? t->text : "<no label>"; }

// Both grid contents' vertical positions.
std::pair<float, float> contentY(LaunchedGame& g) {
    return {g.menu().EasyLevelSelectMenuRect->anchoredPosition.y, g.menu().LevelSelectMenuRect->anchoredPosition.y};
}

// --- opening -------------------------------------------------------------------------------

TEST(LevelSelectOpening, TargetsTheRowOfTheCurrentLevelAndTheNextFrameClampsIt) {
    struct Case {
        int mode;
        int index;
        float opened;    // target right after the opening
        float nextFrame; // after the first scroll step
    };
    const Case cases[] = {
        {0, 0, -300, 100},  {0, 1, -300, 100},  {0, 2, -300, 100},  {0, 3, -300, 100},     {0, 4, -300, 100},
        {0, 5, -180, 100},  {0, 9, -180, 100},  {0, 20, 180, 180},  {0, 37, 540, 540},     {0, 99, 1980, 1980},
        {1, 0, -300, 100},  {1, 4, -300, 100},  {1, 23, 180, 180},  {1, 244, 5460, 5460}, {1, 249, 5580, 5580},
    };
    for (int mode : {0, 1}) {
        LaunchedGame g(mode == 1 ? Stored::hard(0, 249) : Stored::easy(0, 99));
        for (const Case& c : cases) {
            if (c.mode != mode) continue;
            SCOPED_TRACE("mode " + std::to_string(c.mode) + ", level index " + std::to_string(c.index));
            keys::currentLevel(mode).set(c.index);
            g.menu().ShowSettingMenu();
            EXPECT_TRUE(g.menu().SettingMenu->activeInHierarchy());
            EXPECT_TRUE(g.menu().LevelSelectStage);
            EXPECT_EQ(g.menu().LevelSelectMenuPos, c.opened);
            g.frames(1);
            EXPECT_EQ(g.menu().LevelSelectMenuPos, c.nextFrame);
            g.menu().HideSettingMenu();
            EXPECT_FALSE(g.menu().SettingMenu->activeInHierarchy());
            EXPECT_FALSE(g.menu().LevelSelectStage);
        }
    }
}

TEST(LevelSelectOpening, LevelsButtonOpensTheScreenOfTheCurrentModeAndTheGridGlidesToTheTarget) {
    LaunchedGame g(Stored::hard(50, 60)); // row 10: target 900
    const float start = g.menu().LevelSelectMenuRect->anchoredPosition.y;
    ASSERT_LT(start, 900.0f) << "the content starts where the scene put it";
    g.press("Levels");
    ASSERT_TRUE(g.menu().LevelSelectStage);
    EXPECT_TRUE(g.menu().hardLevels->activeInHierarchy());
    EXPECT_FALSE(g.menu().easyLevels->activeInHierarchy());
    EXPECT_EQ(g.menu().LevelSelectMenuPos, 900.0f);
    // Each frame covers a sixth (10 x 1/60) of what is left, for both contents alike.
    float expected = start + (900.0f - start) / 6.0f;
    EXPECT_NEAR(contentY(g).second, expected, 1e-3);
    EXPECT_NEAR(contentY(g).first, expected, 1e-3) << "the hidden easy content glides along";
    for (int i = 0; i < 5; ++i) {
        g.frames(1);
        expected += (900.0f - expected) / 6.0f;
        EXPECT_NEAR(contentY(g).second, expected, 1e-2);
    }
    g.frames(120);
    EXPECT_NEAR(contentY(g).second, 900.0f, 0.05);
    EXPECT_NEAR(contentY(g).first, 900.0f, 0.05);
}

TEST(LevelSelectOpening, ContentCoversTenTimesTheFrameTimeOfTheRemainingDistance) {
    struct Case {
        float frameTime;
        float share; // of the remaining distance covered in that frame
    };
    const Case cases[] = {{0.01f, 0.1f}, {1.0f / 60, 1.0f / 6}, {0.05f, 0.5f}, {0.1f, 1.0f}, {0.25f, 1.0f}};
    LaunchedGame g(Stored::hard(50, 60));
    for (const Case& c : cases) {
        SCOPED_TRACE("frame time " + std::to_string(c.frameTime));
        g.menu().LevelSelectMenuRect->anchoredPosition.y = 100;
        g.menu().EasyLevelSelectMenuRect->anchoredPosition.y = 700;
        g.menu().ShowSettingMenu(); // target 900
        g.frames(1, c.frameTime);
        EXPECT_NEAR(contentY(g).second, 100 + 800 * c.share, 1e-2);
        EXPECT_NEAR(contentY(g).first, 700 + 200 * c.share, 1e-2);
        g.menu().HideSettingMenu();
    }
}

TEST(LevelSelectOpening, CurrentLevelsButtonLiesInTheViewportOnceTheGridHasSettled) {
    struct Case {
        int mode;
        int index;
    };
    const Case cases[] = {{0, 0}, {0, 12}, {0, 58}, {0, 99}, {1, 0}, {1, 137}, {1, 249}};
    for (int mode : {0, 1}) {
        LaunchedGame g(mode == 1 ? Stored::hard(0, 249) : Stored::easy(0, 99));
        const eng::Rect view = eng::uiRect(*g.menu().SettingMenu->findPath("Viewport"));
        for (const Case& c : cases) {
            if (c.mode != mode) continue;
            SCOPED_TRACE("mode " + std::to_string(c.mode) + ", level index " + std::to_string(c.index));
            keys::currentLevel(mode).set(c.index);
            g.menu().ShowSettingMenu();
            g.frames(120);
            const eng::Rect b = eng::uiRect(gridButton(g, mode == 0, c.index + 1));
            EXPECT_GE(b.y, view.y);
            EXPECT_LE(b.y + b.h, view.y + view.h);
            g.menu().HideSettingMenu();
        }
    }
}

// --- dragging ------------------------------------------------------------------------------

TEST(LevelSelectDrag, StepIsTheMovementTimesThreeScaledByFrameTimeOverTheTouchsOwnTime) {
    struct Case {
        const char* what;
        std::vector<float> stillFrames; // frames between the touch's landing frame and the move
        float moveFrame;                // frame time of the frame with the move
        float dy;
        float step;
    };
    const Case cases[] = {
        {"10 px, touch changed the frame before", {}, 1.0f / 60, 10, 30},
        {"10 px down", {}, 1.0f / 60, -10, -30},
        {"a longer frame, touch changed the frame before", {}, 1.0f / 30, 10, 30},
        {"after one still frame", {1.0f / 60}, 1.0f / 60, 10, 15},
        {"after two still frames", {1.0f / 60, 1.0f / 60}, 1.0f / 60, 12, 12},
        {"a longer frame after a still one", {1.0f / 60}, 1.0f / 30, 10, 20},
    };
    LaunchedGame g(Stored::hard(50, 60));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.menu().ShowSettingMenu();
        g.frames(1);
        ASSERT_EQ(g.menu().LevelSelectMenuPos, 900.0f);
        g.queue(Kind::Down, kDragAt);
        g.frames(1);
        for (float dt : c.stillFrames) g.frames(1, dt);
        EXPECT_EQ(g.menu().LevelSelectMenuPos, 900.0f) << "a touch that does not move leaves the target";
        g.queue(Kind::Move, {kDragAt.x, kDragAt.y + c.dy});
        g.frames(1, c.moveFrame);
        EXPECT_NEAR(g.menu().LevelSelectMenuDirection, c.step, 1e-3);
        EXPECT_NEAR(g.menu().LevelSelectMenuPos, 900.0f + c.step, 1e-3);
        g.queue(Kind::Up, {kDragAt.x, kDragAt.y + c.dy});
        g.frames(2);
        EXPECT_NEAR(g.menu().LevelSelectMenuPos, 900.0f + c.step, 1e-3) << "lifting the finger moves nothing";
        g.menu().HideSettingMenu();
    }
}

TEST(LevelSelectDrag, LandingTouchThatDidNotMoveIsIgnored) {
    LaunchedGame g(Stored::hard(50, 60));
    g.menu().ShowSettingMenu();
    g.frames(1);
    g.queue(Kind::Down, kDragAt);
    g.frames(1);
    EXPECT_TRUE(std::isnan(g.menu().LevelSelectMenuDirection)) << "0 px over 0 s";
    EXPECT_EQ(g.menu().LevelSelectMenuPos, 900.0f);
    g.frames(1);
    EXPECT_EQ(g.menu().LevelSelectMenuDirection, 0.0f);
    EXPECT_EQ(g.menu().LevelSelectMenuPos, 900.0f);
}

TEST(LevelSelectDrag, LandingTouchThatMovedJumpsToTheBound) {
    struct Case {
        int mode;
        float dy;
        float bound;
    };
    const Case cases[] = {{1, 10, kHardTop}, {1, -10, 100}, {0, 1, kEasyTop}, {0, -1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.dy) + " px");
        LaunchedGame g(c.mode == 1 ? Stored::hard(50, 60) : Stored::easy(50, 60));
        g.menu().ShowSettingMenu();
        g.frames(1);
        g.queue(Kind::Down, kDragAt);
        g.queue(Kind::Move, {kDragAt.x, kDragAt.y + c.dy});
        g.frames(1);
        EXPECT_TRUE(std::isinf(g.menu().LevelSelectMenuDirection));
        EXPECT_EQ(g.menu().LevelSelectMenuPos, c.bound);
        g.frames(1);
        EXPECT_EQ(g.menu().LevelSelectMenuPos, c.bound) << "the target stays a finite bound";
    }
}

TEST(LevelSelectDrag, DraggingPastEitherEndStopsAtTheBoundOfTheMode) {
    struct Case {
        int mode;
        std::vector<float> moves; // px per frame, each in a frame of its own
        float expected;
    };
    const Case cases[] = {
        {1, {2000}, kHardTop},             // 900 + 6000
        {1, {-2000}, 100},                 // 900 - 6000
        {1, {1000, 1000, -10}, kHardTop - 30}, // held at the top, then back down one step
        {1, {-400, 10}, 130},              // held at the bottom, then up one step
        {0, {1000}, kEasyTop},
        {0, {-1000}, 100},
        {0, {300, 200, 10}, kEasyTop},     // 900 + 900 + 600 + 30: past the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", first move " + std::to_string(c.moves.front()));
        LaunchedGame g(c.mode == 1 ? Stored::hard(50, 60) : Stored::easy(50, 60));
        g.menu().ShowSettingMenu();
        g.frames(1);
        ASSERT_EQ(g.menu().LevelSelectMenuPos, 900.0f);
        eng::Vec2 at = kDragAt;
        g.queue(Kind::Down, at);
        g.frames(1);
        for (float dy : c.moves) {
            at.y += dy;
            g.queue(Kind::Move, at);
            g.frames(1);
        }
        EXPECT_NEAR(g.menu().LevelSelectMenuPos, c.expected, 1e-3);
        g.queue(Kind::Up, at);
        g.frames(240);
        EXPECT_NEAR(contentY(g).first, c.expected, 0.05) << "the content settles on the target";
        EXPECT_NEAR(contentY(g).second, c.expected, 0.05);
    }
}

TEST(LevelSelectDrag, SwitchingToEasyWithTheScreenOpenClampsATargetAboveTheEasyBound) {
    LaunchedGame g(Stored::hard(200, 200).set(keys::EasyLastLevel, 3));
    g.menu().ShowSettingMenu();
    g.frames(1);
    ASSERT_EQ(g.menu().LevelSelectMenuPos, 4500.0f); // row 40
    g.menu().GameModeBtn(0);
    EXPECT_EQ(GameManager::GameMode, 0);
    EXPECT_EQ(g.menu().LevelSelectMenuPos, 4500.0f) << "the switch itself sets no target";
    EXPECT_TRUE(g.menu().LevelSelectStage) << "the screen stays open";
    g.frames(1);
    EXPECT_EQ(g.menu().LevelSelectMenuPos, kEasyTop);
    EXPECT_TRUE(g.menu().easyLevels->activeInHierarchy());
    EXPECT_FALSE(g.menu().hardLevels->activeInHierarchy());
}

// --- grid buttons --------------------------------------------------------------------------

TEST(LevelSelectButtons, ButtonsAboveTheHighestUnlockedLevelOfTheirModeAreLocked) {
    struct Case {
        const char* what;
        Stored stored;
        bool easy;  // the grid shown
        int usable; // buttons 1..usable are usable, the rest locked
    };
    const Case cases[] = {
        {"hard, nothing finished", Stored::hard(0, 0).set(keys::EasyLevelNumber, 7), false, 1},
        {"hard, 12 finished", Stored::hard(4, 12).set(keys::EasyLevelNumber, 2), false, 13},
        {"easy, 2 finished", Stored::easy(0, 2).set(keys::LevelNumber, 7), true, 3},
        {"easy, all finished", Stored::easy(99, 99), true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchedGame g(c.stored);
        g.press("Levels");
        g.frames(1); // the buttons' first frame
        const int count = c.easy ? 100 : 250;
        int usable = 0, lockedVisible = 0;
        bool inOrder = true;
        for (int n = 1; n <= count; ++n) {
            eng::GameObject& b = gridButton(g, c.easy, n);
            const bool on = b.getComponent<eng::Button>()->interactable;
            usable += on;
            lockedVisible += !on && b.activeInHierarchy();
            if (on != (n <= c.usable)) inOrder = false;
        }
        EXPECT_EQ(usable, c.usable);
        EXPECT_TRUE(inOrder) << "the usable buttons are the first ones";
        EXPECT_EQ(lockedVisible, count - c.usable) << "locked buttons stay visible";
    }
}

TEST(LevelSelectButtons, PressOfALockedButtonDoesNothing) {
    LaunchedGame g(Stored::hard(0, 0));
    g.press("Levels");
    g.frames(1);
    eng::GameObject* layout = g.map().LastLevel;
    eng::log::ScopedCapture log;
    g.press("H2");
    EXPECT_TRUE(log.contains("button \"H2\" cannot be pressed now", eng::log::Severity::Error));
    gridButton(g, false, 2).getComponent<zentrik::LevelSelectBtn>()->Select(); // its own action, called directly
    g.frames(1);
    EXPECT_EQ(keys::LastLevel.get(), 0);
    EXPECT_EQ(g.map().LastLevel, layout) << "no layout was rebuilt";
    EXPECT_FALSE(layout->isRemoved());
    EXPECT_TRUE(g.menu().LevelSelectStage) << "the screen stays open";
    EXPECT_TRUE(g.menu().SettingMenu->activeInHierarchy());
}

TEST(LevelSelectButtons, FinishedLevelUnlocksTheNextButtonOnTheNextLoad) {
    LaunchedGame g(Stored::hard(0, 0));
    g.press("Levels");
    g.frames(1);
    ASSERT_FALSE(gridButton(g, false, 2).getComponent<eng::Button>()->interactable);
    keys::LevelNumber.set(1); // as finishing level 1 stores it
    g.menu().HideSettingMenu();
    g.press("Levels");
    g.frames(1);
    EXPECT_FALSE(gridButton(g, false, 2).getComponent<eng::Button>()->interactable)
        << "the lock is decided once per load of the scene";

    g.reloadGameScene();
    g.press("Levels");
    g.frames(1);
    EXPECT_TRUE(gridButton(g, false, 1).getComponent<eng::Button>()->interactable);
    EXPECT_TRUE(gridButton(g, false, 2).getComponent<eng::Button>()->interactable);
    EXPECT_FALSE(gridButton(g, false, 3).getComponent<eng::Button>()->interactable);
}

TEST(LevelSelectButtons, OnlyTheCurrentLevelsButtonIsTinted) {
    struct Case {
        const char* what;
        Stored stored;
        bool easy;
        int current; // one-based
    };
    const Case cases[] = {
        {"easy", Stored::easy(7, 20).set(keys::LastLevel, 3), true, 8},
        {"easy, first level", Stored::easy(0, 0).set(keys::LastLevel, 40).set(keys::LevelNumber, 40), true, 1},
        {"hard", Stored::hard(123, 130).set(keys::EasyLastLevel, 7), false, 124},
        {"hard, last level", Stored::hard(249, 249), false, 250},
    };
    const eng::Color tint{1, 1, 0.4f, 1}, white{1, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchedGame g(c.stored);
        g.press("Levels");
        const int count = c.easy ? 100 : 250;
        std::vector<int> tinted, other;
        for (int n = 1; n <= count; ++n) {
            const eng::Color col = gridButton(g, c.easy, n).getComponent<eng::Image>()->color;
            if (col == tint) tinted.push_back(n);
            else if (!(col == white)) other.push_back(n);
        }
        EXPECT_EQ(tinted, std::vector<int>{c.current});
        EXPECT_EQ(other, std::vector<int>{}) << "every other button is white";
    }
}

TEST(LevelSelectButtons, TintFollowsTheChosenLevelWhenTheScreenOpensAgain) {
    LaunchedGame g(Stored::easy(7, 20));
    g.press("Levels");
    g.frames(1);
    g.press("E3");
    ASSERT_EQ(keys::EasyLastLevel.get(), 2);
    g.press("Levels");
    const eng::Color tint{1, 1, 0.4f, 1}, white{1, 1, 1, 1};
    EXPECT_EQ(gridButton(g, true, 3).getComponent<eng::Image>()->color, tint);
    EXPECT_EQ(gridButton(g, true, 8).getComponent<eng::Image>()->color, white);
}

// --- choosing a level ----------------------------------------------------------------------

TEST(LevelSelectChoice, GridPressStoresTheLevelRebuildsTheLayoutAndClosesTheScreen) {
    struct Case {
        const char* what;
        Stored stored;
        const char* button;
        keys::IntKey stores;
        keys::IntKey untouched;
        int index;
        const char* label;
        const char* count; // levelCount, unchanged
    };
    const Case cases[] = {
        {"easy", Stored::easy(0, 10).set(keys::LastLevel, 4), "E6", keys::EasyLastLevel, keys::LastLevel, 5, "6",
         "11/100"},
        {"hard", Stored::hard(0, 30).set(keys::EasyLastLevel, 2), "H31", keys::LastLevel, keys::EasyLastLevel, 30, "31",
         "31/250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchedGame g(c.stored);
        const int before = c.untouched.get();
        g.menu().ChallengeOverMenuLast->setActive(true);
        g.press("Levels");
        g.frames(1);
        eng::GameObject* oldLayout = g.map().LastLevel;
        ASSERT_NE(oldLayout, nullptr);
        const eng::Weak<eng::Component> oldPiece(oldLayout->getComponentInChildren<eng::Component>(true));
        ASSERT_TRUE(oldPiece.get());
        g.press(c.button);
        EXPECT_EQ(c.stores.get(), c.index);
        EXPECT_EQ(c.untouched.get(), before);
        EXPECT_NE(g.map().LastLevel, nullptr);
        EXPECT_NE(g.map().LastLevel, oldLayout) << "the layout is rebuilt";
        EXPECT_EQ(oldPiece.get(), nullptr) << "and the old one removed";
        EXPECT_EQ(textOf(g.menu().LevelNumber), c.label);
        EXPECT_EQ(textOf(g.menu().PlayLevelText), c.label);
        EXPECT_EQ(textOf(g.menu().levelCount), c.count);
        EXPECT_FALSE(g.menu().SettingMenu->activeSelf());
        EXPECT_FALSE(g.menu().LevelSelectStage);
        EXPECT_FALSE(g.menu().ChallengeOverMenuLast->activeSelf());
        g.back();
        EXPECT_TRUE(g.menu().isExitPanel) << "the main menu takes the back key again";
    }
}

TEST(LevelSelectChoice, BackKeyClosesTheScreenAndDoesNotOpenTheExitPanelInThatFrame) {
    LaunchedGame g;
    g.press("Levels");
    g.frames(1);
    g.back();
    EXPECT_FALSE(g.menu().SettingMenu->activeSelf());
    EXPECT_FALSE(g.menu().LevelSelectStage);
    EXPECT_FALSE(g.menu().isExitPanel);
    EXPECT_FALSE(g.menu().ExitMenu->activeSelf());
    g.back();
    EXPECT_TRUE(g.menu().isExitPanel) << "the next back key is the menu's";
    EXPECT_TRUE(g.menu().ExitMenu->activeSelf());
}

TEST(LevelSelectChoice, BackButtonClosesTheScreenAndTheGridKeepsItsPlace) {
    LaunchedGame g(Stored::hard(50, 60));
    g.press("Levels");
    g.frames(120);
    g.press("Back");
    EXPECT_FALSE(g.menu().SettingMenu->activeSelf());
    EXPECT_FALSE(g.menu().LevelSelectStage);
    const auto settled = contentY(g);
    g.frames(30);
    EXPECT_EQ(contentY(g), settled);
    EXPECT_NEAR(settled.second, 900.0f, 0.05);
}

// --- modes ---------------------------------------------------------------------------------

struct ModeView {
    bool easyGrid, hardGrid;
    std::string count, level, playLevel, modeText;
    bool easyOutline, hardOutline, fireEasy, fireHard;
    bool operator==(const ModeView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ModeView& v) {
    return os << "grids " << v.easyGrid << v.hardGrid << ", \"" << v.count << "\", \"" << v.level << "\", \""
              << v.playLevel << "\", \"" << v.modeText << "\", outlines " << v.easyOutline << v.hardOutline
              << ", markers " << v.fireEasy << v.fireHard;
}

ModeView viewOf(LaunchedGame& g) {
    zentrik::MenuManager& m = g.menu();
    return {m.easyLevels->activeSelf(), m.hardLevels->activeSelf(), textOf(m.levelCount), textOf(m.LevelNumber),
            textOf(m.PlayLevelText),    textOf(m.ModeText),          m.easyButton->enabled(), m.hardButton->enabled(),
            m.FireEasy->activeSelf(),   m.FireHard->activeSelf()};
}

// Stored: easy level index 17 of 41 reached, hard 99 of 122.
Stored progress(int mode) {
    return Stored()
        .set(keys::ZKGameMode, mode)
        .set(keys::EasyLastLevel, 17)
        .set(keys::EasyLevelNumber, 41)
        .set(keys::LastLevel, 99)
        .set(keys::LevelNumber, 122);
}
const ModeView kEasyView{true, false, "42/100", "18", "18", "EASY MODE", true, false, true, false};
const ModeView kHardView{false, true, "123/250", "100", "100", "HARD MODE", false, true, false, true};

TEST(ModeControls, EachModeControlShowsItsGridTextsAndMarkers) {
    struct Case {
        const char* control;
        bool onLevelSelect; // the control is on the level-select screen
        int from, to;
    };
    const Case cases[] = {
        {"Easy", false, 1, 0}, {"Hard", false, 0, 1}, {"EasyTab", true, 1, 0}, {"HardTab", true, 0, 1},
        {"Hard", false, 1, 1}, // the mode already shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " from mode " + std::to_string(c.from));
        LaunchedGame g(progress(c.from));
        if (c.onLevelSelect) g.press("Levels");
        g.press(c.control);
        EXPECT_EQ(GameManager::GameMode, c.to);
        EXPECT_EQ(keys::ZKGameMode.get(), c.to);
        EXPECT_EQ(viewOf(g), c.to == 0 ? kEasyView : kHardView);
        EXPECT_EQ(g.menu().LevelSelectStage, c.onLevelSelect) << "a mode switch leaves the screen as it was";
    }
}

TEST(ModeControls, ModeOtherThanEasyOrHardChangesNothing) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        LaunchedGame g(progress(mode));
        const ModeView before = viewOf(g);
        ASSERT_EQ(before, mode == 0 ? kEasyView : kHardView);
        eng::GameObject* layout = g.map().LastLevel;
        g.menu().SetGameMode(2);
        EXPECT_EQ(viewOf(g), before);
        g.menu().GameModeBtn(2);
        g.menu().GameModeBtn(-1);
        g.frames(1);
        EXPECT_EQ(viewOf(g), before);
        EXPECT_EQ(GameManager::GameMode, mode);
        EXPECT_EQ(keys::ZKGameMode.get(), mode);
        EXPECT_EQ(g.map().LastLevel, layout);
    }
}

TEST(ModeControls, HardModeEndClosesTheScreenAndSwitchesToHardMode) {
    LaunchedGame g(progress(0));
    g.press("Levels");
    g.frames(1);
    g.press("HardModeEnd");
    EXPECT_FALSE(g.menu().SettingMenu->activeSelf());
    EXPECT_FALSE(g.menu().LevelSelectStage);
    EXPECT_EQ(GameManager::GameMode, 1);
    EXPECT_EQ(keys::ZKGameMode.get(), 1);
    EXPECT_EQ(viewOf(g), kHardView);
    g.press("Levels");
    EXPECT_TRUE(g.menu().hardLevels->activeInHierarchy()) << "the screen opens on the hard grid";
    EXPECT_EQ(g.menu().LevelSelectMenuPos, 19 * 120 - 300.0f); // hard level index 99
}

} // namespace
