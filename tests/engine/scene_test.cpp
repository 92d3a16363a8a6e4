// Scenes and templates from JSON: reloads rebuild from data and keep survivors and class-level
// state; templates are copied at a position; bad files give errors that say where and what.

#include <gtest/gtest.h>

#include "engine/loader.hpp"
#include "engine/log.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;

namespace {

// A component with one field for each kind of value these tests load: a number, references to a
// component and to an object, a list of colours, a template and a flag. Loads counts onCreate
// calls, which tells newly built components from surviving ones.
class Counter : public eng::Behaviour {
public:
    static int Loads; // class-level: one per process
    int value = 1;    // editor field
    Counter* buddy = nullptr;
    eng::GameObject* target = nullptr;
    std::vector<eng::Color> colors;
    eng::Template* spawn = nullptr;
    bool survive = false;

protected:
    void onCreate() override {
        ++Loads;
        // Reads a field that comes from the file, so the fields must be filled in before onCreate
        // runs.
        if (survive) world().keepOnLoad(gameObject());
    }
};
int Counter::Loads = 0;
// Registers how to put the static counter back to 0. ANewEngineIsAFreshProcess depends on it, as
// do the tests that expect exact counts.
static eng::ProcessReset resetCounter([] { Counter::Loads = 0; });

// The strings are the keys used in the JSON below, and they also appear in the error messages that
// BadSceneFiles expects.
ENG_CLASS(Counter) {
    c.field("value", &Counter::value);
    c.field("buddy", &Counter::buddy);
    c.field("target", &Counter::target);
    c.field("colors", &Counter::colors);
    c.field("spawn", &Counter::spawn);
    c.field("survive", &Counter::survive);
}

class SceneFiles : public ::testing::Test {
protected:
    SceneFiles() : assets(makeTempDir("assets")) {
        // The order in this list gives the scene numbers: 0 is "first" and 1 is "second".
        writeFile(assets / "scenes" / "scenes.json", R"(["first", "second"])");
        // Box refers to Keeper by name and to itself by path, and lists one colour as numbers and
        // one as hex text. Only Keeper sets survive, so the two counters behave differently on a
        // reload.
        writeFile(assets / "scenes" / "first.json", R"({"objects": [
            {"name": "Keeper", "components": [{"type": "Counter", "value": 7, "survive": true}]},
            {"name": "Level", "children": [
                {"name": "Box", "tag": "Obstacle", "position": [1, 2, 0], "rotation": 30,
                 "components": [{"type": "Counter", "value": 5, "buddy": "Keeper", "target": "Level/Box",
                                 "colors": [[1, 0, 0], "#00ff0080"], "spawn": "fx/burst"}]}]}
        ]})");
        writeFile(assets / "scenes" / "second.json", R"({"objects": [{"name": "Other"}]})");
        // The target path starts at the template's own root, "Burst". The rotation of 45 is there
        // so that a copy can be shown to ignore it.
        writeFile(assets / "templates" / "fx" / "burst.json", R"({"name": "Burst", "rotation": 45,
            "components": [{"type": "Counter", "value": 3, "target": "Burst/Spark"}],
            "children": [{"name": "Spark", "position": [0, 1, 0]}]})");
    }
    ~SceneFiles() override { std::filesystem::remove_all(assets); }
    std::filesystem::path assets;
};

TEST_F(SceneFiles, FieldsAndReferencesAreWiredFromTheFile) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    eng::GameObject* box = t.world().find("Level/Box");
    ASSERT_NE(box, nullptr);
    auto* c = box->getComponent<Counter>();
    EXPECT_EQ(c->value, 5);
    EXPECT_EQ(c->buddy, t.world().find("Keeper")->getComponent<Counter>());
    EXPECT_EQ(c->target, box);
    ASSERT_EQ(c->colors.size(), 2u);
    // "#00ff0080" is read as red 0, green 255, blue 0 and alpha 0x80, which is 128 of 255.
    EXPECT_EQ(c->colors[1], (eng::Color{0, 1, 0, 128 / 255.0f}));
    ASSERT_NE(c->spawn, nullptr);
    EXPECT_EQ(box->tag(), "Obstacle");
    EXPECT_FLOAT_EQ(box->rotationZ(), 30);
}

TEST_F(SceneFiles, ReloadRebuildsFromDataButKeepsSurvivorsAndClassState) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    // One for Keeper and one for Box.
    EXPECT_EQ(Counter::Loads, 2);
    eng::GameObject* keeper = t.world().find("Keeper");
    // Both counters get a value that differs from the file, so the reload shows which object was
    // kept and which was rebuilt.
    keeper->getComponent<Counter>()->value = 70;
    eng::GameObject* box = t.world().find("Level/Box");
    box->getComponent<Counter>()->value = 50;

    t.world().requestSceneLoad(0);
    // The load is only requested above; running one frame carries it out.
    t.frames(1);
    EXPECT_EQ(t.world().find("Level/Box")->getComponent<Counter>()->value, 5) << "rebuilt from its authored value";
    // The reload creates a new Keeper and a new Box, so 2 becomes 4. The surviving Keeper does not
    // go through onCreate again.
    EXPECT_EQ(Counter::Loads, 4) << "class-level state is not reset by a scene load";
    // The survivor is the same object with its changed value, plus the scene's fresh copy.
    int keepers = 0, seventy = 0;
    for (eng::GameObject* o : t.world().allObjects())
        if (o->name() == "Keeper") {
            ++keepers;
            seventy += o->getComponent<Counter>()->value == 70;
        }
    EXPECT_EQ(keepers, 2);
    EXPECT_EQ(seventy, 1);

    // The second scene has no Counter of its own. The fresh Keeper from the reload also has
    // survive set, so both keepers carry over while Box goes.
    t.world().requestSceneLoad(1);
    t.frames(1);
    EXPECT_EQ(t.world().find("Level/Box"), nullptr);
    EXPECT_NE(t.world().find("Other"), nullptr);
    EXPECT_EQ(t.world().findAllWithTag("Obstacle").size(), 0u);
    EXPECT_EQ(t.world().findObjectsOfType<Counter>().size(), 2u) << "both keepers survive";
}

TEST_F(SceneFiles, ANewEngineIsAFreshProcess) {
    {
        // The inner scope destroys the first engine before the second one is made.
        TestEngine t(assets);
        ASSERT_TRUE(t.engine().start(0));
        EXPECT_EQ(Counter::Loads, 2);
    }
    TestEngine t(assets);
    // No scene has been started on this engine, so the count must have been reset by the change of
    // engine alone.
    EXPECT_EQ(Counter::Loads, 0);
}

TEST_F(SceneFiles, TemplateCopyIsPlacedUnrotatedWithoutAParent) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    eng::Template* tpl = t.world().find("Level/Box")->getComponent<Counter>()->spawn;
    eng::GameObject* copy = t.world().instantiate(*tpl, {0, 43, 0});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->position(), (eng::Vec3{0, 43, 0}));
    EXPECT_FLOAT_EQ(copy->rotationZ(), 0) << "copies are unrotated whatever the template says";
    // The path "Burst/Spark" must lead to the copy's own child.
    EXPECT_EQ(copy->getComponent<Counter>()->target, copy->child("Spark"));
    // The child's offset of 1 is added to the copy's height of 43. With the template's 45 degrees
    // applied, the offset would point sideways too.
    EXPECT_EQ(copy->child("Spark")->position(), (eng::Vec3{0, 44, 0}));
}

// One broken scene: the test's name, the JSON, and the part of the message that tells the author
// where the mistake is.
struct BadFile {
    const char* what;
    const char* sceneJson;
    const char* expected; // fragment of the error
};

class BadSceneFiles : public SceneFiles, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneFiles, AreRefusedWithAnErrorThatSaysWhereAndWhat) {
    // Replaces the second scene only. The first stays valid, so the engine starts normally and has
    // a scene that could be harmed by the failed load.
    writeFile(assets / "scenes" / "second.json", GetParam().sceneJson);
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    const std::size_t before = t.world().objectCount();
    eng::log::ScopedCapture log;
    EXPECT_FALSE(t.world().loadScene(1));
    // Exactly one entry: a mistake must not set off a series of follow-up errors. It is fatal
    // because that entry is read next.
    ASSERT_EQ(log.entries().size(), 1u);
    const std::string& msg = log.entries()[0].text;
    EXPECT_NE(msg.find("second.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().expected), std::string::npos) << msg;
    // Nothing half-built stays behind and the scene that was there is untouched.
    EXPECT_EQ(t.world().objectCount(), before);
    EXPECT_NE(t.world().find("Level/Box"), nullptr);
    // The broken scenes name their root object "Broken", so finding one would mean that part of
    // the refused file was built.
    for (eng::GameObject* o : t.world().allObjects()) EXPECT_NE(o->name(), "Broken");
}

// Each case has one mistake. In "not json" the doubled comma is on the second line of the text,
// hence the "2" in the expected position. The field and key cases use misspelt names, which must
// be reported and not ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneFiles,
    ::testing::Values(
        BadFile{"not json", "{\"objects\": [\n  {\"name\": \"Broken\",,}\n]}", "second.json:2:"},
        BadFile{"unknown class", R"({"objects": [{"name": "Broken", "components": [{"type": "Nope"}]}]})",
                "object \"Broken\", component 0: unknown component type \"Nope\""},
        BadFile{"unknown field", R"({"objects": [{"name": "Broken", "components": [{"type": "Counter", "valeu": 1}]}]})",
                "Counter: unknown field \"valeu\""},
        BadFile{"wrong kind", R"({"objects": [{"name": "Broken", "components": [{"type": "Counter", "value": "many"}]}]})",
                "Counter field \"value\": expected a whole number, found the text \"many\""},
        BadFile{"dangling reference",
                R"({"objects": [{"name": "Broken", "components": [{"type": "Counter", "buddy": "Nobody/Here"}]}]})",
                "no object \"Nobody/Here\" in this file"},
        BadFile{"reference to the wrong kind",
                R"({"objects": [{"name": "Broken", "children": [{"name": "Plain"}], "components": [{"type": "Counter", "buddy": "Broken/Plain"}]}]})",
                "object \"Plain\" has no Counter component"},
        BadFile{"missing template",
                R"({"objects": [{"name": "Broken", "components": [{"type": "Counter", "spawn": "fx/none"}]}]})",
                "no template \"fx/none\""},
        BadFile{"bad colour", R"({"objects": [{"name": "Broken", "components": [{"type": "Counter", "colors": [[2, 0, 0]]}]}]})",
                "item 0: colour channels go from 0 to 1"},
        BadFile{"unknown object key", R"({"objects": [{"name": "Broken", "positon": [0, 0]}]})",
                "object \"Broken\": unknown key \"positon\""},
        BadFile{"nameless child", R"({"objects": [{"name": "Broken", "children": [{"tag": "x"}]}]})",
                "child of \"Broken\": every object needs a \"name\""}),
    [](const ::testing::TestParamInfo<BadFile>& i) {
        std::string n = i.param.what;
        // GoogleTest allows only letters, digits and underscores in these names, so "not json"
        // becomes "not_json".
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST_F(SceneFiles, MalformedTemplateIsLoggedAndGivesNoCopy) {
    // The text stops after the key. The first scene refers to this template, yet it still has to
    // start; the error comes when a copy is requested.
    writeFile(assets / "templates" / "fx" / "burst.json", "{\"name\": ");
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    eng::log::ScopedCapture log;
    EXPECT_EQ(t.world().instantiate("fx/burst", {0, 0, 0}), nullptr);
    EXPECT_TRUE(log.contains("burst.json:1:", eng::log::Severity::Error));
    EXPECT_EQ(t.world().instantiate("../scenes/first", {0, 0, 0}), nullptr) << "names cannot leave templates/";
}

TEST_F(SceneFiles, FindsByNameTagAndKindSeeOnlyShownObjects) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    eng::World& w = t.world();
    // An object can be found by its bare name as well as by its path.
    EXPECT_EQ(w.findWithTag("Obstacle"), w.find("Box"));
    EXPECT_EQ(w.findObjectsOfType<Counter>().size(), 2u);
    // Only the parent is switched off. Box must disappear from the name, tag and type searches
    // with it, which leaves Keeper's as the one Counter found.
    w.find("Level")->setActive(false);
    EXPECT_EQ(w.find("Box"), nullptr);
    EXPECT_EQ(w.findWithTag("Obstacle"), nullptr);
    EXPECT_EQ(w.findObjectsOfType<Counter>().size(), 1u);
}

} // namespace
