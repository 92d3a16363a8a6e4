#include "services/MyAnalytics.hpp"

#include "platform/analytics.hpp"

namespace zentrik {

ENG_CLASS(MyAnalytics) {
    c.op("SendLevelNumber", &MyAnalytics::SendLevelNumber);
    c.op("ViewedAds", &MyAnalytics::ViewedAds);
}

void MyAnalytics::SendLevelNumber(int num) {
    platform::analytics::Params params;
    params["level_number"] = num;
    platform::analytics::logEvent("LevelPassed", params);
}

void MyAnalytics::ViewedAds(int num) {
    platform::analytics::Params params;
    params["Viewed_Ads_Number"] = num;
    platform::analytics::logEvent("ViewedAds", params);
}

} // namespace zentrik
