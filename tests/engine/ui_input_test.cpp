// Input as behaviours read it (taps begin once, two in a frame are two), UI presses reaching
// buttons, and the transform hierarchy.

#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;

namespace {

using Kind = eng::InputEvent::Kind;

TEST(Touches, ATouchBeginsOnceAndTwoInOneFrameAreTwo) {
    eng::Input in;
    in.queue({Kind::Down, 0, {100, 100}, {}});
    in.beginFrame(1 / 60.f);
    EXPECT_EQ(in.beganCount(), 1);
    in.beginFrame(1 / 60.f);
    EXPECT_EQ(in.beganCount(), 0) << "holding a finger down begins nothing more";
    EXPECT_EQ(in.touch(0).phase, eng::TouchPhase::Stationary);
    in.queue({Kind::Up, 0, {100, 100}, {}});
    in.beginFrame(1 / 60.f);
    EXPECT_EQ(in.touch(0).phase, eng::TouchPhase::Ended);
    in.beginFrame(1 / 60.f);
    EXPECT_EQ(in.touchCount(), 0);

    in.queue({Kind::Tap, 0, {}, {}});
    in.queue({Kind::Tap, 0, {}, {}});
    in.beginFrame(1 / 60.f);
    EXPECT_EQ(in.beganCount(), 2);
    in.beginFrame(1 / 60.f);
    EXPECT_EQ(in.beganCount(), 0);
}

TEST(Touches, MovementAndTimeSinceTheLastChange) {
    eng::Input in;
    in.queue({Kind::Down, 3, {500, 500}, {}});
    in.beginFrame(0.01f);
    EXPECT_EQ(in.touch(0).deltaTime, 0.0f) << "a new touch has no time of its own yet";
    in.beginFrame(0.01f);
    in.beginFrame(0.01f); // still: its time since the last change grows
    in.queue({Kind::Move, 3, {500, 530}, {}});
    in.beginFrame(0.01f);
    const eng::Touch& t = in.touch(0);
    EXPECT_EQ(t.phase, eng::TouchPhase::Moved);
    EXPECT_FLOAT_EQ(t.deltaPosition.y, 30);
    EXPECT_NEAR(t.deltaTime, 0.03f, 1e-6);
    in.beginFrame(0.01f);
    EXPECT_EQ(in.touch(0).deltaPosition.y, 0.0f);
    EXPECT_NEAR(in.touch(0).deltaTime, 0.01f, 1e-6);
}

// Counts presses by operation name.
class Panel : public eng::Behaviour {
public:
    static std::vector<std::string> Presses;
    void Play() { Presses.push_back("Play"); }
    void Pick(int level) { Presses.push_back("Pick" + std::to_string(level)); }
};
std::vector<std::string> Panel::Presses;
ENG_CLASS(Panel) {
    c.op("Play", &Panel::Play);
    c.op("Pick", &Panel::Pick);
}

class Buttons : public ::testing::Test {
protected:
    Buttons() : assets(makeTempDir("assets")) {
        Panel::Presses.clear();
        writeFile(assets / "scenes" / "scenes.json", R"(["ui"])");
        // "Play" fills the lower half; "Cover" lies over its left half and blocks it there;
        // "Locked" is not interactable.
        writeFile(assets / "scenes" / "ui.json", R"({"objects": [
          {"name": "Menu", "components": [{"type": "Panel"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [
               {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
               {"type": "Image"},
               {"type": "Button", "onClick": [{"target": "Menu", "op": "Play"}, {"target": "Menu", "op": "Pick", "arg": 4}]}]},
            {"name": "Cover", "components": [
               {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0.5, 0.5], "sizeDelta": [0, 0]},
               {"type": "Image", "color": [0, 0, 0, 0.5]}]},
            {"name": "Locked", "components": [
               {"type": "UIRect", "anchorMin": [0, 0.5], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
               {"type": "Image"},
               {"type": "Button", "interactable": false, "onClick": [{"target": "Menu", "op": "Play"}]}]}
          ]}]})");
    }
    ~Buttons() override { std::filesystem::remove_all(assets); }
    void click(TestEngine& t, eng::Vec2 p) {
        t.engine().input().queue({Kind::Down, 0, p, {}});
        t.engine().input().queue({Kind::Up, 0, p, {}});
        t.frames(1);
    }
    std::filesystem::path assets;
};

TEST_F(Buttons, AClickRunsTheBindingsOfTheTopmostButton) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    click(t, {800, 400});
    EXPECT_EQ(Panel::Presses, (std::vector<std::string>{"Play", "Pick4"}));
    Panel::Presses.clear();
    click(t, {200, 400}); // under the cover
    click(t, {800, 1500}); // not interactable
    EXPECT_TRUE(Panel::Presses.empty());
}

TEST_F(Buttons, ReleasingAwayFromThePressedButtonDoesNotClick) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    t.engine().input().queue({Kind::Down, 0, {800, 400}, {}});
    t.frames(1);
    EXPECT_TRUE(t.world().find("Play")->getComponent<eng::Button>()->pressed());
    t.engine().input().queue({Kind::Move, 0, {800, 1500}, {}});
    t.engine().input().queue({Kind::Up, 0, {800, 1500}, {}});
    t.frames(1);
    EXPECT_TRUE(Panel::Presses.empty());
}

TEST_F(Buttons, PressByNameReachesShownInteractableButtonsOnly) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    eng::log::ScopedCapture log;
    t.engine().input().queue({Kind::Press, 0, {}, "Play"});
    t.engine().input().queue({Kind::Press, 0, {}, "Locked"});
    t.engine().input().queue({Kind::Press, 0, {}, "Nowhere"});
    t.frames(1);
    EXPECT_EQ(Panel::Presses, (std::vector<std::string>{"Play", "Pick4"}));
    EXPECT_TRUE(log.contains("\"Locked\" cannot be pressed", eng::log::Severity::Error));
    EXPECT_TRUE(log.contains("no shown object named \"Nowhere\"", eng::log::Severity::Error));
    t.world().find("Play")->setActive(false);
    t.engine().input().queue({Kind::Press, 0, {}, "Play"});
    t.frames(1);
    EXPECT_EQ(Panel::Presses.size(), 2u);
}

TEST_F(Buttons, LocalScaleShrinksTheRectangleAboutItsPivot) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    eng::GameObject* play = t.world().find("Play");
    const eng::Rect full = eng::uiRect(*play);
    EXPECT_FLOAT_EQ(full.w, 1080);
    EXPECT_FLOAT_EQ(full.h, 960);
    play->setLocalScale({1, 0.5f, 1});
    const eng::Rect half = eng::uiRect(*play);
    EXPECT_FLOAT_EQ(half.h, 480);
    EXPECT_FLOAT_EQ(half.y + half.h / 2, full.y + full.h / 2);
}

TEST(Transforms, ChildrenFollowTheirParentAndReparentingKeepsTheWorldPose) {
    TestEngine t;
    eng::World& w = t.world();
    eng::GameObject* pivot = w.createObject("pivot");
    eng::GameObject* box = w.createObject("box", pivot);
    pivot->setLocalPosition({2, 0, 0});
    pivot->setLocalEuler({0, 0, 90});
    box->setLocalPosition({1, 0, 0});
    EXPECT_NEAR(box->position().x, 2, 1e-5);
    EXPECT_NEAR(box->position().y, 1, 1e-5);
    EXPECT_NEAR(box->rotationZ(), 90, 1e-4);

    eng::GameObject* root = w.createObject("root");
    box->setParent(root);
    EXPECT_NEAR(box->position().x, 2, 1e-5);
    EXPECT_NEAR(box->position().y, 1, 1e-5);
    EXPECT_NEAR(box->rotationZ(), 90, 1e-4);
    pivot->setLocalPosition({0, -5, 0});
    EXPECT_NEAR(box->position().y, 1, 1e-5) << "no longer follows the old parent";

    box->setEulerAngles({0, 0, -30});
    EXPECT_NEAR(box->rotationZ(), 330, 1e-4) << "angles read back in 0..360";
    box->setLocalPosition({0, 0, 0});
    box->translateLocalAxes({1, 0, 0});
    EXPECT_NEAR(box->position().x, std::cos(-30 * 3.14159265f / 180), 1e-5);
    EXPECT_NEAR(box->position().y, std::sin(-30 * 3.14159265f / 180), 1e-5);
}

} // namespace
