// The level loader of the game scene: the colour theme picked by the stored level of the mode,
// one layout copy at a time, the wall colour change of the colour levels, and the clean-up of
// scenery left far below the camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render.hpp"
#include "support/game_session.hpp"

using testing_support::GameSession;
using testing_support::Launch;
using zentrik::GameManager;
using zentrik::MapGenerator;
namespace keys = zentrik::keys;

namespace {

TEST(Themes, FollowTheStoredLevelOfTheMode) {
    struct Case {
        int mode, level;
        int raw; // the level plus the mode's offset (easy 3, hard 0), before the wrap
    };
    const std::vector<Case> cases = {
        {1, 0, 0}, {1, 7, 7}, {1, 9, 9}, {1, 249, 249}, {0, 0, 3}, {0, 4, 7}, {0, 6, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode == 1 ? "hard" : "easy") + " level index " + std::to_string(c.level));
        GameSession g((c.mode == 1 ? Launch::hard(c.level) : Launch::easy(c.level)).helpSeen());
        MapGenerator& m = g.map();
        const std::size_t n = m.ObstaclesColors.size();
        ASSERT_GT(n, 3u) << "the scene has more themes than the easy offset";
        const std::size_t i = static_cast<std::size_t>(c.raw) % n;
        EXPECT_EQ(m.themeIndex(), static_cast<int>(i));
        EXPECT_EQ(m.ObstaclesMaterial->color, m.ObstaclesColors[i]);
        EXPECT_EQ(m.ObstaclesMaterial2->color, m.ObstaclesColors2.at(i));
        EXPECT_EQ(m.ObstaclesMaterial3->color, m.ObstaclesColors3.at(i));
        EXPECT_EQ(m.WallMaterial->color, m.WallsColors.at(i));
        EXPECT_EQ(m.EndPointMaterial->color, m.WallsColors.at(i));
        EXPECT_EQ(m.UnderLevelText->color, m.UnderLevelTextColors.at(i));
        EXPECT_EQ(m.Box1->tint, m.BoxsColors.at(i));
        EXPECT_EQ(m.Box2->tint, m.BoxsColors.at(i));
    }
}

TEST(Themes, TheCameraBackgroundTakesTheThemeOfTheLoadedLevel) {
    // The camera finds its camera in its first frame, which must come before the level loader
    // sends the theme's "SetColor".
    for (int level : {3, 7}) {
        SCOPED_TRACE("hard level index " + std::to_string(level));
        GameSession g(Launch::hard(level).helpSeen());
        zentrik::CameraFollow& cam = g.camera();
        const std::size_t i = static_cast<std::size_t>(level) % g.map().ObstaclesColors.size();
        ASSERT_NE(cam.Colors.at(i), cam.Colors.at(0));
        ASSERT_NE(cam.Cam, nullptr);
        EXPECT_EQ(cam.Cam->backgroundColor, cam.Colors.at(i));
    }
}

TEST(Themes, SwitchingToHardModeBringsTheHardThemeAndLayout) {
    GameSession g(Launch::easy(2).set(keys::LastLevel, 5).helpSeen());
    MapGenerator& m = g.map();
    g.gm().SetGameMode(1);
    g.frames(1);
    const std::size_t i = 5 % m.ObstaclesColors.size();
    EXPECT_EQ(m.ObstaclesMaterial->color, m.ObstaclesColors[i]);
    EXPECT_EQ(g.camera().Cam->backgroundColor, g.camera().Colors.at(i));
    EXPECT_EQ(g.countNamed("Level"), 1);
    EXPECT_EQ(keys::ZKGameMode.get(), 1);
    EXPECT_EQ(g.layoutInScene(), g.layoutOfLevel(1, 5)) << "the hard layout of the stored hard level";
}

TEST(Layouts, TwoLoadsInOneFrameLeaveOneLayout) {
    GameSession g(Launch::hard(4).helpSeen());
    EXPECT_EQ(g.countNamed("Level"), 1) << "the first frame loads the stored level twice, keeping one";
    EXPECT_EQ(g.countNamed("EndLine"), 1);
    EXPECT_EQ(g.layoutInScene(), g.layoutOfLevel(1, 4));

    MapGenerator& m = g.map();
    m.GenerateChallenge(2);
    eng::GameObject* first = m.LastLevel;
    m.GenerateChallenge(1);
    eng::GameObject* second = m.LastLevel;
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isRemoved());
    g.frames(1);
    EXPECT_EQ(g.countNamed("Level"), 1);
    EXPECT_EQ(g.countNamed("EndLine"), 1);
    EXPECT_EQ(m.LastLevel, second);
    EXPECT_FALSE(second->isRemoved());
    EXPECT_EQ(second->position(), (eng::Vec3{0, 43, 0}));
    EXPECT_EQ(g.layoutInScene(), g.layoutOfLevel(1, 1)) << "the layout of the later call";
}

TEST(WallColours, RecolourObstaclesWallsAndEndLineButNotTheOtherObstacleMaterials) {
    GameSession g(Launch::hard(10).helpSeen());
    MapGenerator& m = g.map();
    const eng::Color second = m.ObstaclesMaterial2->color, third = m.ObstaclesMaterial3->color;
    const eng::Color colour{0.25f, 0.5f, 0.75f, 1};
    ASSERT_NE(second, colour);
    m.WallColorChange(colour);
    EXPECT_EQ(m.ObstaclesMaterial->color, colour);
    EXPECT_EQ(m.WallMaterial->color, colour);
    EXPECT_EQ(m.EndPointMaterial->color, colour);
    EXPECT_EQ(m.ObstaclesMaterial2->color, second);
    EXPECT_EQ(m.ObstaclesMaterial3->color, third);

    m.BackColorChange(colour);
    EXPECT_EQ(g.camera().Cam->backgroundColor, colour);
}

TEST(ObjectDestroyer, RemovesWhatFellMoreThanItsDistanceBehindAtTheNextCheck) {
    GameSession g(Launch::easy(3).helpSeen());
    const float cameraY = g.mainCamera().position().y;
    struct Case {
        const char* name;
        float below; // how far below the camera
        bool removedAtFirstCheck;
    };
    const std::vector<Case> cases = {
        {"Exactly35Below", 35, false},
        {"Beyond35", 35.1f, true},
        {"Near", 10, false},
        {"Above", -5, false},
    };
    for (const Case& c : cases) {
        eng::GameObject* o = g.world().createObject(c.name);
        o->setPosition({0, cameraY - c.below, 0});
        auto* d = o->addComponent<zentrik::ObjectDestroyer>();
        ASSERT_EQ(d->Dist, 35);
    }
    g.frames(1); // their first frame: checks every 2 s from now
    g.seconds(1.95);
    for (const Case& c : cases) EXPECT_EQ(g.countNamed(c.name), 1) << c.name << " before the first check";
    g.seconds(0.1);
    for (const Case& c : cases) EXPECT_EQ(g.countNamed(c.name), c.removedAtFirstCheck ? 0 : 1) << c.name;

    // The camera climbs a little: the object exactly 35 below is now beyond, and goes at the
    // next check, not before.
    eng::GameObject& rig = g.camera().gameObject();
    rig.setPosition(rig.position() + eng::Vec3{0, 0.2f, 0});
    g.seconds(1.8);
    EXPECT_EQ(g.countNamed("Exactly35Below"), 1);
    g.seconds(0.2);
    EXPECT_EQ(g.countNamed("Exactly35Below"), 0);
    EXPECT_EQ(g.countNamed("Near"), 1);
    EXPECT_EQ(g.countNamed("Above"), 1);
}

} // namespace
