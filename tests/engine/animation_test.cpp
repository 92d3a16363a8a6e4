// Animators: tracks interpolate their keys with their ease, states restart, end, loop and
// show or hide objects at their keys; relative shakes leave the pose they found; time scale 0
// stops only scaled animators; canvas groups fade presses away; broken controller files say
// where they are broken; the controllers the game ships play cleanly.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::repoAssets;
using testing_support::TestEngine;
using testing_support::writeFile;

namespace {

// A controller with one state "Run" of one second holding the given tracks.
std::string runState(const std::string& tracks, bool loop = false) {
    // The tracks text is pasted as it stands between the list brackets, so a caller may pass
    // several tracks joined by commas. The fixed duration of 1 is relied on throughout: it makes
    // seconds played and normalizedTime the same number.
    return R"({"states": {"Run": {"duration": 1, "loop": )" + std::string(loop ? "true" : "false") +
           R"(, "tracks": [)" + tracks + "]}}}";
}

// Moves x at 4 units per second in a straight line, so a test can read its expected x as four
// times the time played: 0.25 s gives 1, 0.5 s gives 2, 0.75 s gives 3.
const char* kMoveX = R"({"property": "position", "keys": [[0, 0, 0], [1, 4, 0]]})";

// Pushes its object right on every frame, as game code moving a target during a shake would.
class AnimTestPusher : public eng::Behaviour {
protected:
    // Adds to the position it finds rather than setting one of its own, so any offset an animator
    // has put on the object is read and written back along with the push. The step is per frame,
    // not per second, so expected distances depend on the frame count that advance() picks.
    void onUpdate() override {
        eng::Vec3 p = gameObject().localPosition();
        p.x += 0.1f;
        gameObject().setLocalPosition(p);
    }
};
ENG_CLASS(AnimTestPusher) {}

// Gives each test its own temporary asset root. A test writes its controllers there first, then
// builds a TestEngine on the same root, makes a hero and drives it with play() and advance().
class Animations : public ::testing::Test {
protected:
    Animations() : assets(makeTempDir("assets")) {}
    // The engine is a local of the test body, so it is already gone when the directory is removed
    // here.
    ~Animations() override { std::filesystem::remove_all(assets); }

    // The name goes in without its extension, the same form Animator::controller takes. Write the
    // file before the first play in an engine: a later rewrite is not seen by that engine.
    void controller(const std::string& name, const std::string& text) {
        writeFile(assets / "animations" / (name + ".json"), text);
    }

    // "Hero": a UI object with rectangle, image and text; its children "Frame/Label" (rectangle,
    // text) and "Badge" (a canvas group over an image); an animator on Hero.
    static eng::Animator* makeHero(TestEngine& t, const std::string& ctrl, const std::string& name = "Hero") {
        eng::World& w = t.world();
        eng::GameObject* hero = w.createObject(name);
        hero->addComponent<eng::UIRect>();
        hero->addComponent<eng::Image>();
        hero->addComponent<eng::Text>();
        // The inner call runs first and makes Frame under the hero, which then becomes Label's
        // parent. Frame carries no components of its own; it is there so that a track has to
        // follow a path of two steps.
        eng::GameObject* label = w.createObject("Label", w.createObject("Frame", hero));
        label->addComponent<eng::UIRect>();
        label->addComponent<eng::Text>();
        eng::GameObject* badge = w.createObject("Badge", hero);
        badge->addComponent<eng::CanvasGroup>();
        badge->addComponent<eng::Image>();
        auto* a = hero->addComponent<eng::Animator>();
        a->controller = ctrl;
        return a;
    }

    // Frames of at most 0.05 s adding up to `seconds`.
    static void advance(TestEngine& t, float seconds) {
        // The small subtraction keeps float rounding from adding a frame when the time is a whole
        // multiple of 0.05: a quotient of 6.0000002 would otherwise round up to 7. So 0.2 s is
        // exactly 4 frames, while 0.12 s becomes 3 frames of 0.04 s. Tests that count frames rely
        // on this.
        const int n = std::max(1, static_cast<int>(std::ceil(seconds / 0.05f - 1e-4f)));
        t.frames(n, seconds / n);
    }

    static float x(const eng::Animator* a) { return a->gameObject().localPosition().x; }

    std::filesystem::path assets;
};

// ---------------------------------------------------------------------------------------
// tracks

using Reader = std::vector<float> (*)(eng::GameObject& hero);

// One track played to one moment. The time `at` is in seconds but also serves as the expected
// normalizedTime, since runState() makes states of one second; keep it below 1. The reader must
// return as many values as `expected` holds, in the same order.
struct TrackCase {
    const char* what;
    const char* track;
    float at;
    std::vector<float> expected;
    Reader read;
};

std::vector<float> readPosition(eng::GameObject& h) { return {h.localPosition().x, h.localPosition().y}; }
std::vector<float> readScale(eng::GameObject& h) { return {h.localScale().x, h.localScale().y}; }
std::vector<float> readRotation(eng::GameObject& h) { return {h.localEuler().z}; }
// Reads the nested label, not the hero, so the value only changes if the track's target path was
// resolved from the animator's object.
std::vector<float> readLabelAnchor(eng::GameObject& h) {
    const eng::Vec2 p = h.findPath("Frame/Label")->getComponent<eng::UIRect>()->anchoredPosition;
    return {p.x, p.y};
}
// Returns both components, because one alpha track on an object has to fade its image and its text
// together.
std::vector<float> readOwnAlphas(eng::GameObject& h) {
    return {h.getComponent<eng::Image>()->color.a, h.getComponent<eng::Text>()->color.a};
}
// The group's alpha, then the image under it, which the group must leave alone.
std::vector<float> readBadge(eng::GameObject& h) {
    eng::GameObject* b = h.child("Badge");
    return {b->getComponent<eng::CanvasGroup>()->alpha, b->getComponent<eng::Image>()->color.a};
}
// Eight values, the image's four channels and then the text's, so a color track that reached just
// one of the two would fail.
std::vector<float> readColors(eng::GameObject& h) {
    const eng::Color i = h.getComponent<eng::Image>()->color, t = h.getComponent<eng::Text>()->color;
    return {i.r, i.g, i.b, i.a, t.r, t.g, t.b, t.a};
}

// Failures name the case rather than dumping its bytes.
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.what; }

// WithParamInterface does not itself derive from Test, so the fixture keeps a single Test base and
// the parameterised tests can use the helpers of Animations.
class AnimatorTracks : public Animations, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(AnimatorTracks, TakeTheirKeyedValueAtATime) {
    const TrackCase& c = GetParam();
    controller("case", runState(c.track));
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "case");
    a->play("Run");
    advance(t, c.at);
    EXPECT_NEAR(a->normalizedTime(), c.at, 1e-4);
    const std::vector<float> got = c.read(a->gameObject());
    // Stops the test on a size mismatch, since the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-4) << "value " << i;
}

// Eased values come from the curve at the given time. The easeOut case uses 1 - (1 - t)^3, so t =
// 0.5 gives 0.875 and x = 4 * 0.875 = 3.5. The smooth case uses 3t^2 - 2t^3, so t = 0.25 gives
// 0.15625 and y = 1 + 2 * 0.15625 = 1.3125. Progress is measured within a pair of keys: 0.75 lies
// halfway between 0.5 and 1, so y goes from 0 to 2 of 4.
INSTANTIATE_TEST_SUITE_P(
    AnimCases, AnimatorTracks,
    ::testing::Values(
        TrackCase{"position linear", R"({"property": "position", "keys": [[0, 0, 0], [1, 4, -2]]})", 0.25f, {1, -0.5f},
                  readPosition},
        TrackCase{"position easeOut", R"({"property": "position", "ease": "easeOut", "keys": [[0, 0, 0], [1, 4, -2]]})",
                  0.5f, {3.5f, -1.75f}, readPosition},
        TrackCase{"second pair of keys", R"({"property": "position", "keys": [[0, 0, 0], [0.5, 2, 0], [1, 2, 4]]})",
                  0.75f, {2, 2}, readPosition},
        TrackCase{"first value holds before the first key", R"({"property": "position", "keys": [[0.5, 2, 2], [1, 4, 4]]})",
                  0.25f, {2, 2}, readPosition},
        TrackCase{"last value holds after the last key", R"({"property": "position", "keys": [[0, 0, 0], [0.5, 2, 2]]})",
                  0.75f, {2, 2}, readPosition},
        TrackCase{"outBack overshoots", R"({"property": "position", "ease": "outBack", "keys": [[0, 0, 0], [1, 1, 0]]})",
                  0.8f, {1.0464506f, 0}, readPosition},
        TrackCase{"scale smooth", R"({"property": "scale", "ease": "smooth", "keys": [[0, 1, 1], [1, 2, 3]]})", 0.25f,
                  {1.15625f, 1.3125f}, readScale},
        TrackCase{"rotation", R"({"property": "rotation", "keys": [[0, 0], [1, 90]]})", 0.5f, {45}, readRotation},
        TrackCase{"anchoredPosition of a child path",
                  R"({"target": "Frame/Label", "property": "anchoredPosition", "keys": [[0, 0, 0], [1, 100, -400]]})", 0.5f,
                  {50, -200}, readLabelAnchor},
        TrackCase{"alpha of image and text", R"({"property": "alpha", "keys": [[0, 1], [1, 0]]})", 0.75f, {0.25f, 0.25f},
                  readOwnAlphas},
        TrackCase{"alpha of a canvas group", R"({"target": "Badge", "property": "alpha", "keys": [[0, 1], [1, 0]]})", 0.5f,
                  {0.5f, 1}, readBadge},
        TrackCase{"color", R"({"property": "color", "keys": [[0, 1, 0, 0, 1], [1, 0, 0, 1, 0.5]]})", 0.5f,
                  {0.5f, 0, 0.5f, 0.75f, 0.5f, 0, 0.5f, 0.75f}, readColors}),
    [](const ::testing::TestParamInfo<TrackCase>& i) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must differ within the suite. "alpha of image and text" becomes
        // "alpha_of_image_and_text". The cast matters because isalnum is undefined for negative
        // char values.
        std::string n = i.param.what;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---------------------------------------------------------------------------------------
// playing states

TEST_F(Animations, PlayRestartsAPlayingStateFromItsStart) {
    controller("mover", runState(kMoveX));
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "mover");
    a->play("Run");
    advance(t, 0.5f);
    EXPECT_NEAR(x(a), 2, 1e-4);
    // By name, as a bound control would.
    ASSERT_TRUE(a->gameObject().sendMessage("Play", eng::Arg{std::string("Run")}));
    // No frame has run since the message, so both exact zeros must have been written by play
    // itself.
    EXPECT_EQ(a->normalizedTime(), 0.0f);
    EXPECT_EQ(x(a), 0.0f) << "the first values apply at once";
    // Counted from the restart, 0.25 s gives x = 1; had the old run carried on, 0.75 s would give
    // 3.
    advance(t, 0.25f);
    EXPECT_NEAR(x(a), 1, 1e-4);
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(Animations, UnknownStateIsLoggedAndTheCurrentOneKeepsPlaying) {
    controller("mover", runState(kMoveX));
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "mover");
    a->play("Run");
    advance(t, 0.5f);
    // Capturing starts only now, so the count of one below covers the failed play and nothing
    // logged during setup.
    eng::log::ScopedCapture log;
    a->play("Jump");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.contains("controller \"mover\" has no state \"Jump\"", eng::log::Severity::Error));
    EXPECT_EQ(a->currentState(), "Run");
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-4);
    // The refused play must not disturb the clock: 0.5 s and 0.25 s add up to 0.75, hence x = 3.
    advance(t, 0.25f);
    EXPECT_NEAR(x(a), 3, 1e-4);
}

TEST_F(Animations, NonLoopingStateEndsHoldingItsFinalValues) {
    controller("mover", runState(kMoveX));
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "mover");
    a->play("Run");
    // Runs 0.3 s past the end, so the time has to be clamped to 1 and x to the last key instead of
    // carrying on to 5.2. The state's name stays readable after it has ended.
    advance(t, 1.3f);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->currentState(), "Run");
    EXPECT_FLOAT_EQ(a->normalizedTime(), 1);
    EXPECT_FLOAT_EQ(x(a), 4);
    // Once ended it no longer writes: code may move the object freely.
    a->gameObject().setLocalPosition({10, 0, 0});
    advance(t, 0.2f);
    EXPECT_FLOAT_EQ(x(a), 10);
}

TEST_F(Animations, HidingTheAnimatorEndsItsStateForGood) {
    controller("mover", runState(kMoveX));
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "mover");
    eng::GameObject& hero = a->gameObject();
    a->play("Run");
    advance(t, 0.5f);
    hero.setActive(false);
    EXPECT_FALSE(a->isPlaying());
    hero.setActive(true);
    advance(t, 0.2f);
    // Stays at the 2 reached after 0.5 s; a resumed state would stand at 0.7 * 4 = 2.8.
    EXPECT_NEAR(x(a), 2, 1e-4) << "shown again, it does not resume";

    hero.setActive(false);
    // Playing on a hidden object still does the immediate part, writing the values of time 0, but
    // starts no run. Showing the object afterwards therefore leaves x at 0, where a run would have
    // brought it to 0.8.
    a->play("Run");
    EXPECT_EQ(x(a), 0.0f) << "the first values still apply";
    EXPECT_FALSE(a->isPlaying()) << "but nothing runs on a hidden object";
    hero.setActive(true);
    advance(t, 0.2f);
    EXPECT_EQ(x(a), 0.0f);
}

TEST_F(Animations, LoopingStateWraps) {
    controller("mover", runState(kMoveX, true));
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "mover");
    a->play("Run");
    // One full second is taken off, leaving 0.25 s and x = 1. The same time without the loop flag
    // would end at x = 4.
    advance(t, 1.25f);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_NEAR(a->normalizedTime(), 0.25f, 1e-4);
    EXPECT_NEAR(x(a), 1, 1e-4);
}

TEST_F(Animations, ActiveTracksShowAndHideAtTheirKeys) {
    // Blink hides a child, so the animator itself keeps running past the key. Hide and Show switch
    // the animator's own object: Hide fades to 0 and switches off at the same moment, 0.3 s, while
    // Show switches on at time 0.
    controller("panel", R"({"states": {
        "Blink": {"duration": 1, "tracks": [{"target": "Badge", "property": "active", "keys": [[0.5, false]]}]},
        "Hide": {"duration": 0.3, "tracks": [
            {"property": "alpha", "keys": [[0, 1], [0.3, 0]]},
            {"property": "active", "keys": [[0.3, false]]}]},
        "Show": {"duration": 0.3, "tracks": [
            {"property": "active", "keys": [[0, true]]},
            {"property": "alpha", "keys": [[0, 0], [0.3, 1]]}]}}})");
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "panel");
    eng::GameObject& hero = a->gameObject();
    eng::GameObject* badge = hero.child("Badge");
    a->play("Blink");
    advance(t, 0.45f);
    EXPECT_TRUE(badge->activeSelf()) << "nothing changes before the key";
    // Goes from 0.45 to 0.55 s and so crosses the key at 0.5.
    advance(t, 0.1f);
    EXPECT_FALSE(badge->activeSelf());
    badge->setActive(true);
    advance(t, 0.1f);
    EXPECT_TRUE(badge->activeSelf()) << "the key hides once; it does not fight code showing it again";

    a->play("Hide");
    advance(t, 0.4f);
    EXPECT_FALSE(hero.activeSelf());
    EXPECT_FALSE(a->isPlaying());
    // The fade's last key and the hiding key share one time, so the final alpha has to be written
    // even though that moment switches off the animator's own object. Exactly 0 is expected, not a
    // value left from the frame before.
    EXPECT_EQ(hero.getComponent<eng::Image>()->color.a, 0.0f);
    // The object is hidden here, and a play on a hidden object does not run. Show gets round that
    // because its active key at time 0 is applied within play, after which the state does run, as
    // the full alpha 0.3 s later proves.
    a->play("Show");
    EXPECT_TRUE(hero.activeSelf()) << "a hidden panel is shown by its Show at once";
    advance(t, 0.3f);
    EXPECT_NEAR(hero.getComponent<eng::Image>()->color.a, 1, 1e-4);
}

// Relative keys are offsets added to the current pose, for scale too, which is why its first key
// is 0 and not 1. The position track ends on a non-zero offset so that only an explicit removal
// can bring the pose back. Other touches just the rotation, so it cannot hide a position or scale
// offset left behind by Shake.
const char* kShake = R"({"states": {
    "Shake": {"duration": 0.4, "tracks": [
        {"property": "position", "relative": true, "keys": [[0, 0, 0], [0.2, 0.5, -0.25], [0.4, 0.5, -0.25]]},
        {"property": "scale", "relative": true, "keys": [[0, 0, 0], [0.4, 0.2, -0.2]]}]},
    "Other": {"duration": 0.4, "tracks": [{"property": "rotation", "keys": [[0, 10]]}]}}})";

TEST_F(Animations, RelativeOffsetsRideOnThePoseAndComeOffWhenTheStateEnds) {
    controller("shake", kShake);
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "shake");
    eng::GameObject& hero = a->gameObject();
    hero.setLocalPosition({3, 5, 1});
    hero.setLocalScale({1.2f, 1.2f, 1});
    a->play("Shake");
    // At 0.2 s the position offset has reached its second key, 3 + 0.5 and 5 - 0.25. The scale is
    // halfway to its last key, so 0.1 is added to x and taken from y.
    advance(t, 0.2f);
    EXPECT_NEAR(hero.localPosition().x, 3.5f, 1e-4);
    EXPECT_NEAR(hero.localPosition().y, 4.75f, 1e-4);
    EXPECT_NEAR(hero.localScale().x, 1.3f, 1e-4);
    EXPECT_NEAR(hero.localScale().y, 1.1f, 1e-4);
    advance(t, 0.3f);
    EXPECT_FALSE(a->isPlaying());
    // Its last key is not zero, yet the pose is exactly what it was.
    EXPECT_EQ(hero.localPosition(), (eng::Vec3{3, 5, 1}));
    // Compared without a tolerance, like the position: adding and removing offsets frame by frame
    // must not leave rounding residue that would build up over many shakes.
    EXPECT_EQ(hero.localScale(), (eng::Vec3{1.2f, 1.2f, 1}));

    // Replaced, or the animator switched off: the offsets come off at once.
    a->play("Shake");
    advance(t, 0.1f);
    // Makes sure an offset of about a quarter unit is really on the object; without it the checks
    // that follow would pass even if nothing had been applied.
    ASSERT_NE(hero.localPosition(), (eng::Vec3{3, 5, 1}));
    a->play("Other");
    EXPECT_EQ(hero.localPosition(), (eng::Vec3{3, 5, 1}));
    a->play("Shake");
    advance(t, 0.1f);
    // Disabling the component ends the state just as hiding the object does, and must take off the
    // offsets of both tracks.
    a->setEnabled(false);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(hero.localPosition(), (eng::Vec3{3, 5, 1}));
    EXPECT_EQ(hero.localScale(), (eng::Vec3{1.2f, 1.2f, 1}));
}

TEST_F(Animations, RelativeShakeKeepsMovementMadeByCode) {
    controller("shake", kShake);
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "shake");
    eng::GameObject& hero = a->gameObject();
    hero.setLocalPosition({3, 5, 0});
    // The pusher moves the object while the offset is on it, so the animator cannot simply restore
    // the pose saved at play: that would throw the pushes away. Only its own last offset may come
    // off.
    hero.addComponent<AnimTestPusher>();
    a->play("Shake");
    advance(t, 0.2f); // four frames, each pushing 0.1 right
    EXPECT_NEAR(hero.localPosition().x, 3 + 0.4f + 0.5f, 1e-4);
    EXPECT_NEAR(hero.localPosition().y, 4.75f, 1e-4);
    // Six more frames make ten in all, so the pushes add up to 1.0. Some of them fall after the
    // shake has ended at 0.4 s, since the pusher runs on regardless.
    advance(t, 0.3f);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(hero.localPosition().x, 3 + 1.0f, 1e-4) << "the pushes stay, the offset goes";
    EXPECT_NEAR(hero.localPosition().y, 5, 1e-4);
}

TEST_F(Animations, AtTimeScaleZeroOnlyUnscaledAnimatorsAdvance) {
    controller("mover", runState(kMoveX));
    TestEngine t(assets);
    eng::Animator* scaled = makeHero(t, "mover", "Scaled");
    eng::Animator* pause = makeHero(t, "mover", "PausePanel");
    scaled->defaultState = "Run";
    pause->defaultState = "Run";
    // The one difference between the two animators, which share a controller and a default state.
    pause->unscaledTime = true;
    // Set before the first frame, so the default state has to start even when no scaled time
    // passes, and then stay at time 0.
    t.engine().time().timeScale = 0;
    advance(t, 0.5f);
    EXPECT_EQ(scaled->currentState(), "Run") << "the default state plays on start";
    EXPECT_EQ(scaled->normalizedTime(), 0.0f);
    EXPECT_EQ(x(scaled), 0.0f);
    EXPECT_NEAR(pause->normalizedTime(), 0.5f, 1e-4);
    EXPECT_NEAR(x(pause), 2, 1e-4);
}

TEST_F(Animations, AControllerIsReadOncePerEngine) {
    controller("mover", runState(kMoveX));
    {
        TestEngine t(assets);
        eng::Animator* first = makeHero(t, "mover", "First");
        first->play("Run");
        // Doubles the speed on disk while the first engine is alive. At 0.5 s the copy already
        // read gives x = 2 and the new text would give 4, so x tells which of them was used.
        controller("mover", runState(R"({"property": "position", "keys": [[0, 0, 0], [1, 8, 0]]})"));
        eng::Animator* second = makeHero(t, "mover", "Second");
        second->play("Run");
        advance(t, 0.5f);
        EXPECT_NEAR(x(second), 2, 1e-4) << "the copy read by the first animator";
    }
    // The first engine has been destroyed at the end of its block, so nothing it had read can be
    // reused here.
    TestEngine fresh(assets);
    eng::Animator* a = makeHero(fresh, "mover");
    a->play("Run");
    advance(fresh, 0.5f);
    EXPECT_NEAR(x(a), 4, 1e-4) << "a new engine reads the file again";
}

// ---------------------------------------------------------------------------------------
// broken controller files

struct BadController {
    // Becomes the test's name once its spaces are replaced, so keep to letters, digits and spaces
    // and do not use one twice.
    const char* what;
    const char* text;
    const char* expected; // fragment of the error, after the file name
};

void PrintTo(const BadController& c, std::ostream* os) { *os << c.what; }

// Runs the same steps for each broken file, so a new kind of mistake needs only a new entry in the
// list below.
class AnimatorBadFiles : public Animations, public ::testing::WithParamInterface<BadController> {};

TEST_P(AnimatorBadFiles, AreRefusedWithAnErrorThatSaysWhereAndWhat) {
    controller("bad", GetParam().text);
    TestEngine t(assets);
    eng::Animator* a = makeHero(t, "bad");
    // Opened before the first play, when the controller is first needed. Two plays with frames
    // between them must still give a single message, so a failed file has to be remembered and not
    // read and reported again.
    eng::log::ScopedCapture log;
    a->play("Show");
    advance(t, 0.2f);
    a->play("Show");
    ASSERT_EQ(log.entries().size(), 1u) << "reported once";
    const std::string& msg = log.entries()[0].text;
    EXPECT_NE(msg.find("bad.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().expected), std::string::npos) << msg;
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->currentState(), "");
    // The image starts opaque and the good track's first key is alpha 0, so applying that track
    // even once would show here. A file is taken whole or not at all.
    EXPECT_EQ(a->gameObject().getComponent<eng::Image>()->color.a, 1.0f) << "not even the good track plays";
}

// Each file has a good first track, so only the broken place can be to blame.
#define GOOD_TRACK R"({"property": "alpha", "keys": [[0, 0], [0.3, 1]]})"

// Neighbouring string literals join at compile time, which places the good track in front of the
// broken one. Tracks and keys are counted from 0 in the messages, so the broken track is "track 1"
// and its second key "key 1". The file that is not JSON has its stray comma on the second line,
// hence the 2 after the file name.
INSTANTIATE_TEST_SUITE_P(
    AnimCases, AnimatorBadFiles,
    ::testing::Values(
        BadController{"not json", "{\"states\": {\n  \"Show\": {,}\n}}", "bad.json:2:"},
        BadController{"misspelled states", R"({"stats": {}})", "unknown key \"stats\""},
        BadController{"no duration", R"({"states": {"Show": {"tracks": [)" GOOD_TRACK "]}}}",
                      "state \"Show\": expected \"duration\": seconds above 0, found nothing"},
        BadController{"unknown property",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "opacity", "keys": [[0, 1]]}]}}})",
                      "state \"Show\", track 1: expected \"property\" to be one of"},
        BadController{"key too short",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "position", "keys": [[0, 0, 0], [0.3, 1]]}]}}})",
                      "state \"Show\", track 1, key 1: expected [t, x, y], found a list of 2"},
        BadController{"keys out of order",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "rotation", "keys": [[0.2, 0], [0.1, 5]]}]}}})",
                      "state \"Show\", track 1, key 1: time 0.1 comes before the previous key's"},
        BadController{"key after the end",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "rotation", "keys": [[0, 0], [0.5, 5]]}]}}})",
                      "state \"Show\", track 1, key 1: time 0.5 is outside the state's 0 to 0.3 s"},
        BadController{"relative alpha",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "alpha", "relative": true, "keys": [[0, 1]]}]}}})",
                      "state \"Show\", track 1: \"relative\" works on position, scale, rotation and anchoredPosition"},
        BadController{"unknown ease",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "scale", "ease": "bounce", "keys": [[0, 1, 1]]}]}}})",
                      "state \"Show\", track 1: expected \"ease\" to be"},
        BadController{"active as a number",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "active", "keys": [[0, 1]]}]}}})",
                      "state \"Show\", track 1, key 0: expected true or false, found the number 1"},
        BadController{"colour out of range",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "color", "keys": [[0, 1, 1, 2, 1]]}]}}})",
                      "state \"Show\", track 1, key 0: color values go from 0 to 1, found 2"},
        BadController{"misspelled track key",
                      R"({"states": {"Show": {"duration": 0.3, "tracks": [)" GOOD_TRACK
                      R"(, {"property": "alpha", "kyes": [[0, 1]]}]}}})",
                      "state \"Show\", track 1: unknown key \"kyes\""}),
    [](const ::testing::TestParamInfo<BadController>& i) {
        // Spaces are the only characters replaced here, so a case name with a dash or a dot would
        // be refused by GoogleTest.
        std::string n = i.param.what;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

#undef GOOD_TRACK

// ---------------------------------------------------------------------------------------
// canvas groups

TEST(AnimationCanvasGroup, AFadedOutSubtreeTakesNoPresses) {
    TestEngine t;
    eng::World& w = t.world();
    eng::GameObject* canvas = w.createObject("Canvas");
    canvas->addComponent<eng::Canvas>();
    // Anchors at opposite corners with no extra size stretch the rectangle over its whole parent.
    auto full = [&](eng::GameObject* o) {
        auto* r = o->addComponent<eng::UIRect>();
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
    };
    // A full-screen button under a panel holding a button of its own.
    eng::GameObject* back = w.createObject("Back", canvas);
    full(back);
    back->addComponent<eng::Image>();
    auto* backButton = back->addComponent<eng::Button>();
    // Created after Back under the same canvas, so its contents lie on top. The panel has neither
    // image nor button, so it takes no press itself and only its group matters.
    eng::GameObject* panel = w.createObject("Panel", canvas);
    full(panel);
    auto* group = panel->addComponent<eng::CanvasGroup>();
    eng::GameObject* ok = w.createObject("Ok", panel);
    ok->addComponent<eng::UIRect>()->sizeDelta = {400, 200};
    ok->addComponent<eng::Image>();
    auto* okButton = ok->addComponent<eng::Button>();
    // Lies inside both buttons, so which one answers depends on the group alphas alone.
    const eng::Vec2 centre{540, 960};

    EXPECT_EQ(eng::buttonAt(w, centre), okButton);
    group->alpha = 0;
    EXPECT_EQ(eng::buttonAt(w, centre), backButton) << "the press reaches what lies beneath";
    // Groups multiply: half of 0.015 is below the threshold though neither group is.
    group->alpha = 0.5f;
    ok->addComponent<eng::CanvasGroup>()->alpha = 0.015f;
    EXPECT_NEAR(eng::groupAlpha(*ok), 0.0075f, 1e-6);
    EXPECT_EQ(eng::buttonAt(w, centre), backButton);
    // With its factor left out, Ok is back at the panel's 0.5 and takes presses again, though the
    // disabled group still holds 0.015.
    ok->getComponent<eng::CanvasGroup>()->setEnabled(false);
    EXPECT_EQ(eng::buttonAt(w, centre), okButton) << "a disabled group fades nothing";
}

// ---------------------------------------------------------------------------------------
// the game's own controllers

TEST(AnimationShippedControllers, EveryStatePlaysCleanlyAndLeavesThePoseItFound) {
    const auto dir = repoAssets() / "animations";
    // Stops here if the folder is missing, since the directory iterator would otherwise throw.
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int states = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        // The file is also parsed directly, apart from the animator, to learn the names and
        // durations of its states. Malformed JSON throws and fails the test.
        nlohmann::json file;
        std::ifstream(entry.path()) >> file;
        // A new engine and a new object for each file, so nothing one controller leaves behind can
        // reach the next. The states within a file do share them.
        TestEngine t;
        eng::World& w = t.world();
        // Something every controller can animate: a UI panel that is also a camera rig.
        eng::GameObject* obj = w.createObject("Target");
        obj->addComponent<eng::UIRect>();
        obj->addComponent<eng::Image>();
        obj->addComponent<eng::CanvasGroup>();
        eng::GameObject* cam = w.createObject("MainCamera", obj);
        // A distinct starting place, so the check at the end shows that a camera moved by a shake
        // came back to where it was and not to the origin.
        cam->setLocalPosition({0, 0, -10});
        auto* a = obj->addComponent<eng::Animator>();
        a->controller = entry.path().stem().string();
        for (auto it = file["states"].begin(); it != file["states"].end(); ++it) {
            SCOPED_TRACE(entry.path().filename().string() + " " + it.key());
            ++states;
            // An earlier state of the same file may have hidden the object, and a state without an
            // active key would not run on a hidden one.
            obj->setActive(true);
            eng::log::ScopedCapture log;
            a->play(it.key());
            ASSERT_TRUE(a->isPlaying());
            const float duration = it.value()["duration"].get<float>();
            EXPECT_GE(duration, 0.15f);
            EXPECT_LE(duration, 0.45f) << "screens must stay snappy";
            // Forty frames are about 0.67 s, well past the longest duration allowed above, so a
            // state still playing afterwards is looping or stuck. The loop also stops once the
            // object is hidden, because that ends the state.
            for (int i = 0; i < 40 && a->isPlaying() && obj->activeInHierarchy(); ++i) t.frames(1, 1 / 60.0f);
            EXPECT_FALSE(a->isPlaying());
            // The message after the check is only evaluated when it fails, and then there is at
            // least one entry to index.
            EXPECT_TRUE(log.entries().empty()) << log.entries()[0].text;
            // Since the object is reused, an offset left by one state would also upset the states
            // after it; the trace above names the first to fail.
            EXPECT_EQ(obj->localPosition(), (eng::Vec3{0, 0, 0}));
            EXPECT_EQ(obj->getComponent<eng::UIRect>()->anchoredPosition, (eng::Vec2{0, 0}));
            EXPECT_EQ(obj->localScale(), (eng::Vec3{1, 1, 1}));
            EXPECT_EQ(cam->localPosition(), (eng::Vec3{0, 0, -10}));
        }
    }
    // Guards against passing with nothing checked, as would happen if the folder held no
    // controllers or they had no states.
    EXPECT_GE(states, 8);
}

} // namespace
