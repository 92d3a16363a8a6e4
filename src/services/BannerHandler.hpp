#pragma once
// Placed on a screen (a menu panel): while the screen is shown it asks the ad controller for the
// banners its flags name; when the screen goes away it hides them.
//
// Contract:
//  - Enabled: ShowBanners runs by a delayed call 0.01 s (game time) later.
//  - ShowBanners: requests each flagged banner in the order bottom left, bottom right, top left,
//    top right, bottom centre, top centre, then the box (placed first from bannerBoxPos when that
//    is a position number 0..7).
//  - Disabled: hides and drops each flagged banner that the controller holds, in the same order,
//    then the box; a banner the controller does not hold is left alone.
//  - Without a controller (admanager::instance) it does nothing.

#include <cstdint>

#include "engine/object.hpp"

namespace zentrik {

class BannerHandler : public eng::Behaviour {
public:
    // Editor fields: this screen wants that banner.
    bool bannerBottomLeft = false;
    bool bannerBottomRight = false;
    bool bannerBottomCentre = false;
    bool bannerTopLeft = false;
    bool bannerTopCentre = false;
    bool bannerTopRight = false;
    bool BannerBox = false;
    std::int32_t bannerBoxPos = 0; // a position number, see boxPosFromNumber

    void ShowBanners();

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace zentrik
