#pragma once
// Sends the game's two custom analytics events through the analytics service
// (platform/analytics.hpp). Reached from the scene; the game's own code calls neither.
//
// Contract:
//  - SendLevelNumber(num): one event "LevelPassed" whose only parameter is "level_number" = num.
//  - ViewedAds(num): one event "ViewedAds" whose only parameter is "Viewed_Ads_Number" = num.
//  - Each call builds a fresh parameter map, so nothing of an earlier event comes along.
//  - The service's result is ignored; nothing is stored and nothing is reported back.
//  - No editor fields.

#include "engine/object.hpp"

namespace zentrik {

class MyAnalytics : public eng::Behaviour {
public:
    void SendLevelNumber(int num);
    void ViewedAds(int num);
};

} // namespace zentrik
