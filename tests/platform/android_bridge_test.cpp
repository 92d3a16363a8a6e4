// The Android bridge: the modelled intent class and activity, requests the bridge does not know
// (logged by name, harmless), object handles, and the desktop's interpretation of a plain-text
// send: the clipboard and the notice on screen.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "platform/android_bridge.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;
namespace android = platform::android;
using android::DesktopBridge;
using android::JavaClass;
using android::JavaObject;

namespace {

const std::string kLink = "https://play.google.com/store/apps/details?id=com.korvane.zentrik";

// A send intent built through the handles, started on the current activity.
bool sendText(const std::string& subject, const std::string& text, const std::string& type = "text/plain") {
    JavaClass cls("android.content.Intent");
    JavaObject intent("android.content.Intent");
    intent.call("setAction", {cls.getStatic("ACTION_SEND")});
    intent.call("setType", {type});
    intent.call("putExtra", {cls.getStatic("EXTRA_SUBJECT"), subject});
    intent.call("putExtra", {cls.getStatic("EXTRA_TEXT"), text});
    return JavaObject::currentActivity().call("startActivity", {intent.ref()});
}

// ---------------------------------------------------------------------------------------
// the model, through the recording fake

TEST(AndroidBridge, TheIntentClassHasAndroidsFieldValues) {
    auto fake = std::make_shared<android::FakeBridge>();
    android::ScopedBridge scope(fake);
    const JavaClass cls("android.content.Intent");
    struct Row {
        const char* field;
        const char* value;
    };
    for (const Row& r : {Row{"ACTION_SEND", "android.intent.action.SEND"},
                         Row{"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
                         Row{"EXTRA_TEXT", "android.intent.extra.TEXT"}})
        EXPECT_EQ(cls.getStatic(r.field), r.value) << r.field;
}

TEST(AndroidBridge, AnIntentKeepsWhatItWasGivenAndTheActivityStartsACopy) {
    auto fake = std::make_shared<android::FakeBridge>();
    android::ScopedBridge scope(fake);
    JavaObject intent("android.content.Intent");
    ASSERT_TRUE(intent.valid());
    EXPECT_TRUE(intent.call("setAction", {"first"}));
    EXPECT_TRUE(intent.call("setAction", {"android.intent.action.SEND"}));
    EXPECT_TRUE(intent.call("setType", {"text/plain"}));
    EXPECT_TRUE(intent.call("putExtra", {"k", "old"}));
    EXPECT_TRUE(intent.call("putExtra", {"k", "new"}));
    EXPECT_TRUE(intent.call("putExtra", {"other", ""}));

    const android::Intent expected{"android.intent.action.SEND", "text/plain", {{"k", "new"}, {"other", ""}}};
    ASSERT_NE(fake->intentOf(intent.ref()), nullptr);
    EXPECT_EQ(*fake->intentOf(intent.ref()), expected);

    JavaObject activity = JavaObject::currentActivity();
    EXPECT_EQ(JavaObject::currentActivity().ref(), activity.ref()) << "one activity";
    EXPECT_TRUE(activity.call("startActivity", {intent.ref()}));
    intent.call("putExtra", {"k", "after"});
    EXPECT_EQ(fake->startedIntents(), (std::vector<android::Intent>{expected}));
}

TEST(AndroidBridge, HandlesReleaseTheirObjectsAndAMovedFromHandleIsNull) {
    auto fake = std::make_shared<android::FakeBridge>();
    android::ScopedBridge scope(fake);
    {
        JavaObject a("android.content.Intent");
        JavaObject b("android.content.Intent");
        JavaObject activity = JavaObject::currentActivity();
        EXPECT_EQ(fake->liveObjects(), 2u);
        JavaObject c(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(fake->liveObjects(), 2u) << "a move is no copy";
        eng::log::ScopedCapture log;
        EXPECT_FALSE(a.call("setType", {"text/plain"}));
        EXPECT_TRUE(log.contains("\"setType\" called on a null or released object", eng::log::Severity::Error));
        b = std::move(c);
        EXPECT_EQ(fake->liveObjects(), 1u) << "the object b held was let go";
    }
    EXPECT_EQ(fake->liveObjects(), 0u);
    // The activity outlives its handles.
    EXPECT_TRUE(JavaObject::currentActivity().call("startActivity", {JavaObject("android.content.Intent").ref()}));
}

TEST(AndroidBridge, TheProcessDefaultIsTheDesktopBridgeAndATestBridgeIsScoped) {
    TestEngine t;
    const auto before = android::currentBridge();
    EXPECT_NE(dynamic_cast<DesktopBridge*>(before.get()), nullptr);
    {
        auto fake = std::make_shared<android::FakeBridge>();
        android::ScopedBridge scope(fake);
        EXPECT_EQ(android::currentBridge(), fake);
        // A handle stays with the bridge it was made under.
        JavaObject intent("android.content.Intent");
        android::setBridge(nullptr);
        EXPECT_EQ(android::currentBridge(), before);
        EXPECT_TRUE(intent.call("setType", {"text/plain"}));
        EXPECT_EQ(fake->calls().back().text(), "#1.setType(\"text/plain\") -> ok");
    }
    EXPECT_EQ(android::currentBridge(), before);
}

// ---------------------------------------------------------------------------------------
// what the bridge does not know

struct BadRequest {
    const char* label;
    std::function<bool()> request; // true when the bridge reported success
    const char* logged;            // a fragment of the error
};
void PrintTo(const BadRequest& r, std::ostream* os) { *os << r.label; }

class BridgeBadRequest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(BridgeBadRequest, IsLoggedByNameFailsAndLeavesTheBridgeWorking) {
    TestEngine t;
    auto desktop = std::make_shared<DesktopBridge>();
    android::ScopedBridge scope(desktop);
    {
        eng::log::ScopedCapture log;
        EXPECT_FALSE(GetParam().request());
        EXPECT_TRUE(log.contains(GetParam().logged, eng::log::Severity::Error)) << GetParam().logged;
    }
    t.frames(1);
    EXPECT_EQ(desktop->clipboard(), "") << "nothing was sent";
    EXPECT_EQ(t.world().find(DesktopBridge::ToastObjectName), nullptr);
    EXPECT_EQ(desktop->liveObjects(), 0u) << "the handles let go of what they made";

    EXPECT_TRUE(sendText("After", kLink)) << "the bridge still works";
    EXPECT_EQ(desktop->clipboard(), "After\n" + kLink);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BridgeBadRequest,
    ::testing::Values(
        BadRequest{"UnknownClass", [] { return JavaObject("android.content.Intnet").valid(); },
                   "\"android.content.Intnet\": no such class"},
        BadRequest{"ActivityByConstructor", [] { return JavaObject("android.app.Activity").valid(); },
                   "\"android.app.Activity\": no such class"},
        BadRequest{"UnknownField", [] { return !JavaClass("android.content.Intent").getStatic("EXTRA_STREAM").empty(); },
                   "no static field \"EXTRA_STREAM\""},
        BadRequest{"FieldOfUnknownClass", [] { return !JavaClass("android.net.Uri").getStatic("EMPTY").empty(); },
                   "android.net.Uri.EMPTY: no such class"},
        BadRequest{"UnknownMethod",
                   [] { return JavaObject("android.content.Intent").call("setData", {"x"}); },
                   "has no method \"setData\""},
        BadRequest{"WrongArguments",
                   [] { return JavaObject("android.content.Intent").call("putExtra", {"only a key"}); },
                   "android.content.Intent.putExtra does not take (text)"},
        BadRequest{"ObjectWhereTextGoes",
                   [] {
                       JavaObject a("android.content.Intent");
                       JavaObject b("android.content.Intent");
                       return a.call("setType", {b.ref()});
                   },
                   "setType does not take (object)"},
        BadRequest{"CallOnANullObject",
                   [] { return JavaObject("no.such.Class").call("setType", {"text/plain"}); },
                   "\"setType\" called on a null or released object"},
        BadRequest{"StartWithText",
                   [] { return JavaObject::currentActivity().call("startActivity", {"intent"}); },
                   "startActivity does not take (text)"},
        BadRequest{"StartWithAnActivity",
                   [] {
                       JavaObject a = JavaObject::currentActivity();
                       return a.call("startActivity", {a.ref()});
                   },
                   "startActivity needs an intent, got android.app.Activity"},
        BadRequest{"UnknownActivityMethod",
                   [] { return JavaObject::currentActivity().call("finish"); }, "has no method \"finish\""},
        // Known calls, but an intent nothing on the desktop handles.
        BadRequest{"SendOfAnImage", [] { return sendText("s", "t", "image/png"); },
                   "no app on this computer handles \"android.intent.action.SEND\" with type \"image/png\""},
        BadRequest{"IntentWithoutAction",
                   [] {
                       JavaObject intent("android.content.Intent");
                       intent.call("setType", {"text/plain"});
                       return JavaObject::currentActivity().call("startActivity", {intent.ref()});
                   },
                   "no app on this computer handles \"\""}),
    [](const ::testing::TestParamInfo<BadRequest>& i) { return std::string(i.param.label); });

// ---------------------------------------------------------------------------------------
// the desktop's send: clipboard and notice

class DesktopShare : public ::testing::Test {
protected:
    DesktopShare() : assets(makeTempDir("assets")) {
        writeFile(assets / "scenes" / "scenes.json", R"(["first", "second"])");
        writeFile(assets / "scenes" / "first.json", R"({"objects": [{"name": "First"}]})");
        writeFile(assets / "scenes" / "second.json", R"({"objects": [{"name": "Second"}]})");
        t = std::make_unique<TestEngine>(assets);
        EXPECT_TRUE(t->engine().start(0));
    }
    ~DesktopShare() override {
        t.reset();
        std::filesystem::remove_all(assets);
    }

    eng::GameObject* toast() const { return t->world().find(DesktopBridge::ToastObjectName); }
    std::size_t toastCount() const {
        std::size_t n = 0;
        for (eng::GameObject* o : t->world().allObjects()) n += o->name() == DesktopBridge::ToastObjectName;
        return n;
    }

    std::filesystem::path assets;
    std::unique_ptr<TestEngine> t;
    std::shared_ptr<DesktopBridge> desktop = std::make_shared<DesktopBridge>();
    android::ScopedBridge scope{desktop};
};

TEST_F(DesktopShare, SubjectAndTextGoOnTheClipboardOneLineEach) {
    struct Row {
        std::string subject, text, clipboard;
    };
    for (const Row& r : {Row{"Climb with me", kLink, "Climb with me\n" + kLink}, Row{"", kLink, kLink},
                         Row{"Only a subject", "", "Only a subject"}}) {
        eng::log::ScopedCapture log;
        EXPECT_TRUE(sendText(r.subject, r.text));
        EXPECT_EQ(desktop->clipboard(), r.clipboard);
        // Headless: no system clipboard, so the text is kept in the log as well.
        EXPECT_TRUE(log.contains(r.clipboard, eng::log::Severity::Info)) << r.clipboard;
    }
}

TEST_F(DesktopShare, TheNoticeIsASmallCardOnTopNearTheBottomThatTakesNoPresses) {
    // A full-screen button of the game beneath.
    eng::GameObject* game = t->world().createObject("GameCanvas");
    game->addComponent<eng::Canvas>();
    eng::GameObject* under = t->world().createObject("Under", game);
    auto* ur = under->addComponent<eng::UIRect>();
    ur->anchorMin = {0, 0};
    ur->anchorMax = {1, 1};
    ur->sizeDelta = {0, 0};
    under->addComponent<eng::Image>();
    auto* underButton = under->addComponent<eng::Button>();

    ASSERT_TRUE(sendText("Hi", kLink));
    eng::GameObject* root = toast();
    ASSERT_NE(root, nullptr);
    auto* canvas = root->getComponent<eng::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortOrder, DesktopBridge::ToastCanvasOrder);

    eng::GameObject* card = t->world().find("ShareToast/ShareToastCard");
    ASSERT_NE(card, nullptr);
    auto* image = card->getComponent<eng::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->shape, eng::ImageShape::Rounded);
    EXPECT_FALSE(image->raycastTarget);
    const eng::Rect r = eng::uiRect(*card);
    EXPECT_LT(r.y + r.h, eng::kCanvasHeight / 4) << "in the bottom quarter of the screen";
    EXPECT_GT(r.y, 0);
    EXPECT_LT(r.w, eng::kCanvasWidth) << "a card, not a strip";

    auto* label = t->world().find("ShareToast/ShareToastCard/ShareToastText")->getComponent<eng::Text>();
    EXPECT_EQ(label->text, "Copied to the clipboard");

    // The game beneath still takes presses where the card is.
    EXPECT_EQ(eng::buttonAt(t->world(), {r.x + r.w / 2, r.y + r.h / 2}), underButton);
}

TEST_F(DesktopShare, TheNoticeOutlivesASceneLoadAndGoesAfterTwoSecondsOfRealTimeEvenWhenPaused) {
    ASSERT_TRUE(sendText("Hi", kLink));
    t->engine().time().timeScale = 0; // a paused game does not hold the notice up
    t->world().requestSceneLoad(1);
    t->frames(1);
    ASSERT_NE(t->world().find("Second"), nullptr);
    ASSERT_NE(toast(), nullptr) << "kept across the scene load";

    t->frames(100); // 1.68 s in all
    EXPECT_NE(toast(), nullptr);
    t->frames(30); // 2.18 s
    EXPECT_EQ(toast(), nullptr);
    EXPECT_EQ(toastCount(), 0u) << "removed, not just hidden";
}

TEST_F(DesktopShare, ASecondShareRestartsTheNoticeInsteadOfStackingOne) {
    ASSERT_TRUE(sendText("One", kLink));
    t->frames(90); // 1.5 s
    ASSERT_TRUE(sendText("Two", kLink));
    EXPECT_EQ(toastCount(), 1u);
    EXPECT_EQ(desktop->clipboard(), "Two\n" + kLink);
    t->frames(90); // 1.5 s after the second
    EXPECT_NE(toast(), nullptr);
    t->frames(40);
    EXPECT_EQ(toast(), nullptr);

    // A share after the notice went brings a new one.
    ASSERT_TRUE(sendText("Three", kLink));
    EXPECT_EQ(toastCount(), 1u);
    EXPECT_NE(toast(), nullptr);
}

TEST_F(DesktopShare, WithAVideoSubsystemTheSystemClipboardGetsTheText) {
    // The dummy driver keeps SDL's own clipboard, which is what SDL_GetClipboardText reads.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        GTEST_SKIP() << "no dummy video driver: " << SDL_GetError();
    }
    const bool sent = sendText("Hi", kLink);
    char* text = SDL_GetClipboardText();
    const std::string clip = text ? text : "";
    SDL_free(text);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);

    EXPECT_TRUE(sent);
    EXPECT_EQ(clip, "Hi\n" + kLink);
    EXPECT_EQ(desktop->clipboard(), clip);
}

TEST(DesktopBridgeWithoutEngine, ASendStillReachesTheClipboardStore) {
    auto desktop = std::make_shared<DesktopBridge>();
    android::ScopedBridge scope(desktop);
    EXPECT_TRUE(sendText("Hi", kLink));
    EXPECT_EQ(desktop->clipboard(), "Hi\n" + kLink);
}

} // namespace
