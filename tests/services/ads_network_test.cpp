// The ads platform layer: events come from the frame loop, event lists add a call per handler,
// dropped ads hear nothing; and the desktop's simulated network as the player meets it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "platform/ads_desktop.hpp"
#include "platform/ads_fake.hpp"
#include "support/test_engine.hpp"

using testing_support::TestEngine;
namespace ads = platform::ads;

namespace {

// ---------------------------------------------------------------------------------------
// the platform's rules, on the scripted network

class AdsPlatform : public ::testing::Test {
protected:
    // A fresh network, scope and engine are built for each test, so counters such as
    // releaseCount() start over. Members go away in reverse order: the engine first, then the
    // scope, then the network. The ads are locals of the test bodies, so they are gone before any
    // of these.
    std::shared_ptr<ads::FakeAdNetwork> net = std::make_shared<ads::FakeAdNetwork>();
    ads::ScopedAdNetwork scope{net};
    TestEngine t;
};

TEST_F(AdsPlatform, ResultsArriveFromTheFrameLoopNeverFromInsideTheCall) {
    ads::RewardedAd ad(std::string(ads::testunits::Rewarded));
    int loads = 0;
    // The handler holds the ad by reference and compares addresses, so the sender must be the ad's
    // own unit and not a copy. The loads == 1 guard stops the reload from triggering another one
    // every frame.
    ad.onAdLoaded().add([&](const ads::AdUnit& sender, const ads::AdEventArgs&) {
        ++loads;
        EXPECT_EQ(&sender, &ad.unit());
        // Loading again from a handler is heard back in a later frame.
        if (loads == 1) ad.load({});
    });
    ad.load({});
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(ad.isLoaded());
    t.frames(1);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(ad.isLoaded());
    // The load asked for inside the first frame's handler is heard only now, which brings the
    // count from 1 to 2.
    t.frames(1);
    EXPECT_EQ(loads, 2);

    ad.show();
    EXPECT_FALSE(ad.isLoaded()) << "used up by the show";
    int opened = 0;
    // Added after show() but before the next frame, and still called: the opening event is not
    // delivered until the frame loop runs.
    ad.onAdOpening().add([&](const ads::AdUnit&, const ads::AdEventArgs&) { ++opened; });
    EXPECT_EQ(opened, 0);
    t.frames(1);
    EXPECT_EQ(opened, 1);
}

TEST_F(AdsPlatform, EachRegistrationAddsACallAndRemoveTakesOneAway) {
    ads::InterstitialAd ad(std::string(ads::testunits::Interstitial));
    int calls = 0;
    auto count = [&](const ads::AdUnit&, const ads::AdEventArgs&) { ++calls; };
    const ads::HandlerId first = ad.onAdLoaded().add(count);
    // The same callable is registered twice on purpose. Each registration gets its own call, so
    // one load counts 2; both copies add to the same calls variable.
    ad.onAdLoaded().add(count);
    ad.load({});
    t.frames(1);
    EXPECT_EQ(calls, 2);

    EXPECT_TRUE(ad.onAdLoaded().remove(first));
    EXPECT_FALSE(ad.onAdLoaded().remove(first));
    ad.load({});
    t.frames(1);
    // Only the second registration is left, so the second load adds one: 2 + 1 = 3. The failed
    // repeat of remove() must not have taken it away too.
    EXPECT_EQ(calls, 3);
}

TEST_F(AdsPlatform, ADroppedAdHearsNothingAndASenderMayDropItselfInItsHandler) {
    int heard = 0;
    {
        // The inner block ends the ad's life while its load is still pending. The result would be
        // due in the next frame, so the two frames that follow give it time to show up wrongly.
        ads::InterstitialAd gone(std::string(ads::testunits::Interstitial));
        gone.onAdLoaded().add([&](const ads::AdUnit&, const ads::AdEventArgs&) { ++heard; });
        gone.load({});
    }
    t.frames(2);
    EXPECT_EQ(heard, 0);

    // As the controller replaces its interstitial from the closed handler.
    auto current = std::make_unique<ads::InterstitialAd>(std::string(ads::testunits::Interstitial));
    int closed = 0;
    current->onAdClosed().add([&](const ads::AdUnit& sender, const ads::AdEventArgs&) {
        ++closed;
        // Assigning to current destroys the ad whose handler is running. After this point the
        // handler may use only the sender, which has to stay valid until the call returns.
        current = std::make_unique<ads::InterstitialAd>(std::string(ads::testunits::Interstitial));
        EXPECT_EQ(sender.format(), ads::AdFormat::Interstitial) << "the sender outlives its handle here";
    });
    current->load({});
    t.frames(1);
    current->show();
    net->finish();
    t.frames(1);
    EXPECT_EQ(closed, 1);
    // The two releases are the ad dropped in the inner block and the interstitial replaced in the
    // handler. The replacement is still held by current, so it isn't counted.
    EXPECT_EQ(net->releaseCount(), 2);
}

TEST_F(AdsPlatform, ABannerIsOnScreenOnceLoadedUntilHiddenOrDestroyed) {
    ads::BannerView banner(std::string(ads::testunits::Banner), ads::AdSize::Banner, ads::AdPosition::Top);
    banner.load({});
    EXPECT_TRUE(net->visibleBanners().empty());
    t.frames(1);
    EXPECT_EQ(net->visibleBanners().size(), 1u);
    // Unlike load(), whose effect waits for a frame, hide(), show() and destroy() are checked with
    // no frame in between. A hidden banner can come back without a new load.
    banner.hide();
    EXPECT_TRUE(net->visibleBanners().empty());
    banner.show();
    EXPECT_EQ(net->visibleBanners().size(), 1u);
    banner.destroy();
    EXPECT_TRUE(net->liveBanners().empty());
}

TEST(AdUnitIds, UnitAndAppIdForms) {
    EXPECT_TRUE(ads::isUnitId(ads::testunits::Banner));
    EXPECT_TRUE(ads::isUnitId(ads::testunits::Interstitial));
    EXPECT_TRUE(ads::isUnitId(ads::testunits::Rewarded));
    EXPECT_TRUE(ads::isAppId(ads::testunits::AppId));
    // Each string breaks the form in its own way: nothing at all, '~' in place of '/', an empty
    // part on either side of the slash, a missing or capitalised prefix, a trailing letter, and a
    // bare word.
    for (const char* bad : {"", "pelta-app-pub-1~2", "pelta-app-pub-/2", "pelta-app-pub-1/", "-app-pub-1/2",
                            "Pelta-app-pub-1/2", "pelta-app-pub-1/2x", "banner"})
        EXPECT_FALSE(ads::isUnitId(bad)) << bad;
    EXPECT_FALSE(ads::isAppId(ads::testunits::Banner));
}

// ---------------------------------------------------------------------------------------
// the desktop's simulated network

class DesktopAds : public ::testing::Test {
protected:
    // Installed explicitly, so the test does not depend on the process's default.
    TestEngine t;
    // Declared after the engine, so the scope is undone first, while the world that holds the
    // simulated ads' objects still exists.
    ads::ScopedAdNetwork scope{ads::makeDesktopNetwork()};

    // Queues a press aimed at an object by name and runs the frame that handles it. Ad events
    // caused by the press may need one more frame, so callers step again before checking what the
    // handlers heard.
    void press(const char* name) {
        t.engine().input().queue({eng::InputEvent::Kind::Press, 0, {}, name});
        t.frames(1);
    }
};

TEST_F(DesktopAds, ARewardedAdPaysOnlyWhenClosedAfterItsCountdown) {
    ads::RewardedAd ad(std::string(ads::testunits::Rewarded));
    std::vector<std::string> events;
    ad.onAdLoaded().add([&](const ads::AdUnit&, const ads::AdEventArgs&) { events.push_back("loaded"); });
    ad.onAdOpening().add([&](const ads::AdUnit&, const ads::AdEventArgs&) { events.push_back("opening"); });
    ad.onAdClosed().add([&](const ads::AdUnit&, const ads::AdEventArgs&) { events.push_back("closed"); });
    ad.onUserEarnedReward().add([&](const ads::AdUnit&, const ads::Reward& r) {
        events.push_back("reward " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
    });

    // Paused game: the network runs on real time all the same.
    t.engine().time().timeScale = 0;
    ad.load({});
    // At 60 frames to the second, the load must still be pending after 30 frames and done by 60.
    t.frames(30);
    EXPECT_FALSE(ad.isLoaded()) << "half a second in";
    t.frames(30);
    ASSERT_TRUE(ad.isLoaded());

    ad.show();
    t.frames(1);
    ASSERT_NE(t.world().find("AdClose"), nullptr);
    auto* overlay = t.world().find("AdOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getComponent<eng::Canvas>()->sortOrder, ads::DesktopAdNetwork::OverlayCanvasOrder);
    t.frames(60);
    press("AdClose"); // before the countdown has run out
    EXPECT_EQ(t.world().find("AdClose"), nullptr);
    t.frames(1);
    // Closed about a second in, the ad reports its closing but no reward.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "closed"}));

    events.clear();
    ad.load({});
    t.frames(60);
    ad.show();
    // 360 frames are six seconds, enough for the countdown to run out. The overlay must still be
    // there afterwards, because only the press closes it.
    t.frames(6 * 60);
    ASSERT_NE(t.world().find("AdClose"), nullptr) << "it waits for the player";
    EXPECT_EQ(t.world().find("AdCountdown")->getComponent<eng::Text>()->text, "Reward earned");
    press("AdClose");
    t.frames(1);
    // The handlers registered at the start serve this second round too. The reward is heard before
    // the closing, and its amount is cast to int so that it prints as 1 without decimals.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "reward Reward 1", "closed"}));
}

TEST_F(DesktopAds, AnInterstitialClosesAtOnceAndOneAdIsShownAtATime) {
    ads::InterstitialAd first(std::string(ads::testunits::Interstitial));
    ads::InterstitialAd second(std::string(ads::testunits::Interstitial));
    std::vector<std::string> events;
    for (ads::InterstitialAd* ad : {&first, &second}) {
        const std::string who = ad == &first ? "first " : "second ";
        // who is captured by value because it ends with each pass of the loop, while events
        // outlives both ads' handlers.
        ad->onAdClosed().add([&, who](const ads::AdUnit&, const ads::AdEventArgs&) { events.push_back(who + "closed"); });
        ad->onAdFailedToShow().add(
            [&, who](const ads::AdUnit&, const ads::AdErrorEventArgs&) { events.push_back(who + "failed to show"); });
        ad->load({});
    }
    t.frames(60);
    first.show();
    // The first ad already holds the screen, so this show is refused. Its failure is heard in the
    // next frame, ahead of the first ad's closing, which waits for the press.
    second.show();
    t.frames(1);
    press("AdClose");
    t.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"second failed to show", "first closed"}));
    first.show(); // used up
    t.frames(1);
    EXPECT_EQ(events.back(), "first failed to show");
}

TEST_F(DesktopAds, BannersArePlaceholderStripsInTheirPlaces) {
    ads::BannerView bottom(std::string(ads::testunits::Banner), ads::AdSize::Banner, ads::AdPosition::Bottom);
    ads::BannerView box(std::string(ads::testunits::Banner), ads::AdSize::MediumRectangle, ads::AdPosition::TopRight);
    // A malformed unit ID is accepted here and reported only after load(), through the failure
    // event, whose message names the ID.
    ads::BannerView bad("not-a-unit", ads::AdSize::Banner, ads::AdPosition::Top);
    std::string failure;
    bad.onAdFailedToLoad().add([&](const ads::AdUnit&, const ads::AdFailedToLoadEventArgs& a) { failure = a.message; });
    bottom.load({});
    box.load({});
    bad.load({});
    t.frames(60);
    EXPECT_NE(failure.find("not-a-unit"), std::string::npos);

    eng::GameObject* strip = t.world().find("AdBanner bottom/AdBannerStrip");
    ASSERT_NE(strip, nullptr);
    const eng::Rect r = eng::uiRect(*strip);
    // The strip is three times the nominal size in its label: 320 x 3 = 960 and 50 x 3 = 150. Its
    // y of 0 is the bottom edge, since y grows upwards.
    EXPECT_FLOAT_EQ(r.w, 960);
    EXPECT_FLOAT_EQ(r.h, 150);
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.x + r.w / 2, eng::kCanvasWidth / 2);
    EXPECT_EQ(t.world().find("AdBanner bottom/AdBannerStrip/AdBannerText")->getComponent<eng::Text>()->text, "Ad  320x50");

    eng::GameObject* boxStrip = t.world().find("AdBanner top-right/AdBannerStrip");
    ASSERT_NE(boxStrip, nullptr);
    const eng::Rect b = eng::uiRect(*boxStrip);
    EXPECT_FLOAT_EQ(b.w, 600);
    EXPECT_FLOAT_EQ(b.h, 500);
    // Top right means that the far edges, x + w and y + h, meet the canvas's width and height.
    EXPECT_FLOAT_EQ(b.x + b.w, eng::kCanvasWidth);
    EXPECT_FLOAT_EQ(b.y + b.h, eng::kCanvasHeight);
    EXPECT_EQ(t.world().find("AdBanner top"), nullptr);

    bottom.hide();
    // Hiding takes the strip's object out of the world at once, and show() puts one back under the
    // same name, built from the banner's position.
    EXPECT_EQ(t.world().find("AdBanner bottom"), nullptr);
    bottom.show();
    EXPECT_NE(t.world().find("AdBanner bottom"), nullptr);
    box.destroy();
    EXPECT_EQ(t.world().find("AdBanner top-right"), nullptr);
}

} // namespace
