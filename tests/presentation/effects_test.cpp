// The game's effects and sounds in the real game scene: which template copies each effect
// makes and where, which sound it plays on the effect source at which volume, the win effect's
// delayed copy, the copies' own removal, and the floor labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "menus_select/game_launch.hpp"

using launch_support::LaunchedGame;
using launch_support::Stored;
using zentrik::AudioFxManager;

namespace {

constexpr float kEffects = 0.6f; // the effect source's volume on a first launch

eng::AudioSource& music(LaunchedGame& g) { return *g.object("MusicPlayer").getComponent<eng::AudioSource>(); }

struct Copy {
    std::string name;
    eng::Vec3 at;
};

// Root objects made since `before` was taken, in creation order.
std::vector<eng::GameObject*> madeSince(LaunchedGame& g, const std::set<eng::GameObject*>& before) {
    std::vector<eng::GameObject*> out;
    // Children of a copy are skipped, so an effect with several parts still counts as one entry.
    // Objects already marked removed are skipped too, which lets the same call show later that the
    // copies are gone.
    for (eng::GameObject* o : g.world().allObjects())
        if (!o->parent() && !o->isRemoved() && !before.count(o)) out.push_back(o);
    return out;
}
// The pointers serve as identities only: madeSince looks them up but does not follow them, so
// objects in the set may be destroyed after it is taken.
std::set<eng::GameObject*> snapshot(LaunchedGame& g) {
    const auto all = g.world().allObjects();
    return {all.begin(), all.end()};
}

void expectCopies(const std::vector<eng::GameObject*>& made, const std::vector<Copy>& want) {
    // A wrong count leaves this helper before made[i] could run past the end. ASSERT returns from
    // the helper alone; the calling test goes on, already marked failed.
    ASSERT_EQ(made.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        EXPECT_EQ(made[i]->name(), want[i].name);
        const eng::Vec3 p = made[i]->position();
        EXPECT_FLOAT_EQ(p.x, want[i].at.x);
        EXPECT_FLOAT_EQ(p.y, want[i].at.y);
        EXPECT_FLOAT_EQ(p.z, want[i].at.z);
        EXPECT_FLOAT_EQ(made[i]->eulerAngles().z, 0) << "copies are unrotated";
    }
}

// A voice is heard at its own factor times the source volume, so the explosion's 0.35 is expected
// as 0.35 * 0.6 = 0.21. This holds only while the source stands at kEffects.
void expectVolumes(const std::vector<float>& heard, const std::vector<float>& scales) {
    ASSERT_EQ(heard.size(), scales.size());
    for (std::size_t i = 0; i < scales.size(); ++i) EXPECT_NEAR(heard[i], scales[i] * kEffects, 1e-5);
}

// All cases share one scene, so each must end with no copy and no voice left, or the next would
// start from a false count.
TEST(Effects, EachEffectMakesItsCopiesAndPlaysItsSound) {
    struct Case {
        const char* what;
        std::function<void(AudioFxManager&)> run;
        std::vector<Copy> copies;
        std::vector<float> sounds; // own volume factors of the one-shots on the effect source
    };
    const Case cases[] = {
        {"explosion", [](AudioFxManager& fx) { fx.Explode({1.5f, 20, 0.25f}); }, {{"Explode", {1.5f, 20, 0.25f}}}, {0.35f}},
        {"tap", [](AudioFxManager& fx) { fx.Tap(); }, {}, {0.8f}},
        {"left wall", [](AudioFxManager& fx) { fx.LightWallEffectLeft(12); },
         {{"WallLight", {0, 12, -1}}, {"WallFlash", {0, 12, -1}}}, {}},
        {"right wall", [](AudioFxManager& fx) { fx.LightWallEffectRight(12); },
         {{"WallLight", {0, 12, -1}}, {"WallFlash", {0, 12, -1}}}, {1.0f}},
        {"balls touching", [](AudioFxManager& fx) { fx.BallContact(); }, {}, {1.0f}},
        {"end line", [](AudioFxManager& fx) { fx.EndEffect(30); }, {{"EndFx", {0, 31, 2}}}, {}},
        {"win", [](AudioFxManager& fx) { fx.WinEffect(30); }, {}, {0.65f}},
        {"revive", [](AudioFxManager& fx) { fx.Revive(); }, {}, {0.5f}},
    };
    LaunchedGame g;
    AudioFxManager& fx = g.fx();
    ASSERT_FLOAT_EQ(fx.audioS->volume(), kEffects);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(fx.audioS->voiceCount(), 0);
        const auto before = snapshot(g);
        c.run(fx);
        // No frame runs between the effect and this check, so copies have to exist as soon as the
        // call returns. The win case expects none here because its copy comes later.
        expectCopies(madeSince(g, before), c.copies);
        expectVolumes(fx.audioS->voiceVolumes(), c.sounds);
        EXPECT_EQ(fx.audioS->voiceCount(), static_cast<int>(c.sounds.size()));
        EXPECT_EQ(music(g).voiceCount(), 1) << "effects never touch the music";
        // Copies remove themselves; sounds end.
        g.seconds(3);
        // The 3 s also cover the win effect, whose copy appears after about half a second and
        // would be listed here if it stayed.
        EXPECT_EQ(madeSince(g, before), std::vector<eng::GameObject*>{}) << "every copy is gone";
        EXPECT_EQ(fx.audioS->voiceCount(), 0);
    }
}

TEST(Effects, WallFlashesStandAtTheirOwnWall) {
    LaunchedGame g;
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        const auto before = snapshot(g);
        if (left) g.fx().LightWallEffectLeft(5);
        else g.fx().LightWallEffectRight(5);
        const auto made = madeSince(g, before);
        ASSERT_EQ(made.size(), 2u);
        for (eng::GameObject* copy : made) {
            ASSERT_FALSE(copy->children().empty());
            // Both effects put their root at x 0, so the side can only be read from the first
            // child.
            const float x = copy->children().front()->position().x;
            EXPECT_EQ(x < 0, left) << copy->name() << " at x " << x;
        }
        g.seconds(1);
    }
}

TEST(Effects, WinEffectCopyComesHalfASecondLaterAboveTheLine) {
    LaunchedGame g;
    g.fx().WinEffect(40);
    // The two waits bracket the delay: nothing at 0.4 s, one copy at 0.6 s.
    g.seconds(0.4);
    EXPECT_EQ(g.countNamed("WinFx"), 0);
    g.seconds(0.2);
    const auto wins = g.named("WinFx");
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_FLOAT_EQ(wins[0]->position().x, 0);
    EXPECT_FLOAT_EQ(wins[0]->position().y, 42.55f);
    EXPECT_FLOAT_EQ(wins[0]->position().z, -8);
    g.seconds(3);
    EXPECT_EQ(g.countNamed("WinFx"), 0) << "and removes itself";
}

TEST(Effects, WinEffectWaitsInGameTime) {
    LaunchedGame g;
    g.fx().WinEffect(0);
    // Game time adds up to 0.3 s before the pause, none during it and 0.3 s after, 0.6 s in all.
    // If the pause restarted the wait, only 0.3 s would count at the end and the last check would
    // fail.
    g.seconds(0.3);
    g.engine().time().timeScale = 0;
    g.seconds(2);
    EXPECT_EQ(g.countNamed("WinFx"), 0) << "no game time passes while paused";
    g.engine().time().timeScale = 1;
    g.seconds(0.3);
    EXPECT_EQ(g.countNamed("WinFx"), 1);
}

TEST(Effects, SoundsFollowTheSwitch) {
    LaunchedGame g;
    g.press("Sound"); // off
    g.fx().Tap();
    g.fx().LightWallEffectRight(0);
    // Any factor times a source volume of 0 is exactly 0, so plain equality works here; the two
    // entries show that both sounds did start.
    EXPECT_EQ(g.fx().audioS->voiceVolumes(), (std::vector<float>{0, 0})) << "played, but silent";
    g.press("Sound"); // on again: voices already sounding are heard at once
    expectVolumes(g.fx().audioS->voiceVolumes(), {0.8f, 1.0f});
}

// --- floor labels ----------------------------------------------------------------------------

eng::GameObject* newest(LaunchedGame& g, const std::string& name) {
    // Relies on named() listing objects in creation order, so that the last entry is the latest.
    // The result is null when there is none.
    const auto all = g.named(name);
    return all.empty() ? nullptr : all.back();
}

TEST(FloorLabels, SpawnerPlacesALabelAndEveryHundredthFloorIsFaintYellow) {
    struct Case {
        int floor;
        bool yellow;
    };
    // Floor 0 is divisible by 100 and still keeps the template colour; 99 and 101 guard the two
    // sides of a multiple.
    const Case cases[] = {{100, true}, {200, true}, {1200, true}, {0, false}, {150, false}, {99, false}, {101, false}, {7, false}};
    LaunchedGame g;
    eng::GameObject* plain = g.world().instantiate("fx/floor_label", {0, -50, 0});
    ASSERT_NE(plain, nullptr);
    // Read from a fresh template copy instead of being written down here. It must differ from the
    // yellow, or the rows could not tell the two colours apart.
    const eng::Color templateColour = plain->getComponent<eng::WorldText>()->color;
    ASSERT_NE(templateColour, (eng::Color{1, 1, 0, 0.35f}));
    for (const Case& c : cases) {
        SCOPED_TRACE("floor " + std::to_string(c.floor));
        const auto before = snapshot(g);
        // The z given is the floor number, not a depth: the label itself ends up at z 5.
        g.fx().FloorText({0.5f, -30, static_cast<float>(c.floor)});
        const auto made = madeSince(g, before);
        ASSERT_EQ(made.size(), 1u);
        eng::GameObject* label = made[0];
        EXPECT_FLOAT_EQ(label->position().x, 0.5f);
        EXPECT_FLOAT_EQ(label->position().y, -30);
        EXPECT_FLOAT_EQ(label->position().z, 5);
        const eng::WorldText* text = label->getComponent<eng::WorldText>();
        EXPECT_EQ(text->text, "Floor " + std::to_string(c.floor));
        EXPECT_EQ(text->color, (c.yellow ? eng::Color{1, 1, 0, 0.35f} : templateColour));
        g.world().destroy(*label);
        g.frames(1);
    }
}

TEST(FloorLabels, GetTextByNameWritesTheFloorNumber) {
    LaunchedGame g;
    eng::GameObject* label = g.world().instantiate("fx/floor_label", {0, -40, 5});
    // The order matters: 300 turns the label yellow first, so 301 can show that a later number
    // does not bring the template colour back.
    ASSERT_TRUE(label->sendMessage("GetText", 300));
    EXPECT_EQ(label->getComponent<eng::WorldText>()->text, "Floor 300");
    EXPECT_EQ(label->getComponent<eng::WorldText>()->color, (eng::Color{1, 1, 0, 0.35f}));
    ASSERT_TRUE(label->sendMessage("GetText", 301)); // the number changes; the colour stays as it was
    EXPECT_EQ(label->getComponent<eng::WorldText>()->text, "Floor 301");
    EXPECT_EQ(label->getComponent<eng::WorldText>()->color, (eng::Color{1, 1, 0, 0.35f}));
}

// A small body sent straight up through the label's line.
eng::GameObject& sendThrough(LaunchedGame& g, const std::string& tag, float fromY, float speed) {
    eng::GameObject* probe = g.world().createObject("Probe");
    probe->setTag(tag);
    probe->setPosition({0, fromY, 0});
    auto* body = probe->addComponent<eng::Body>();
    // Without gravity the speed stays constant, so half a second at 10 carries the probe 5 units:
    // from -32 to -27, or from -28 down to -33. Both paths cross a label at y -30.
    body->gravityScale = 0;
    body->setVelocity({0, speed});
    probe->addComponent<eng::CircleCollider>()->radius = 0.2f;
    g.seconds(0.5);
    return *probe;
}

TEST(FloorLabels, FirstBallLightsTheLabelOnceAndSwitchesItsTriggerOff) {
    LaunchedGame g;
    g.fx().FloorText({0, -30, 100});
    eng::GameObject* label = newest(g, "FloorLabel");
    ASSERT_NE(label, nullptr);
    eng::WorldText* text = label->getComponent<eng::WorldText>();
    eng::Collider* trigger = label->getComponent<eng::Collider>();
    ASSERT_TRUE(trigger->isTrigger);
    const eng::Color faint = text->color;

    eng::GameObject& other = sendThrough(g, "Obstacle", -32, 10);
    // Guards the next two checks: an obstacle that did not reach the label would also leave it
    // faint.
    ASSERT_GT(other.position().y, -29) << "the probe went through the line";
    EXPECT_EQ(text->color, faint) << "only a ball lights it";
    EXPECT_TRUE(trigger->enabled());

    sendThrough(g, "Ball", -32, 10);
    EXPECT_EQ(text->color, (eng::Color{1, 1, 1, 0.95f}));
    EXPECT_FALSE(trigger->enabled());

    // Painted faint by hand, since a second lighting of an already bright label could not be seen.
    text->color = faint;
    sendThrough(g, "Ball", -28, -10); // a second ball, coming down
    EXPECT_EQ(text->color, faint) << "a label reacts to the first ball only";
    EXPECT_FALSE(trigger->enabled());
}

} // namespace
