#include "services/BannerHandler.hpp"

#include "services/admanager.hpp"

namespace zentrik {

ENG_CLASS(BannerHandler) {
    c.field("bannerBottomLeft", &BannerHandler::bannerBottomLeft);
    c.field("bannerBottomRight", &BannerHandler::bannerBottomRight);
    c.field("bannerBottomCentre", &BannerHandler::bannerBottomCentre);
    c.field("bannerTopLeft", &BannerHandler::bannerTopLeft);
    c.field("bannerTopCentre", &BannerHandler::bannerTopCentre);
    c.field("bannerTopRight", &BannerHandler::bannerTopRight);
    c.field("BannerBox", &BannerHandler::BannerBox);
    c.field("bannerBoxPos", &BannerHandler::bannerBoxPos);
    c.op("ShowBanners", &BannerHandler::ShowBanners);
}

void BannerHandler::onEnable() { invoke("ShowBanners", 0.01f); }

void BannerHandler::ShowBanners() {
    admanager* ads = admanager::instance;
    if (!ads) return;
    if (bannerBottomLeft) ads->reqBannerAdBottomLeft();
    if (bannerBottomRight) ads->reqBannerAdBottomRight();
    if (bannerTopLeft) ads->reqBannerAdTopLeft();
    if (bannerTopRight) ads->reqBannerAdTopRight();
    if (bannerBottomCentre) ads->reqBannerAdBottomCentre();
    if (bannerTopCentre) ads->reqBannerAdTopCentre();
    if (BannerBox) {
        boxPosFromNumber(bannerBoxPos, ads->boxbannerpos);
        ads->ReqBannerAdBox();
    }
}

void BannerHandler::onDisable() {
    admanager* ads = admanager::instance;
    if (!ads) return;
    // The controller's hide operations leave a banner it does not hold alone.
    if (bannerBottomLeft) ads->hideBannerBottomLeft();
    if (bannerBottomRight) ads->hideBannerBottomRight();
    if (bannerTopLeft) ads->hideBannerTopLeft();
    if (bannerTopRight) ads->hideBannerTopRight();
    if (bannerBottomCentre) ads->hideBannerBottomCentre();
    if (bannerTopCentre) ads->hideBannerTopCentre();
    if (BannerBox) ads->HideBannerAdBox();
}

} // namespace zentrik
