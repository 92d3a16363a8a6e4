#pragma once
// The ad controller: the one behaviour that talks to the ad network (platform/ads.hpp).
// Standard banners at six screen places, one medium-rectangle box banner, an interstitial shown
// after a one-second wait panel, and a rewarded video whose reward runs the caller's action.
//
// Contract:
//  - One controller per run: the first one created becomes `instance`, survives every scene
//    load and writes the ad switch "RemoveAds" from `removeAllAds`; a later copy removes its own
//    object at creation and does nothing else, ever.
//  - The ad switch turns banners and interstitials off; rewarded videos ignore it.
//  - `_Genaric_Wait` (started through ShowGenericVideoAd, on the controller's own object) needs a
//    GameManager in the scene for the ad-wait panel; its one-second wait is game time, so it
//    stands still while the game is paused at time scale 0.
//  - The rewarded ad is loaded on the first frame, again after every close, and again whenever a
//    show request finds it not loaded. `myAction` runs once per earned reward, however often
//    the handlers were registered.
//  - Handlers run on the main thread as the network's events arrive; no error reaches a caller.
//  - The Halvo network is flags and entries only: nothing here calls into it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/object.hpp"
#include "platform/ads.hpp"

namespace zentrik {

// Where the box banner goes.
enum class BannerBoxPos : std::int32_t {
    bottomleft = 0,
    bottomRight = 1,
    TopLeft = 2,
    TopRight = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    CenterLeft = 7,  // bottom left
    CenterRight = 8, // bottom right
};

// A position number 0..7 (ShowBoxBanner, BannerHandler::bannerBoxPos) as a box place; false,
// leaving `out` alone, for any other number.
bool boxPosFromNumber(int number, BannerBoxPos& out);
platform::ads::AdPosition screenPlaceOf(BannerBoxPos pos);

class admanager : public eng::Behaviour {
public:
    static admanager* instance;

    // The reward action of the latest rewarded request.
    std::function<void()> myAction;

    // Editor fields.
    bool removeAllAds = false;
    bool PeltaPriorityInter = true;
    bool HalvoPriorityInter = false;
    bool PeltaPriorityRewarded = true;
    bool HalvoPriorityRewarded = false;
    std::string AppID{platform::ads::testunits::AppId};
    std::string bannerAdId1{platform::ads::testunits::Banner};
    std::string bannerAdId2{platform::ads::testunits::Banner};
    std::string bannerAdId3{platform::ads::testunits::Banner};
    std::string bannerAdId4{platform::ads::testunits::Banner};
    std::string bannerAdId5{platform::ads::testunits::Banner};
    std::string InterstitialAdID{platform::ads::testunits::Interstitial};
    std::string rewarded_Ad_ID{platform::ads::testunits::Rewarded};
    std::string adIdInter;
    std::string adIdReward;

    // Halvo network state.
    bool halvoRewarded = false;
    bool IsReady = false;

    BannerBoxPos boxbannerpos = BannerBoxPos::bottomleft;

    std::unique_ptr<platform::ads::BannerView> bannerAdBottomLeft;
    std::unique_ptr<platform::ads::BannerView> bannerAdBottomRight;
    std::unique_ptr<platform::ads::BannerView> bannerAdTopLeft;
    std::unique_ptr<platform::ads::BannerView> bannerAdTopCentre;
    std::unique_ptr<platform::ads::BannerView> bannerAdBottomCentre;
    std::unique_ptr<platform::ads::BannerView> bannerAdTopRight;
    std::unique_ptr<platform::ads::BannerView> BannerAdBox;
    std::unique_ptr<platform::ads::InterstitialAd> interstitial;
    std::unique_ptr<platform::ads::RewardedAd> rewardedAd;

    static constexpr std::string_view removeAds = "RemoveAds";

    // Writes the ad switch; switching ads off also hides and drops the six positional banners.
    void RemoveAds(bool remove);

    void reqBannerAdBottomLeft();
    void reqBannerAdBottomRight();
    void reqBannerAdBottomCentre();
    void reqBannerAdTopCentre();
    void reqBannerAdTopLeft();
    void reqBannerAdTopRight();
    void ReqBannerAdBox();

    void hideBannerBottomLeft();
    void hideBannerBottomRight();
    void hideBannerBottomCentre();
    void hideBannerTopCentre();
    void hideBannerTopLeft();
    void hideBannerTopRight();
    void HideBannerAdBox();

    // 0..7 picks the box place from the position-number table; then requests the box.
    void ShowBoxBanner(int i);

    // Starts `_Genaric_Wait` on this controller's object.
    void ShowGenericVideoAd();
    // The interstitial sequence: wait panel for one second of game time, then the decision.
    // Start it on `instance` (ShowGenericVideoAd does), never on another object.
    eng::Sequence _Genaric_Wait();

    void ShowRewardedVideAdGeneric(std::function<void()> rewardaction);

    // Ad network events.
    void HandleOnAdLoaded(const platform::ads::AdUnit& sender, const platform::ads::AdEventArgs& args);
    void HandleOnAdFailedToLoad(const platform::ads::AdUnit& sender, const platform::ads::AdFailedToLoadEventArgs& args);
    void HandleOnAdOpened(const platform::ads::AdUnit& sender, const platform::ads::AdEventArgs& args);
    void HandleOnAdClosed(const platform::ads::AdUnit& sender, const platform::ads::AdEventArgs& args);
    void HandleRewardedAdLoaded(const platform::ads::AdUnit& sender, const platform::ads::AdEventArgs& args);
    void HandleRewardedAdFailedToLoad(const platform::ads::AdUnit& sender,
                                      const platform::ads::AdFailedToLoadEventArgs& args);
    void HandleRewardedAdOpening(const platform::ads::AdUnit& sender, const platform::ads::AdEventArgs& args);
    void HandleRewardedAdFailedToShow(const platform::ads::AdUnit& sender, const platform::ads::AdErrorEventArgs& args);
    void HandleRewardedAdClosed(const platform::ads::AdUnit& sender, const platform::ads::AdEventArgs& args);
    void HandleUserEarnedReward(const platform::ads::AdUnit& sender, const platform::ads::Reward& args);

    // Halvo network entries, for that network to call.
    void OnInitializationComplete();
    void OnHalvoAdsAdLoaded(std::string placementId);
    void OnHalvoAdsShowStart(std::string placementId);
    void OnHalvoAdsShowClick(std::string placementId);

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    bool CanShowAds();
    void Initialization();
    void RequestInterstital();
    void RequestRewardVideo();
    void ShowPeltaInterstitialAd();
    void ShowHalvoInterstitial();
    void ShowPeltaRewarded();
    void ShowHalvoRewardedVideo();

    void requestBanner(std::unique_ptr<platform::ads::BannerView>& slot, const std::string& unitId,
                       platform::ads::AdSize size, platform::ads::AdPosition place);
    void hideBanner(std::unique_ptr<platform::ads::BannerView>& slot);

    // The handlers registered on `rewardedAd`, one per event: registering again replaces.
    struct RewardedHandlers {
        platform::ads::HandlerId loaded = 0, closed = 0, opening = 0, failedToLoad = 0, earned = 0, failedToShow = 0;
    };
    RewardedHandlers rewardedHandlers_;
};

} // namespace zentrik
