// The two small service behaviours: MyAnalytics's events (one parameter each, a fresh map per
// event, also as the desktop writes them) and NativeShare's send intent, built step by step
// through the bridge, as a scene's share button starts it and as the desktop carries it out.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "platform/analytics.hpp"
#include "platform/android_bridge.hpp"
#include "services/MyAnalytics.hpp"
#include "services/NativeShare.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;
using zentrik::MyAnalytics;
using zentrik::NativeShare;
namespace analytics = platform::analytics;
namespace android = platform::android;

namespace {

const std::string kStoreLink = "https://play.google.com/store/apps/details?id=com.korvane.zentrik";

// ---------------------------------------------------------------------------------------
// MyAnalytics

struct EventCase {
    const char* op;
    int num;
    const char* event;
    const char* param;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.op << "(" << c.num << ")"; }

class AnalyticsEvent : public ::testing::TestWithParam<EventCase> {
protected:
    // Called by name, as the scene's wiring reaches the behaviour.
    void send(MyAnalytics& a, const char* op, int num) { ASSERT_TRUE(a.gameObject().sendMessage(op, num)) << op; }
};

TEST_P(AnalyticsEvent, SendsOneEventWithOnlyItsOwnParameter) {
    const EventCase& c = GetParam();
    auto fake = std::make_shared<analytics::FakeAnalytics>();
    analytics::ScopedAnalyticsService scope(fake);
    TestEngine t;
    auto* a = t.world().createObject("Analytics")->addComponent<MyAnalytics>();

    // Another event first: nothing of it may come along with the one under test.
    send(*a, std::string(c.op) == "ViewedAds" ? "SendLevelNumber" : "ViewedAds", 99);
    send(*a, c.op, c.num);

    ASSERT_EQ(fake->events().size(), 2u);
    EXPECT_EQ(fake->events()[1], (analytics::FakeAnalytics::Event{c.event, {{c.param, c.num}}}));
}

TEST_P(AnalyticsEvent, TheDesktopWritesItAsOneJsonLine) {
    const EventCase& c = GetParam();
    TestEngine t;
    auto* a = t.world().createObject("Analytics")->addComponent<MyAnalytics>();
    send(*a, c.op, c.num);

    std::ifstream in(t.dataDir() / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    const auto j = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(j.at("event"), c.event);
    EXPECT_EQ(j.at("params"), (nlohmann::json{{c.param, c.num}}));
    EXPECT_TRUE(j.at("time").is_string());
}

INSTANTIATE_TEST_SUITE_P(
    Events, AnalyticsEvent,
    ::testing::Values(EventCase{"SendLevelNumber", 12, "LevelPassed", "level_number"},
                      EventCase{"SendLevelNumber", 0, "LevelPassed", "level_number"},
                      EventCase{"SendLevelNumber", -1, "LevelPassed", "level_number"},
                      EventCase{"ViewedAds", 3, "ViewedAds", "Viewed_Ads_Number"},
                      EventCase{"ViewedAds", 2147483647, "ViewedAds", "Viewed_Ads_Number"}),
    [](const ::testing::TestParamInfo<EventCase>& i) {
        return std::string(i.param.op) + "_" + (i.param.num < 0 ? "minus" + std::to_string(-i.param.num)
                                                                 : std::to_string(i.param.num));
    });

TEST(MyAnalyticsEvents, AFailingServiceDoesNotReachTheGame) {
    // Analytics on a disk that cannot be written: the behaviour carries on without a word.
    const auto data = makeTempDir("analytics-data");
    TestEngine t(testing_support::repoAssets(), data);
    std::filesystem::create_directories(data / "analytics.jsonl");
    auto* a = t.world().createObject("Analytics")->addComponent<MyAnalytics>();
    eng::log::ScopedCapture log;
    a->SendLevelNumber(1);
    a->ViewedAds(2);
    t.frames(1);
    EXPECT_EQ(log.count("analytics"), 1u) << "the service logs its failure once";
    std::filesystem::remove_all(data);
}

// ---------------------------------------------------------------------------------------
// NativeShare through the recording bridge

class ShareThroughFake : public ::testing::Test {
protected:
    std::shared_ptr<android::FakeBridge> bridge = std::make_shared<android::FakeBridge>();
    android::ScopedBridge scope{bridge};
    TestEngine t;
    NativeShare* share = t.world().createObject("NativeShare")->addComponent<NativeShare>();
};

TEST_F(ShareThroughFake, TheLinkDefaultsToTheGamesStorePage) { EXPECT_EQ(share->gameLink, kStoreLink); }

TEST_F(ShareThroughFake, AnEmptyTextStillStartsTheSendIntentStepByStep) {
    share->ShareText("");
    const std::vector<std::string> expected = {
        "new android.content.Intent -> #1",
        "android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
        "#1.setAction(\"android.intent.action.SEND\") -> ok",
        "#1.setType(\"text/plain\") -> ok",
        "android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
        "#1.putExtra(\"android.intent.extra.SUBJECT\", \"\") -> ok",
        "android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
        "#1.putExtra(\"android.intent.extra.TEXT\", \"" + kStoreLink + "\") -> ok",
        "currentActivity -> #2",
        "#2.startActivity(#1) -> ok",
    };
    EXPECT_EQ(bridge->callTexts(), expected);
    EXPECT_EQ(bridge->liveObjects(), 0u) << "the intent is let go once started";
}

TEST_F(ShareThroughFake, EachShareStartsOneIntentWithItsTextAsSubjectAndTheLinkAsText) {
    share->gameLink = "https://example.org/zentrik";
    const std::vector<std::string> texts = {"Beat my level 40!", "Ünïcödé \"quoted\"\nsecond line", ""};
    for (const std::string& text : texts) share->ShareText(text);

    std::vector<android::Intent> expected;
    for (const std::string& text : texts)
        expected.push_back({"android.intent.action.SEND",
                            "text/plain",
                            {{"android.intent.extra.SUBJECT", text}, {"android.intent.extra.TEXT", "https://example.org/zentrik"}}});
    EXPECT_EQ(bridge->startedIntents(), expected) << "no chooser, no intent but the send";
}

// A share panel as the scene authors it: a button whose binding carries the message.
TEST(ShareFromTheScene, TheButtonsMessageAndTheScenesLinkAreShared) {
    const auto assets = makeTempDir("assets");
    writeFile(assets / "scenes" / "scenes.json", R"(["share"])");
    writeFile(assets / "scenes" / "share.json", R"({"objects": [
        {"name": "Sharer", "components": [{"type": "NativeShare", "gameLink": "https://example.org/app?id=1"}]},
        {"name": "Plain", "components": [{"type": "NativeShare"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "ShareButton", "components": [
                {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Image"},
                {"type": "Button", "onClick": [{"target": "Sharer", "op": "ShareText", "arg": "Come climb with me"}]}]}]}
    ]})");
    auto bridge = std::make_shared<android::FakeBridge>();
    android::ScopedBridge scope(bridge);
    {
        TestEngine t(assets);
        ASSERT_TRUE(t.engine().start(0));
        EXPECT_EQ(t.world().find("Plain")->getComponent<NativeShare>()->gameLink, kStoreLink);

        t.engine().input().queue({eng::InputEvent::Kind::Press, 0, {}, "ShareButton"});
        t.frames(1);
        ASSERT_EQ(bridge->startedIntents().size(), 1u);
        EXPECT_EQ(bridge->startedIntents()[0].extras,
                  (std::map<std::string, std::string>{{"android.intent.extra.SUBJECT", "Come climb with me"},
                                                      {"android.intent.extra.TEXT", "https://example.org/app?id=1"}}));
    }
    std::filesystem::remove_all(assets);
}

// ---------------------------------------------------------------------------------------
// NativeShare on the desktop

TEST(ShareOnTheDesktop, TheMessageAndLinkReachTheClipboardWithANoticeThatGoesByItself) {
    auto desktop = std::make_shared<android::DesktopBridge>();
    android::ScopedBridge scope(desktop);
    TestEngine t;
    auto* share = t.world().createObject("NativeShare")->addComponent<NativeShare>();

    eng::log::ScopedCapture log;
    share->ShareText("Climb the shaft with me");
    EXPECT_EQ(desktop->clipboard(), "Climb the shaft with me\n" + kStoreLink);
    EXPECT_FALSE(log.contains("android bridge", eng::log::Severity::Error)) << "every step is one the bridge knows";
    ASSERT_NE(t.world().find(android::DesktopBridge::ToastObjectName), nullptr);

    t.frames(60);
    EXPECT_NE(t.world().find(android::DesktopBridge::ToastObjectName), nullptr);
    t.frames(70);
    EXPECT_EQ(t.world().find(android::DesktopBridge::ToastObjectName), nullptr);

    share->ShareText("");
    EXPECT_EQ(desktop->clipboard(), kStoreLink) << "an empty subject leaves just the link";
}

} // namespace
