// The ad controller against a scripted ad network: one controller per run, the ad switch,
// banners per place, the interstitial wait sequence and its decision, rewarded requests and the
// reward action, the handlers' log lines; and the screens' banner behaviour.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "game/GameManager.hpp"
#include "game/pref_keys.hpp"
#include "platform/ads_fake.hpp"
#include "services/BannerHandler.hpp"
#include "services/admanager.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;
using zentrik::admanager;
using zentrik::BannerBoxPos;
namespace ads = platform::ads;
namespace keys = zentrik::keys;

namespace {

// Counts whole-line matches: each true comparison adds 1. A line that merely contains the text
// does not count, which keeps "Video Loading" apart from "Video Loading failed".
std::size_t lines(const eng::log::ScopedCapture& log, std::string_view text) {
    std::size_t n = 0;
    for (const auto& e : log.entries()) n += e.text == text;
    return n;
}

// The controller also loads an interstitial and a rewarded ad at its start, so loads() has to be
// filtered before banners are counted. Banners dropped later stay in this list; liveBanners()
// tells what exists now.
std::vector<ads::FakeAdNetwork::Call> bannerLoads(const ads::FakeAdNetwork& net) {
    std::vector<ads::FakeAdNetwork::Call> out;
    for (const auto& c : net.loads())
        if (c.format == ads::AdFormat::Banner) out.push_back(c);
    return out;
}

// One run of the game with a scripted network: the network is installed before the engine
// exists, as a test of the whole game would do it.
struct AdRun {
    // The member order is a rule here. The network is built and installed before the engine, and
    // since members are destroyed in reverse, the engine goes first and the network outlives it.
    std::shared_ptr<ads::FakeAdNetwork> net = std::make_shared<ads::FakeAdNetwork>();
    ads::ScopedAdNetwork scope{net};
    TestEngine t;
    // Built after the engine, so lines logged while the engine is constructed are not captured.
    eng::log::ScopedCapture log;
    // Not owned; null until addGameManager runs. Tests that run the interstitial sequence call
    // that first.
    eng::GameObject* panel = nullptr;

    // A GameManager holding the ad-wait panel, disabled so its own first frame does not run.
    void addGameManager() {
        panel = t.world().createObject("AdWaitPanel");
        panel->setActive(false);
        auto* gm = t.world().createObject("GameManager")->addComponent<zentrik::GameManager>();
        gm->setEnabled(false);
        // The wait sequence turns this panel on when it starts and off at its decision, so the
        // tests read the sequence's progress from it.
        gm->_adwait_panel = panel;
    }

    // A controller whose editor fields are set before it is created, as a scene would.
    admanager* makeController(const std::function<void(admanager&)>& edit = {}) {
        eng::GameObject* o = t.world().createObject("AdManager");
        // While the object is inactive its components have not woken, so edit can fill the fields
        // first; activating it then starts the controller with them.
        o->setActive(false);
        auto* a = o->addComponent<admanager>();
        if (edit) edit(*a);
        o->setActive(true);
        // Returned before a frame has run, so a test can still mark Halvo ready ahead of the first
        // loads.
        return a;
    }

    // Created, first frame run and the first loads answered.
    admanager* startController(const std::function<void(admanager&)>& edit = {}) {
        admanager* a = makeController(edit);
        // Afterwards the interstitial and the rewarded ad are loaded, provided the network fills
        // them, and their log lines are written.
        t.frames(2);
        return a;
    }

    // The wait sequence through to its decision (1 s of game time and a little).
    void runInterstitialSequence(admanager& a) {
        a.ShowGenericVideoAd();
        // The tests take 30 frames as half a second, so 70 frames are about 1.17 s, just past the
        // 1 s wait.
        t.frames(70);
    }
};

// GoogleTest builds a new fixture for each test, so each starts with its own network, engine and
// log. Inheriting AdRun lets test bodies use its members directly.
class AdController : public ::testing::Test, protected AdRun {};

// ---------------------------------------------------------------------------------------
// one controller per run

class AdControllerScenes : public ::testing::Test {
protected:
    // Writes a small asset tree with two scenes, each holding its own AdManager object. They
    // disagree on removeAllAds, false in the first and true in the second, so a second controller
    // that took effect would change the stored switch from 0 to 1.
    AdControllerScenes() : assets(makeTempDir("assets")) {
        writeFile(assets / "scenes" / "scenes.json", R"(["first", "second"])");
        writeFile(assets / "scenes" / "first.json", R"({"objects": [
            {"name": "AdManager", "components": [{"type": "admanager", "removeAllAds": false,
              "PeltaPriorityInter": true, "HalvoPriorityRewarded": false, "boxbannerpos": 4,
              "bannerAdId5": "pelta-app-pub-11/55", "rewarded_Ad_ID": "pelta-app-pub-11/77"}]}]})");
        writeFile(assets / "scenes" / "second.json", R"({"objects": [
            {"name": "AdManager", "components": [{"type": "admanager", "removeAllAds": true}]}]})");
    }
    // Runs after the test body, where the engine is a local, so the files are removed once the
    // engine that reads them is gone.
    ~AdControllerScenes() override { std::filesystem::remove_all(assets); }
    std::filesystem::path assets;
    std::shared_ptr<ads::FakeAdNetwork> net = std::make_shared<ads::FakeAdNetwork>();
    ads::ScopedAdNetwork scope{net};
};

TEST_F(AdControllerScenes, ASecondControllerRemovesItselfAndTheFirstStays) {
    TestEngine t(assets);
    ASSERT_TRUE(t.engine().start(0));
    t.frames(2);
    admanager* first = admanager::instance;
    ASSERT_NE(first, nullptr);
    // The scene's 4 is the enum's own value and means Center. ShowBoxBanner numbers the places
    // differently: there 4 is the bottom left.
    EXPECT_EQ(first->boxbannerpos, BannerBoxPos::Center) << "editor fields come from the scene";
    EXPECT_EQ(net->loads().back().unitId, "pelta-app-pub-11/77");
    EXPECT_TRUE(keys::RemoveAds.has());
    EXPECT_EQ(keys::RemoveAds.get(), 0);
    const std::size_t loadsBefore = net->loads().size();

    // The second scene's copy says "no ads"; it must neither write the switch nor load anything.
    t.world().requestSceneLoad(1);
    t.frames(3);
    EXPECT_EQ(admanager::instance, first);
    EXPECT_EQ(keys::RemoveAds.get(), 0);
    EXPECT_EQ(net->loads().size(), loadsBefore);
    EXPECT_EQ(net->initializeCount(), 1);
    // Just one controller is left, and it is the one from the first scene, so it has outlived the
    // scene it was made in.
    EXPECT_EQ(t.world().findObjectsOfType<admanager>(), (std::vector<admanager*>{first}));

    // The way back creates the first scene's AdManager once more; that copy has to give way as
    // well.
    t.world().requestSceneLoad(0);
    t.frames(3);
    EXPECT_EQ(t.world().findObjectsOfType<admanager>(), (std::vector<admanager*>{first}));
    EXPECT_EQ(net->loads().size(), loadsBefore);
}

// ---------------------------------------------------------------------------------------
// the ad switch

TEST_F(AdController, RemoveAllAdsStopsBannersAndInterstitialsButNotRewarded) {
    addGameManager();
    admanager* a = startController([](admanager& m) { m.removeAllAds = true; });
    EXPECT_EQ(keys::RemoveAds.get(), 1);

    // callOp reports that the name was found, not that a banner came of it: with ads off all seven
    // calls return true and none loads.
    for (const char* op : {"reqBannerAdBottomLeft", "reqBannerAdBottomRight", "reqBannerAdBottomCentre",
                           "reqBannerAdTopCentre", "reqBannerAdTopLeft", "reqBannerAdTopRight", "ReqBannerAdBox"})
        EXPECT_TRUE(a->callOp(op));
    a->ShowBoxBanner(2);
    t.frames(2);
    EXPECT_TRUE(bannerLoads(*net).empty());

    // The wait panel still comes and goes before each decision; no interstitial is shown.
    for (int round = 0; round < 2; ++round) {
        a->ShowGenericVideoAd();
        EXPECT_TRUE(panel->activeSelf());
        t.frames(70);
        EXPECT_FALSE(panel->activeSelf());
    }
    EXPECT_EQ(net->showCount(ads::AdFormat::Interstitial), 0);
    EXPECT_EQ(lines(log, "Interstitial ad not ready at the moment! Please try again later!"), 0u);

    int rewards = 0;
    a->ShowRewardedVideAdGeneric([&] { ++rewards; });
    EXPECT_EQ(net->showCount(ads::AdFormat::Rewarded), 1);
    // finish() ends the ad as watched; the frame after it lets the controller receive the reward
    // before it is counted.
    net->finish();
    t.frames(1);
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdController, SwitchingAdsOffDropsThePositionalBannersButNotTheBox) {
    admanager* a = startController();
    a->reqBannerAdBottomLeft();
    a->reqBannerAdBottomRight();
    a->reqBannerAdBottomCentre();
    a->reqBannerAdTopLeft();
    a->reqBannerAdTopRight();
    a->reqBannerAdTopCentre();
    a->ReqBannerAdBox();
    t.frames(1);
    ASSERT_EQ(net->visibleBanners().size(), 7u);

    // Of the seven banners shown, the six in corner and centre places are hidden and released, and
    // their slots become null; the box keeps its slot.
    a->RemoveAds(true);
    EXPECT_EQ(keys::RemoveAds.get(), 1);
    const auto left = net->liveBanners();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].size, ads::AdSize::MediumRectangle);
    EXPECT_NE(a->BannerAdBox, nullptr);
    for (auto* slot : {&a->bannerAdBottomLeft, &a->bannerAdBottomRight, &a->bannerAdBottomCentre, &a->bannerAdTopLeft,
                       &a->bannerAdTopRight, &a->bannerAdTopCentre})
        EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(net->hideCount(), 6);

    a->RemoveAds(false);
    EXPECT_EQ(keys::RemoveAds.get(), 0);
    a->reqBannerAdTopLeft();
    EXPECT_EQ(net->liveBanners().size(), 2u);
}

// ---------------------------------------------------------------------------------------
// banners

TEST_F(AdController, EachBannerRequestUsesItsUnitSizeAndPlace) {
    admanager* a = startController([](admanager& m) {
        // Five different units, so a request with the wrong one shows up. The second serves three
        // places: bottom right, bottom centre and top centre.
        m.bannerAdId1 = "pelta-app-pub-9/1";
        m.bannerAdId2 = "pelta-app-pub-9/2";
        m.bannerAdId3 = "pelta-app-pub-9/3";
        m.bannerAdId4 = "pelta-app-pub-9/4";
        m.bannerAdId5 = "pelta-app-pub-9/5";
        m.boxbannerpos = BannerBoxPos::TopRight;
    });
    struct Case {
        const char* op;
        // A pointer to member lets each row name the controller slot that must hold its banner;
        // a->*slot reads it.
        std::unique_ptr<ads::BannerView> admanager::*slot;
        const char* unit;
        ads::AdSize size;
        ads::AdPosition place;
    };
    const Case cases[] = {
        {"reqBannerAdBottomLeft", &admanager::bannerAdBottomLeft, "pelta-app-pub-9/1", ads::AdSize::Banner,
         ads::AdPosition::BottomLeft},
        {"reqBannerAdBottomRight", &admanager::bannerAdBottomRight, "pelta-app-pub-9/2", ads::AdSize::Banner,
         ads::AdPosition::BottomRight},
        {"reqBannerAdBottomCentre", &admanager::bannerAdBottomCentre, "pelta-app-pub-9/2", ads::AdSize::Banner,
         ads::AdPosition::Bottom},
        {"reqBannerAdTopCentre", &admanager::bannerAdTopCentre, "pelta-app-pub-9/2", ads::AdSize::Banner,
         ads::AdPosition::Top},
        {"reqBannerAdTopLeft", &admanager::bannerAdTopLeft, "pelta-app-pub-9/3", ads::AdSize::Banner,
         ads::AdPosition::TopLeft},
        {"reqBannerAdTopRight", &admanager::bannerAdTopRight, "pelta-app-pub-9/4", ads::AdSize::Banner,
         ads::AdPosition::TopRight},
        {"ReqBannerAdBox", &admanager::BannerAdBox, "pelta-app-pub-9/5", ads::AdSize::MediumRectangle,
         ads::AdPosition::TopRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        ASSERT_TRUE(a->callOp(c.op)) << "bindable by name";
        const auto& last = net->loads().back();
        EXPECT_EQ(last.format, ads::AdFormat::Banner);
        EXPECT_EQ(last.unitId, c.unit);
        EXPECT_EQ(last.size, c.size);
        EXPECT_EQ(last.position, c.place);
        ASSERT_NE((a->*c.slot).get(), nullptr);
        // Equal serials show that the slot holds the very banner just loaded, not an earlier one
        // or that of another place.
        EXPECT_EQ((a->*c.slot)->unit().serial(), last.unit);
    }
    EXPECT_EQ(bannerLoads(*net).size(), 7u);
    t.frames(1);
    EXPECT_EQ(lines(log, "Ad Loaded"), 1u + 7u) << "the interstitial and every banner";
}

TEST_F(AdController, RequestingAPlaceTwiceLeavesOneBannerThere) {
    admanager* a = startController();
    a->reqBannerAdTopLeft();
    t.frames(1);
    // Kept as a number because the first banner is dropped by the second request, so its object
    // may not be used afterwards.
    const std::uint64_t first = a->bannerAdTopLeft->unit().serial();
    a->reqBannerAdTopLeft();
    t.frames(1);

    const auto live = net->liveBanners();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].position, ads::AdPosition::TopLeft);
    EXPECT_NE(live[0].unit, first);
    EXPECT_EQ(live[0].unit, a->bannerAdTopLeft->unit().serial());
    EXPECT_EQ(net->hideCount(), 1) << "the first is hidden before it is dropped";
    EXPECT_EQ(bannerLoads(*net).size(), 2u);
}

TEST_F(AdController, HideOperationsDropOnlyAHeldBanner) {
    admanager* a = startController();
    a->reqBannerAdTopRight();
    // Hiding an empty place must not reach the network, so the count stays 0; the held banner
    // below is hidden and dropped, which makes it 1.
    a->hideBannerBottomLeft(); // none there
    EXPECT_EQ(net->hideCount(), 0);
    EXPECT_TRUE(a->callOp("hideBannerTopRight"));
    EXPECT_EQ(a->bannerAdTopRight, nullptr);
    EXPECT_EQ(net->hideCount(), 1);
    EXPECT_TRUE(net->liveBanners().empty());
}

TEST_F(AdController, BoxPlaceFollowsThePositionNumbersAndOnlyTheEditorCentresIt) {
    // No number accepted by ShowBoxBanner leads to Center; here the field sets it. That makes
    // Center a good marker for numbers that must change nothing.
    admanager* a = startController([](admanager& m) { m.boxbannerpos = BannerBoxPos::Center; });
    a->ReqBannerAdBox();
    EXPECT_EQ(net->loads().back().position, ads::AdPosition::Center);

    for (int outside : {8, -1, 100}) {
        SCOPED_TRACE(outside);
        a->ShowBoxBanner(outside);
        EXPECT_EQ(a->boxbannerpos, BannerBoxPos::Center);
        EXPECT_EQ(net->loads().back().position, ads::AdPosition::Center);
    }

    struct Case {
        int number;
        BannerBoxPos pos;
        ads::AdPosition place;
    };
    // Numbers 0 and 4 set different values but end at the same place, bottom left; 1 and 5 share
    // the bottom right. The list is in ShowBoxBanner's numbering, not the enum's own.
    const Case cases[] = {
        {0, BannerBoxPos::CenterLeft, ads::AdPosition::BottomLeft},
        {1, BannerBoxPos::CenterRight, ads::AdPosition::BottomRight},
        {2, BannerBoxPos::Top, ads::AdPosition::Top},
        {3, BannerBoxPos::Bottom, ads::AdPosition::Bottom},
        {4, BannerBoxPos::bottomleft, ads::AdPosition::BottomLeft},
        {5, BannerBoxPos::bottomRight, ads::AdPosition::BottomRight},
        {6, BannerBoxPos::TopLeft, ads::AdPosition::TopLeft},
        {7, BannerBoxPos::TopRight, ads::AdPosition::TopRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(a->callOp("ShowBoxBanner", c.number));
        EXPECT_EQ(a->boxbannerpos, c.pos);
        EXPECT_EQ(net->loads().back().size, ads::AdSize::MediumRectangle);
        EXPECT_EQ(net->loads().back().position, c.place);
    }
    a->ShowBoxBanner(8);
    EXPECT_EQ(a->boxbannerpos, BannerBoxPos::TopRight) << "an outside number keeps the last place";
    EXPECT_EQ(net->liveBanners().size(), 1u);
}

TEST(BannerBoxPlaces, EveryValueHasItsScreenPlace) {
    // CenterLeft and CenterRight have no place of their own and share the bottom corners, so the
    // nine values map to seven places.
    const std::pair<BannerBoxPos, ads::AdPosition> table[] = {
        {BannerBoxPos::bottomleft, ads::AdPosition::BottomLeft},   {BannerBoxPos::bottomRight, ads::AdPosition::BottomRight},
        {BannerBoxPos::TopLeft, ads::AdPosition::TopLeft},         {BannerBoxPos::TopRight, ads::AdPosition::TopRight},
        {BannerBoxPos::Center, ads::AdPosition::Center},           {BannerBoxPos::Top, ads::AdPosition::Top},
        {BannerBoxPos::Bottom, ads::AdPosition::Bottom},           {BannerBoxPos::CenterLeft, ads::AdPosition::BottomLeft},
        {BannerBoxPos::CenterRight, ads::AdPosition::BottomRight},
    };
    for (const auto& [pos, place] : table) {
        SCOPED_TRACE(static_cast<int>(pos));
        EXPECT_EQ(zentrik::screenPlaceOf(pos), place);
    }
}

// ---------------------------------------------------------------------------------------
// interstitial

TEST_F(AdController, PauseAtTimeScaleZeroHoldsTheWaitPanelUntilPlayResumes) {
    addGameManager();
    admanager* a = startController();
    a->ShowGenericVideoAd();
    eng::time().timeScale = 0; // the pause action, right after starting the sequence
    // At 60 frames a second this is ten seconds, yet no game time passes, so the one-second wait
    // does not move and neither the panel nor the ad changes.
    t.frames(600);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(net->showCount(ads::AdFormat::Interstitial), 0);

    eng::time().timeScale = 1;
    t.frames(30);
    EXPECT_TRUE(panel->activeSelf()) << "half a second of game time after resuming";
    // 30 + 40 = 70 frames after resuming, a little over a second of game time, enough for the wait
    // to end.
    t.frames(40);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(net->showCount(ads::AdFormat::Interstitial), 1);
}

TEST(AdControllerDecision, InterstitialFollowsThePriorityFlags) {
    // halvoRewardedAfter reveals the branch taken: the Halvo show path clears the flag, while the
    // other outcomes leave it at the true set before. It is what tells a Halvo show from no show
    // at all, as shows is 0 in both.
    struct Case {
        const char* name;
        bool peltaFirst, halvoFirst, halvoReady, interstitialFills, adsOff;
        int shows;
        bool notReadyLogged;
        bool halvoRewardedAfter; // starts true
    };
    // The fallbacks differ. Pelta first with nothing loaded tries Halvo and logs the line when
    // Halvo is not ready; Halvo first falls to Pelta and stays silent when that is not loaded
    // either. With ads off the Pelta path neither shows nor logs.
    const Case cases[] = {
        {"pelta, loaded", true, false, false, true, false, 1, false, true},
        {"pelta, not loaded, falls to halvo, not ready", true, false, false, false, false, 0, true, true},
        {"pelta, not loaded, falls to halvo, ready", true, false, true, false, false, 0, false, false},
        {"pelta, loaded, ads off", true, false, false, true, true, 0, false, true},
        {"pelta, not loaded, ads off", true, false, false, false, true, 0, false, true},
        {"halvo, ready", false, true, true, true, false, 0, false, false},
        {"halvo, not ready, falls to pelta", false, true, false, true, false, 1, false, true},
        {"halvo, not ready, pelta not loaded", false, true, false, false, false, 0, false, true},
        {"neither flag: the panel only", false, false, false, true, false, 0, false, true},
        {"neither flag, halvo ready", false, false, true, true, false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun r;
        r.addGameManager();
        // Must come before the controller's first frames, in which its one interstitial load is
        // made and answered.
        r.net->setFill(ads::AdFormat::Interstitial, c.interstitialFills);
        admanager* a = r.makeController([&](admanager& m) {
            m.PeltaPriorityInter = c.peltaFirst;
            m.HalvoPriorityInter = c.halvoFirst;
            m.removeAllAds = c.adsOff;
        });
        if (c.halvoReady) a->OnHalvoAdsAdLoaded("video");
        a->halvoRewarded = true;
        r.t.frames(2);

        a->ShowGenericVideoAd();
        EXPECT_TRUE(r.panel->activeSelf());
        r.t.frames(70);
        EXPECT_FALSE(r.panel->activeSelf());
        EXPECT_EQ(r.net->showCount(ads::AdFormat::Interstitial), c.shows);
        EXPECT_EQ(lines(r.log, "Interstitial ad not ready at the moment! Please try again later!"),
                  c.notReadyLogged ? 1u : 0u);
        EXPECT_EQ(a->halvoRewarded, c.halvoRewardedAfter);
        EXPECT_EQ(r.net->loadCount(ads::AdFormat::Interstitial), 1) << "a failed load is not retried";
    }
}

TEST_F(AdController, AClosedInterstitialRequestsExactlyOneNewOne) {
    addGameManager();
    admanager* a = startController();
    runInterstitialSequence(*a);
    ASSERT_EQ(net->showCount(ads::AdFormat::Interstitial), 1);
    t.frames(1);
    EXPECT_EQ(lines(log, "HandleAdOpened event received"), 1u);
    // Opening the ad must not request the next one: the count is still 1 here and reaches 2 on
    // close.
    EXPECT_EQ(net->loadCount(ads::AdFormat::Interstitial), 1);

    net->finish();
    t.frames(1);
    EXPECT_EQ(lines(log, "Ad Closed"), 1u);
    EXPECT_EQ(net->loadCount(ads::AdFormat::Interstitial), 2);
    // Further frames give a second request time to appear; the count must stay at 2.
    t.frames(30);
    EXPECT_EQ(net->loadCount(ads::AdFormat::Interstitial), 2);

    // The new one is the one shown next time.
    const std::uint64_t fresh = a->interstitial->unit().serial();
    runInterstitialSequence(*a);
    ASSERT_EQ(net->showCount(ads::AdFormat::Interstitial), 2);
    EXPECT_EQ(net->shows().back().unit, fresh);
}

// ---------------------------------------------------------------------------------------
// rewarded

TEST(AdControllerDecision, RewardedFollowsThePriorityFlags) {
    // extraLoads counts rewarded loads beyond the one made at the start, so a reload expects 1 + 1
    // = 2. halvoRewarded is true when the Halvo path was taken; a null logLine means neither
    // message may appear.
    struct Case {
        const char* name;
        bool halvoFirst, peltaFirst, halvoReady, rewardedFills;
        int shows;
        int extraLoads;
        const char* logLine; // or null
        bool halvoRewarded;
    };
    // A missing Pelta ad is loaded again in either order, but the message differs. With Pelta
    // first, Halvo still gets its turn after the reload, and a ready Halvo takes the place of the
    // message.
    const Case cases[] = {
        {"halvo first, not ready, loaded: pelta shows", true, false, false, true, 1, 0, nullptr, false},
        {"halvo first, not ready, not loaded: pelta reloads", true, false, false, false, 0, 1,
         "Rewarded Video ad not loaded", false},
        {"halvo first, ready", true, false, true, true, 0, 0, nullptr, true},
        {"pelta first, loaded", false, true, false, true, 1, 0, nullptr, false},
        {"pelta first, not loaded: reported and reloaded", false, true, false, false, 0, 1,
         "Rewarded video is not ready at the moment! Please try again later!", false},
        {"pelta first, not loaded, halvo ready", false, true, true, false, 0, 1, nullptr, true},
        {"neither flag: the action is only stored", false, false, false, true, 0, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun r;
        r.net->setFill(ads::AdFormat::Rewarded, c.rewardedFills);
        admanager* a = r.makeController([&](admanager& m) {
            m.HalvoPriorityRewarded = c.halvoFirst;
            m.PeltaPriorityRewarded = c.peltaFirst;
        });
        if (c.halvoReady) a->OnHalvoAdsAdLoaded("rewardedVideo");
        r.t.frames(2);
        auto& n = r.net;
        auto& caseLog = r.log;
        ASSERT_EQ(n->loadCount(ads::AdFormat::Rewarded), 1);

        int rewards = 0;
        a->ShowRewardedVideAdGeneric([&] { ++rewards; });
        EXPECT_EQ(n->showCount(ads::AdFormat::Rewarded), c.shows);
        EXPECT_EQ(n->loadCount(ads::AdFormat::Rewarded), 1 + c.extraLoads);
        EXPECT_EQ(a->halvoRewarded, c.halvoRewarded);
        if (c.logLine) {
            EXPECT_EQ(lines(caseLog, c.logLine), 1u);
        }
        // The sum over both messages catches the wrong one being logged in addition to the right
        // one, or either when none is due.
        EXPECT_EQ(lines(caseLog, "Rewarded Video ad not loaded") + lines(caseLog,
                  "Rewarded video is not ready at the moment! Please try again later!"), c.logLine ? 1u : 0u);
        ASSERT_TRUE(a->myAction) << "stored whatever follows";
        // Run by hand: the ad shown in some rows has not finished, so the count of 1 comes from
        // this call alone and proves that the stored action is the caller's.
        a->myAction();
        EXPECT_EQ(rewards, 1);
    }
}

TEST_F(AdController, TheRewardedAdIsLoadedAgainAfterItClosesSoASecondReviveWorks) {
    admanager* a = startController();
    int rewards = 0;
    // All counts are totals since the start: in round 2 they are two shows, two rewards and three
    // loads, the first load having been made at the start.
    for (int revive = 1; revive <= 3; ++revive) {
        SCOPED_TRACE(revive);
        ASSERT_TRUE(a->rewardedAd->isLoaded());
        a->ShowRewardedVideAdGeneric([&] { ++rewards; });
        EXPECT_EQ(net->showCount(ads::AdFormat::Rewarded), revive);
        t.frames(1);
        EXPECT_EQ(lines(log, "Video Loading"), static_cast<std::size_t>(revive));
        net->finish();
        t.frames(1);
        EXPECT_EQ(rewards, revive);
        EXPECT_EQ(lines(log, "Video Closed"), static_cast<std::size_t>(revive));
        EXPECT_EQ(net->loadCount(ads::AdFormat::Rewarded), 1 + revive) << "reloaded on close";
        // Gives the reload time to be answered, as the next round begins by asserting that the ad
        // is loaded.
        t.frames(1);
    }
    EXPECT_EQ(net->showCount(ads::AdFormat::Rewarded), 3);
}

TEST_F(AdController, RegisteringAgainOnEveryLoadStillRunsTheRewardOncePerReward) {
    addGameManager();
    net->setFill(ads::AdFormat::Rewarded, false);
    admanager* a = startController();
    int rewards = 0;
    // Requests that find no ad, on both paths, each load again and register again.
    for (int i = 0; i < 3; ++i) {
        a->PeltaPriorityRewarded = true;
        // Round 1 alone puts Halvo first, as 1 % 2 is 1; rounds 0 and 2 go by the Pelta flag. None
        // of them finds an ad, so each loads again.
        a->HalvoPriorityRewarded = i % 2 == 1;
        a->ShowRewardedVideAdGeneric([&] { ++rewards; });
        t.frames(1);
    }
    // Interstitial closes register the failed-to-show handler on the rewarded ad again.
    for (int i = 0; i < 2; ++i) {
        runInterstitialSequence(*a);
        net->finish();
        t.frames(2);
    }
    // One load at the start plus three from the loop, each answered by a failure. Handlers
    // registered several times must still log once per failure, or the line count would exceed 4.
    EXPECT_EQ(net->loadCount(ads::AdFormat::Rewarded), 4);
    EXPECT_EQ(lines(log, "Video not loaded"), 4u) << "one log line per failed load";

    net->setFill(ads::AdFormat::Rewarded, true);
    a->ShowRewardedVideAdGeneric([&] { ++rewards; }); // not loaded yet: loads
    t.frames(1);
    EXPECT_EQ(lines(log, "Video Loaded"), 1u);

    // The failed show runs the handler that both interstitial closes registered again; it too must
    // log just once.
    net->setShowFailure("no window");
    a->ShowRewardedVideAdGeneric([&] { ++rewards; });
    t.frames(1);
    EXPECT_EQ(lines(log, "Video Loading failed"), 1u);
    net->setShowFailure(std::nullopt);

    a->ShowRewardedVideAdGeneric([&] { ++rewards; });
    t.frames(1);
    EXPECT_EQ(lines(log, "Video Loading"), 1u);
    net->finish();
    t.frames(1);
    // Six requests each left an action, yet the one ad watched to its end pays once: repeated
    // registration neither multiplies the reward nor keeps older actions alive.
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(lines(log, "i got the reward from pelta"), 1u);
    EXPECT_EQ(lines(log, "Video Closed"), 1u);
}

TEST(AdControllerRewarded, NoRewardWithoutAnEarnedReward) {
    struct Case {
        const char* name;
        bool earns;
        bool closeEarly;
    };
    // The rows separate the two conditions: the first would earn the reward but is closed too
    // soon, the second runs to its end without a grant.
    const Case cases[] = {
        {"closed before its end", true, true},
        {"watched, but the network grants nothing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun r;
        admanager* a = r.startController();
        r.net->setNextRewardEarned(c.earns);
        int rewards = 0;
        a->ShowRewardedVideAdGeneric([&] { ++rewards; });
        ASSERT_TRUE(r.net->showing());
        if (c.closeEarly)
            r.net->close();
        else
            r.net->finish();
        r.t.frames(2);
        EXPECT_EQ(rewards, 0);
        EXPECT_EQ(lines(r.log, "i got the reward from pelta"), 0u);
        // Closing is reported in both cases, so loading the next ad depends on the close and not
        // on the reward.
        EXPECT_EQ(lines(r.log, "Video Closed"), 1u);
        EXPECT_TRUE(a->rewardedAd->isLoaded()) << "loaded again for the next offer";
    }
}

TEST_F(AdController, ALaterRequestReplacesTheRewardAction) {
    admanager* a = startController();
    std::vector<int> ran;
    a->PeltaPriorityRewarded = false; // stores only
    a->ShowRewardedVideAdGeneric([&] { ran.push_back(1); });
    a->PeltaPriorityRewarded = true;
    a->ShowRewardedVideAdGeneric([&] { ran.push_back(2); });
    net->finish();
    t.frames(1);
    // The list would be {1} if the first action had stayed and {1, 2} if actions were added up.
    EXPECT_EQ(ran, (std::vector<int>{2}));
}

// ---------------------------------------------------------------------------------------
// log lines

TEST(AdControllerLog, HandlersAndHalvoEntriesLogTheirLines) {
    using Sev = eng::log::Severity;
    // Either function may be empty: rows about the first loads need no act, and rows without a
    // special answer need no network step. The loop tests each before calling.
    struct Case {
        const char* name;
        std::function<void(ads::FakeAdNetwork&)> network; // before the controller starts
        std::function<void(admanager&, ads::FakeAdNetwork&)> act;
        const char* line;
        Sev severity;
    };
    // The escape \x60 is the ASCII backtick, which the logged text has where an apostrophe would
    // be expected; lines are compared exactly, so the two are not interchangeable.
    const Case cases[] = {
        {"interstitial fails to load", [](ads::FakeAdNetwork& n) { n.setFill(ads::AdFormat::Interstitial, false); },
         nullptr, "couldn\x60t load ad", Sev::Info},
        {"banner fails to load", [](ads::FakeAdNetwork& n) { n.setFill(ads::AdFormat::Banner, false); },
         [](admanager& a, ads::FakeAdNetwork&) { a.reqBannerAdBottomCentre(); }, "couldn\x60t load ad", Sev::Info},
        {"interstitial loads", nullptr, nullptr, "Ad Loaded", Sev::Info},
        {"rewarded loads", nullptr, nullptr, "Video Loaded", Sev::Info},
        {"rewarded fails to load", [](ads::FakeAdNetwork& n) { n.setFill(ads::AdFormat::Rewarded, false); }, nullptr,
         "Video not loaded", Sev::Info},
        {"rewarded opens", nullptr, [](admanager& a, ads::FakeAdNetwork&) { a.ShowRewardedVideAdGeneric([] {}); },
         "Video Loading", Sev::Info},
        {"rewarded fails to show", [](ads::FakeAdNetwork& n) { n.setShowFailure("busy"); },
         [](admanager& a, ads::FakeAdNetwork&) { a.ShowRewardedVideAdGeneric([] {}); }, "Video Loading failed",
         Sev::Info},
        {"rewarded pays", nullptr,
         [](admanager& a, ads::FakeAdNetwork& n) {
             a.ShowRewardedVideAdGeneric([] {});
             n.finish();
         },
         "i got the reward from pelta", Sev::Info},
        {"halvo initialised", nullptr, [](admanager& a, ads::FakeAdNetwork&) { a.OnInitializationComplete(); },
         "Halvo Ads initialization Completed", Sev::Error},
        {"halvo loaded", nullptr, [](admanager& a, ads::FakeAdNetwork&) { a.OnHalvoAdsAdLoaded("video"); },
         "Halvo Ads loaded video", Sev::Error},
        {"halvo show start", nullptr, [](admanager& a, ads::FakeAdNetwork&) { a.OnHalvoAdsShowStart("video"); },
         "Halvo Ads show start video", Sev::Error},
        {"halvo clicked", nullptr, [](admanager& a, ads::FakeAdNetwork&) { a.OnHalvoAdsShowClick("video"); },
         "Halvo Ads show Clicked video", Sev::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdRun r;
        if (c.network) c.network(*r.net);
        admanager* a = r.startController();
        if (c.act) c.act(*a, *r.net);
        // Events raised by act are delivered in later frames, so the log is read after two of
        // them.
        r.t.frames(2);
        std::size_t found = 0;
        for (const auto& entry : r.log.entries())
            if (entry.text == c.line) {
                ++found;
                EXPECT_EQ(entry.severity, c.severity);
            }
        // Exactly one match. In the banner row this holds because the interstitial still loads;
        // otherwise it would write the same line.
        EXPECT_EQ(found, 1u);
    }
}

TEST_F(AdController, HalvoLoadedMakesItReady) {
    admanager* a = startController();
    EXPECT_FALSE(a->IsReady);
    EXPECT_TRUE(a->callOp("OnHalvoAdsAdLoaded", std::string("video")));
    EXPECT_TRUE(a->IsReady);
}

// ---------------------------------------------------------------------------------------
// BannerHandler

class BannerScreens : public ::testing::Test, protected AdRun {
protected:
    // A shown screen carrying a BannerHandler with these flags.
    zentrik::BannerHandler* makeScreen(const std::function<void(zentrik::BannerHandler&)> edit) {
        eng::GameObject* o = t.world().createObject("Screen");
        // The same order as in makeController: the flags are set while the object is inactive, so
        // they are in place when activation starts the handler.
        o->setActive(false);
        auto* h = o->addComponent<zentrik::BannerHandler>();
        edit(*h);
        o->setActive(true);
        return h;
    }
};

TEST_F(BannerScreens, AShownScreenRequestsItsBannersInOrderShortlyAfter) {
    admanager* a = startController([](admanager& m) {
        m.bannerAdId1 = "pelta-app-pub-9/1";
        m.bannerAdId3 = "pelta-app-pub-9/3";
        m.bannerAdId4 = "pelta-app-pub-9/4";
    });
    makeScreen([](zentrik::BannerHandler& h) {
        // The flags are set in a different order than the requests are expected, so the order
        // checked below is the handler's own.
        h.bannerTopCentre = h.bannerBottomCentre = h.bannerTopRight = h.bannerTopLeft = true;
        h.bannerBottomRight = h.bannerBottomLeft = h.BannerBox = true;
        h.bannerBoxPos = 7;
    });
    EXPECT_TRUE(bannerLoads(*net).empty()) << "a delayed call, not at once";
    t.frames(2);

    std::vector<ads::AdPosition> order;
    for (const auto& c : bannerLoads(*net)) order.push_back(c.position);
    // The top right appears twice: once for the small banner and last for the box, which position
    // 7 sends there as well.
    EXPECT_EQ(order, (std::vector<ads::AdPosition>{ads::AdPosition::BottomLeft, ads::AdPosition::BottomRight,
                                                   ads::AdPosition::TopLeft, ads::AdPosition::TopRight,
                                                   ads::AdPosition::Bottom, ads::AdPosition::Top,
                                                   ads::AdPosition::TopRight}));
    EXPECT_EQ(bannerLoads(*net).back().size, ads::AdSize::MediumRectangle);
    EXPECT_EQ(a->boxbannerpos, BannerBoxPos::TopRight);
    EXPECT_EQ(bannerLoads(*net)[0].unitId, "pelta-app-pub-9/1");
    EXPECT_EQ(net->visibleBanners().size(), 7u);
}

TEST_F(BannerScreens, ABoxPositionOutsideTheTableKeepsTheControllersPlace) {
    admanager* a = startController([](admanager& m) { m.boxbannerpos = BannerBoxPos::Center; });
    makeScreen([](zentrik::BannerHandler& h) {
        h.BannerBox = true;
        // The valid numbers are 0 to 7, so 9 leaves the controller's Center. The box is still
        // requested.
        h.bannerBoxPos = 9;
    });
    t.frames(2);
    EXPECT_EQ(a->boxbannerpos, BannerBoxPos::Center);
    ASSERT_EQ(bannerLoads(*net).size(), 1u);
    EXPECT_EQ(bannerLoads(*net)[0].position, ads::AdPosition::Center);
}

TEST_F(BannerScreens, HidingAScreenDropsItsOwnBannersOnly) {
    admanager* a = startController();
    a->reqBannerAdTopRight(); // another screen's
    zentrik::BannerHandler* h = makeScreen([](zentrik::BannerHandler& b) {
        b.bannerBottomLeft = true;
        b.BannerBox = true;
    });
    t.frames(2);
    ASSERT_EQ(net->liveBanners().size(), 3u);

    // Hiding works at once, without a frame. The box is dropped here, unlike in RemoveAds(true),
    // because this screen asked for it.
    h->gameObject().setActive(false);
    EXPECT_EQ(a->bannerAdBottomLeft, nullptr);
    EXPECT_EQ(a->BannerAdBox, nullptr);
    ASSERT_NE(a->bannerAdTopRight, nullptr);
    const auto left = net->liveBanners();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].position, ads::AdPosition::TopRight);
    EXPECT_EQ(net->hideCount(), 2);
}

TEST_F(BannerScreens, HidingAScreenWhoseBannersWereNeverMadeDoesNothing) {
    admanager* a = startController();
    a->reqBannerAdTopRight();
    const std::size_t entries = log.entries().size();
    // Hidden before its delayed request came due: the controller holds none of its banners.
    zentrik::BannerHandler* h = makeScreen([](zentrik::BannerHandler& b) {
        // bannerTopRight is left out because that banner stands for another screen's and must
        // survive.
        b.bannerBottomLeft = b.bannerBottomRight = b.bannerBottomCentre = true;
        b.bannerTopLeft = b.bannerTopCentre = b.BannerBox = true;
    });
    h->gameObject().setActive(false);
    EXPECT_EQ(net->hideCount(), 0);
    EXPECT_EQ(net->releaseCount(), 0);
    EXPECT_NE(a->bannerAdTopRight, nullptr);
    EXPECT_EQ(log.entries().size(), entries) << "nothing logged";
}

TEST(BannerScreensAlone, WithoutAControllerAScreenDoesNothing) {
    // makeController is not called here, so there is no controller for the screen to find; showing
    // it, its delayed request and hiding it must all cope with that.
    AdRun r;
    eng::GameObject* o = r.t.world().createObject("Screen");
    o->setActive(false);
    auto* h = o->addComponent<zentrik::BannerHandler>();
    h->bannerBottomLeft = h->BannerBox = true;
    o->setActive(true);
    r.t.frames(2);
    o->setActive(false);
    r.t.frames(1);
    EXPECT_TRUE(r.net->loads().empty());
    for (const auto& e : r.log.entries()) EXPECT_NE(e.severity, eng::log::Severity::Error) << e.text;
}

} // namespace
