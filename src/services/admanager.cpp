#include "services/admanager.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/world.hpp"
#include "game/GameManager.hpp"
#include "game/pref_keys.hpp"

namespace zentrik {

namespace ads = platform::ads;

static_assert(keys::RemoveAds.name == admanager::removeAds, "the ad switch is one preference key");

namespace {
// The network's lists add a call per registration; the controller keeps one per event.
template <class Args, class Fn> void registerOnce(ads::AdEvent<Args>& list, ads::HandlerId& slot, Fn fn) {
    list.remove(slot);
    slot = list.add(std::move(fn));
}
} // namespace

admanager* admanager::instance = nullptr;
static eng::ProcessReset resetAdmanager([] { admanager::instance = nullptr; });

ENG_CLASS(admanager) {
    c.field("removeAllAds", &admanager::removeAllAds);
    c.field("PeltaPriorityInter", &admanager::PeltaPriorityInter);
    c.field("HalvoPriorityInter", &admanager::HalvoPriorityInter);
    c.field("PeltaPriorityRewarded", &admanager::PeltaPriorityRewarded);
    c.field("HalvoPriorityRewarded", &admanager::HalvoPriorityRewarded);
    c.field("AppID", &admanager::AppID);
    c.field("bannerAdId1", &admanager::bannerAdId1);
    c.field("bannerAdId2", &admanager::bannerAdId2);
    c.field("bannerAdId3", &admanager::bannerAdId3);
    c.field("bannerAdId4", &admanager::bannerAdId4);
    c.field("bannerAdId5", &admanager::bannerAdId5);
    c.field("InterstitialAdID", &admanager::InterstitialAdID);
    c.field("rewarded_Ad_ID", &admanager::rewarded_Ad_ID);
    c.field("boxbannerpos", &admanager::boxbannerpos);

    c.op("RemoveAds", &admanager::RemoveAds);
    c.op("reqBannerAdBottomLeft", &admanager::reqBannerAdBottomLeft);
    c.op("reqBannerAdBottomRight", &admanager::reqBannerAdBottomRight);
    c.op("reqBannerAdBottomCentre", &admanager::reqBannerAdBottomCentre);
    c.op("reqBannerAdTopCentre", &admanager::reqBannerAdTopCentre);
    c.op("reqBannerAdTopLeft", &admanager::reqBannerAdTopLeft);
    c.op("reqBannerAdTopRight", &admanager::reqBannerAdTopRight);
    c.op("ReqBannerAdBox", &admanager::ReqBannerAdBox);
    c.op("hideBannerBottomLeft", &admanager::hideBannerBottomLeft);
    c.op("hideBannerBottomRight", &admanager::hideBannerBottomRight);
    c.op("hideBannerBottomCentre", &admanager::hideBannerBottomCentre);
    c.op("hideBannerTopCentre", &admanager::hideBannerTopCentre);
    c.op("hideBannerTopLeft", &admanager::hideBannerTopLeft);
    c.op("hideBannerTopRight", &admanager::hideBannerTopRight);
    c.op("HideBannerAdBox", &admanager::HideBannerAdBox);
    c.op("ShowBoxBanner", &admanager::ShowBoxBanner);
    c.op("ShowGenericVideoAd", &admanager::ShowGenericVideoAd);
    c.op("OnInitializationComplete", &admanager::OnInitializationComplete);
    c.op("OnHalvoAdsAdLoaded", &admanager::OnHalvoAdsAdLoaded);
    c.op("OnHalvoAdsShowStart", &admanager::OnHalvoAdsShowStart);
    c.op("OnHalvoAdsShowClick", &admanager::OnHalvoAdsShowClick);
}

// ---------------------------------------------------------------------------------------
// box places

bool boxPosFromNumber(int number, BannerBoxPos& out) {
    static constexpr BannerBoxPos table[8] = {
        BannerBoxPos::CenterLeft, BannerBoxPos::CenterRight, BannerBoxPos::Top,     BannerBoxPos::Bottom,
        BannerBoxPos::bottomleft, BannerBoxPos::bottomRight, BannerBoxPos::TopLeft, BannerBoxPos::TopRight,
    };
    if (number < 0 || number > 7) return false;
    out = table[number];
    return true;
}

ads::AdPosition screenPlaceOf(BannerBoxPos pos) {
    switch (pos) {
    case BannerBoxPos::bottomleft: return ads::AdPosition::BottomLeft;
    case BannerBoxPos::bottomRight: return ads::AdPosition::BottomRight;
    case BannerBoxPos::TopLeft: return ads::AdPosition::TopLeft;
    case BannerBoxPos::TopRight: return ads::AdPosition::TopRight;
    case BannerBoxPos::Center: return ads::AdPosition::Center;
    case BannerBoxPos::Top: return ads::AdPosition::Top;
    case BannerBoxPos::Bottom: return ads::AdPosition::Bottom;
    case BannerBoxPos::CenterLeft: return ads::AdPosition::BottomLeft;
    case BannerBoxPos::CenterRight: return ads::AdPosition::BottomRight;
    }
    // A number the editor should not hold: the box stays out of the play area's middle.
    return ads::AdPosition::Bottom;
}

// ---------------------------------------------------------------------------------------
// life

void admanager::onCreate() {
    if (instance && instance != this) {
        world().destroy(gameObject());
        return;
    }
    RemoveAds(removeAllAds);
    instance = this;
    world().keepOnLoad(gameObject());
    Initialization();
    rewardedAd = std::make_unique<ads::RewardedAd>(rewarded_Ad_ID);
}

void admanager::onStart() {
    // A second copy is still here until the end of its frame; it must not load anything.
    if (instance != this) return;
    RequestInterstital();
    RequestRewardVideo();
}

void admanager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void admanager::Initialization() {
    ads::initialize([](const ads::InitializationStatus&) {});
}

bool admanager::CanShowAds() { return !keys::RemoveAds.has() || keys::RemoveAds.get() == 0; }

void admanager::RemoveAds(bool remove) {
    keys::RemoveAds.set(remove ? 1 : 0);
    if (!remove) return;
    hideBannerBottomLeft();
    hideBannerBottomRight();
    hideBannerBottomCentre();
    hideBannerTopLeft();
    hideBannerTopRight();
    hideBannerTopCentre();
}

// ---------------------------------------------------------------------------------------
// banners

void admanager::requestBanner(std::unique_ptr<ads::BannerView>& slot, const std::string& unitId, ads::AdSize size,
                              ads::AdPosition place) {
    for (;;) {
        if (!CanShowAds()) return;
        if (!slot) break;
        slot->hide();
        slot.reset();
    }
    slot = std::make_unique<ads::BannerView>(unitId, size, place);
    slot->onAdLoaded().add([this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleOnAdLoaded(s, a); });
    slot->onAdFailedToLoad().add(
        [this](const ads::AdUnit& s, const ads::AdFailedToLoadEventArgs& a) { HandleOnAdFailedToLoad(s, a); });
    slot->load(ads::AdRequest{});
}

void admanager::hideBanner(std::unique_ptr<ads::BannerView>& slot) {
    if (!slot) return;
    slot->hide();
    slot.reset();
}

void admanager::reqBannerAdBottomLeft() {
    requestBanner(bannerAdBottomLeft, bannerAdId1, ads::AdSize::Banner, ads::AdPosition::BottomLeft);
}
void admanager::reqBannerAdBottomRight() {
    requestBanner(bannerAdBottomRight, bannerAdId2, ads::AdSize::Banner, ads::AdPosition::BottomRight);
}
void admanager::reqBannerAdBottomCentre() {
    requestBanner(bannerAdBottomCentre, bannerAdId2, ads::AdSize::Banner, ads::AdPosition::Bottom);
}
void admanager::reqBannerAdTopCentre() {
    requestBanner(bannerAdTopCentre, bannerAdId2, ads::AdSize::Banner, ads::AdPosition::Top);
}
void admanager::reqBannerAdTopLeft() {
    requestBanner(bannerAdTopLeft, bannerAdId3, ads::AdSize::Banner, ads::AdPosition::TopLeft);
}
void admanager::reqBannerAdTopRight() {
    requestBanner(bannerAdTopRight, bannerAdId4, ads::AdSize::Banner, ads::AdPosition::TopRight);
}
void admanager::ReqBannerAdBox() {
    requestBanner(BannerAdBox, bannerAdId5, ads::AdSize::MediumRectangle, screenPlaceOf(boxbannerpos));
}

void admanager::hideBannerBottomLeft() { hideBanner(bannerAdBottomLeft); }
void admanager::hideBannerBottomRight() { hideBanner(bannerAdBottomRight); }
void admanager::hideBannerBottomCentre() { hideBanner(bannerAdBottomCentre); }
void admanager::hideBannerTopCentre() { hideBanner(bannerAdTopCentre); }
void admanager::hideBannerTopLeft() { hideBanner(bannerAdTopLeft); }
void admanager::hideBannerTopRight() { hideBanner(bannerAdTopRight); }
void admanager::HideBannerAdBox() { hideBanner(BannerAdBox); }

void admanager::ShowBoxBanner(int i) {
    boxPosFromNumber(i, boxbannerpos);
    ReqBannerAdBox();
}

// ---------------------------------------------------------------------------------------
// interstitial

void admanager::ShowGenericVideoAd() { startSequence(_Genaric_Wait()); }

eng::Sequence admanager::_Genaric_Wait() {
    if (GameManager* gm = world().findObjectOfType<GameManager>(); gm && gm->_adwait_panel)
        gm->_adwait_panel->setActive(true);
    co_await eng::seconds(1);
    if (GameManager* gm = world().findObjectOfType<GameManager>(); gm && gm->_adwait_panel)
        gm->_adwait_panel->setActive(false);

    if (PeltaPriorityInter) {
        if (interstitial && interstitial->isLoaded())
            ShowPeltaInterstitialAd();
        else
            ShowHalvoInterstitial();
    } else if (HalvoPriorityInter) {
        if (IsReady)
            ShowHalvoInterstitial();
        else
            ShowPeltaInterstitialAd();
    }
}

void admanager::RequestInterstital() {
    interstitial = std::make_unique<ads::InterstitialAd>(InterstitialAdID);
    interstitial->onAdLoaded().add([this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleOnAdLoaded(s, a); });
    interstitial->onAdFailedToLoad().add(
        [this](const ads::AdUnit& s, const ads::AdFailedToLoadEventArgs& a) { HandleOnAdFailedToLoad(s, a); });
    interstitial->onAdOpening().add([this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleOnAdOpened(s, a); });
    interstitial->onAdClosed().add([this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleOnAdClosed(s, a); });
    // The same handler as RequestRewardVideo's: one registration between them, so one failed
    // show logs once.
    if (rewardedAd)
        registerOnce(rewardedAd->onAdFailedToShow(), rewardedHandlers_.failedToShow,
                     [this](const ads::AdUnit& s, const ads::AdErrorEventArgs& a) { HandleRewardedAdFailedToShow(s, a); });
    interstitial->load(ads::AdRequest{});
}

void admanager::ShowPeltaInterstitialAd() {
    if (CanShowAds() && interstitial && interstitial->isLoaded()) interstitial->show();
}

void admanager::ShowHalvoInterstitial() {
    if (!CanShowAds()) return;
    if (IsReady)
        halvoRewarded = false;
    else
        eng::log::info("Interstitial ad not ready at the moment! Please try again later!");
}

// ---------------------------------------------------------------------------------------
// rewarded

void admanager::RequestRewardVideo() {
    if (!rewardedAd) return;
    rewardedAd->load(ads::AdRequest{});
    RewardedHandlers& h = rewardedHandlers_;
    registerOnce(rewardedAd->onAdLoaded(), h.loaded,
                 [this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleRewardedAdLoaded(s, a); });
    registerOnce(rewardedAd->onAdClosed(), h.closed,
                 [this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleRewardedAdClosed(s, a); });
    registerOnce(rewardedAd->onAdOpening(), h.opening,
                 [this](const ads::AdUnit& s, const ads::AdEventArgs& a) { HandleRewardedAdOpening(s, a); });
    registerOnce(rewardedAd->onAdFailedToLoad(), h.failedToLoad,
                 [this](const ads::AdUnit& s, const ads::AdFailedToLoadEventArgs& a) { HandleRewardedAdFailedToLoad(s, a); });
    registerOnce(rewardedAd->onUserEarnedReward(), h.earned,
                 [this](const ads::AdUnit& s, const ads::Reward& a) { HandleUserEarnedReward(s, a); });
    registerOnce(rewardedAd->onAdFailedToShow(), h.failedToShow,
                 [this](const ads::AdUnit& s, const ads::AdErrorEventArgs& a) { HandleRewardedAdFailedToShow(s, a); });
}

void admanager::ShowRewardedVideAdGeneric(std::function<void()> rewardaction) {
    myAction = std::move(rewardaction);
    if (HalvoPriorityRewarded) {
        if (!IsReady)
            ShowPeltaRewarded();
        else
            halvoRewarded = true;
        return;
    }
    if (PeltaPriorityRewarded) {
        if (rewardedAd && rewardedAd->isLoaded()) {
            ShowPeltaRewarded();
        } else {
            ShowHalvoRewardedVideo();
            // Without a new load this path would never have an ad to show again.
            RequestRewardVideo();
        }
    }
}

void admanager::ShowPeltaRewarded() {
    if (rewardedAd && rewardedAd->isLoaded()) {
        rewardedAd->show();
        return;
    }
    RequestRewardVideo();
    eng::log::info("Rewarded Video ad not loaded");
}

void admanager::ShowHalvoRewardedVideo() {
    if (IsReady)
        halvoRewarded = true;
    else
        eng::log::info("Rewarded video is not ready at the moment! Please try again later!");
}

// ---------------------------------------------------------------------------------------
// network events

void admanager::HandleOnAdLoaded(const ads::AdUnit&, const ads::AdEventArgs&) { eng::log::info("Ad Loaded"); }

void admanager::HandleOnAdFailedToLoad(const ads::AdUnit&, const ads::AdFailedToLoadEventArgs&) {
    eng::log::info("couldn`t load ad");
}

void admanager::HandleOnAdOpened(const ads::AdUnit&, const ads::AdEventArgs&) {
    eng::log::info("HandleAdOpened event received");
}

void admanager::HandleOnAdClosed(const ads::AdUnit&, const ads::AdEventArgs&) {
    eng::log::info("Ad Closed");
    RequestInterstital();
}

void admanager::HandleRewardedAdLoaded(const ads::AdUnit&, const ads::AdEventArgs&) { eng::log::info("Video Loaded"); }

void admanager::HandleRewardedAdFailedToLoad(const ads::AdUnit&, const ads::AdFailedToLoadEventArgs&) {
    eng::log::info("Video not loaded");
}

void admanager::HandleRewardedAdOpening(const ads::AdUnit&, const ads::AdEventArgs&) { eng::log::info("Video Loading"); }

void admanager::HandleRewardedAdFailedToShow(const ads::AdUnit&, const ads::AdErrorEventArgs&) {
    eng::log::info("Video Loading failed");
}

void admanager::HandleRewardedAdClosed(const ads::AdUnit&, const ads::AdEventArgs&) {
    eng::log::info("Video Closed");
    // The one rewarded ad of the run is used up once shown; the next revive offer needs it loaded.
    RequestRewardVideo();
}

void admanager::HandleUserEarnedReward(const ads::AdUnit&, const ads::Reward&) {
    eng::log::info("i got the reward from pelta");
    if (myAction) myAction();
}

// ---------------------------------------------------------------------------------------
// Halvo network entries

void admanager::OnInitializationComplete() { eng::log::error("Halvo Ads initialization Completed"); }

void admanager::OnHalvoAdsAdLoaded(std::string placementId) {
    eng::log::error("Halvo Ads loaded " + placementId);
    IsReady = true;
}

void admanager::OnHalvoAdsShowStart(std::string placementId) { eng::log::error("Halvo Ads show start " + placementId); }

void admanager::OnHalvoAdsShowClick(std::string placementId) {
    eng::log::error("Halvo Ads show Clicked " + placementId);
}

} // namespace zentrik
