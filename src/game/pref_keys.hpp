#pragma once
// Every key of the preference store, with its type. A key never written reads as 0.
// Integers are signed 32-bit; no key holds text; names are exact ("VoiceVolium" is spelled so).
// Level indices are 0-based: hard 0-249, easy 0-99.

#include <cstdint>
#include <string_view>

namespace zentrik::keys {

struct IntKey {
    std::string_view name;
    std::int32_t get() const;
    void set(std::int32_t value) const;
    bool has() const;
};

struct FloatKey {
    std::string_view name;
    float get() const;
    void set(float value) const;
};

// Progress
inline constexpr IntKey LastLevel{"LastLevel"};             // current hard level, 0-249
inline constexpr IntKey LevelNumber{"LevelNumber"};         // highest hard level reached, 0-249
inline constexpr IntKey EasyLastLevel{"EasyLastLevel"};     // current easy level, 0-99
inline constexpr IntKey EasyLevelNumber{"EasyLevelNumber"}; // highest easy level reached, 0-99
inline constexpr IntKey ZKGameMode{"ZKGameMode"};           // 0 easy, 1 hard

// Counters
inline constexpr IntKey GamePlayed{"GamePlayed"};           // games started, ever
inline constexpr IntKey GamePlayedToday{"GamePlayedToday"}; // games started since this launch
inline constexpr IntKey GameOpen{"GameOpen"};               // launches
inline constexpr IntKey ShowAdsToday{"ShowAdsToday"};       // ad counter of the day, only ever 0

// Settings and one-time flags
inline constexpr FloatKey VoiceVolium{"VoiceVolium"};       // 0.6 sound on, 0.0 off
inline constexpr IntKey GameHelp{"GameHelp"};               // hard-mode help was shown
inline constexpr IntKey GameHelpEasy{"GameHelpEasy"};       // easy-mode help was shown
inline constexpr IntKey LastScore{"LastScore"};
inline constexpr IntKey BestScore{"BestScore"};
inline constexpr IntKey RateOpen{"RateOpen"};               // the store page was opened from the rate prompt
inline constexpr IntKey VideoShow{"VideoShow"};             // the message control just started an interstitial
inline constexpr IntKey FeatureGameOpen{"FeatureGameOpen"}; // the featured-game button was used

// Languages and services
inline constexpr IntKey Language{"Language"};               // 0 English ... 6 Vietnamese
inline constexpr IntKey LanguageSet{"LanguageSet"};         // the first-run language choice is done
inline constexpr IntKey RemoveAds{"RemoveAds"};             // ads switched off; tested for presence
inline constexpr IntKey GooglePlayAuthenticate{"GooglePlayAuthenticate"}; // signed in once

// Current and highest level of a mode (0 easy, 1 hard).
inline constexpr IntKey currentLevel(int mode) { return mode == 1 ? LastLevel : EasyLastLevel; }
inline constexpr IntKey highestLevel(int mode) { return mode == 1 ? LevelNumber : EasyLevelNumber; }

} // namespace zentrik::keys
