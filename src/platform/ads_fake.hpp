#pragma once
// A scriptable ad network for tests: install it with ScopedAdNetwork, set what the network will
// answer, drive a shown ad to its end, and read back what was asked of it.
//
// Contract:
//  - Like every network, it answers through events delivered by the frame loop: a load or show
//    is heard back in the next frame, never from inside the call.
//  - load(): fills when fill is on for that format (the loaded event), else fails to load with
//    the set message. Banners and full-screen ads alike.
//  - show() of a full-screen ad: fails to show with the set message while a show failure is set,
//    or with "not loaded" when the ad has not loaded; otherwise the ad is consumed (no longer
//    loaded), reported opening, and stays shown until finish() or close().
//  - finish(): the viewer watched to the end. A rewarded ad reports the earned reward (unless the
//    next reward was turned off with setNextRewardEarned(false)), then closed; an interstitial
//    reports closed. close(): closed early, closed only.
//  - Banners: a banner is visible once loaded, while not hidden and not released.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads.hpp"

namespace platform::ads {

class FakeAdNetwork : public AdNetwork {
public:
    // One request of the game, as the network saw it.
    struct Call {
        AdFormat format;
        std::string unitId;
        AdSize size;
        AdPosition position;
        std::uint64_t unit; // AdUnit::serial()
    };

    // --- what the network answers ----------------------------------------------------------
    void setFill(bool on);
    void setFill(AdFormat format, bool on);
    void setLoadFailureMessage(std::string message) { loadFailure_ = std::move(message); }
    // While set, every full-screen show fails with this message.
    void setShowFailure(std::optional<std::string> message) { showFailure_ = std::move(message); }
    // Whether the next rewarded show pays out when finished (then back to paying out).
    void setNextRewardEarned(bool earns) { nextEarns_ = earns; }
    void setReward(Reward reward) { reward_ = std::move(reward); }

    // --- driving the shown ad ----------------------------------------------------------------
    // False when no full-screen ad is shown.
    bool finish();
    bool close();
    bool showing() const { return shown_.has_value(); }

    // --- what was asked ----------------------------------------------------------------------
    const std::vector<Call>& loads() const { return loads_; }
    const std::vector<Call>& shows() const { return shows_; }
    int loadCount(AdFormat format) const;
    int showCount(AdFormat format) const;
    int initializeCount() const { return initializations_; }
    int hideCount() const { return hides_; }
    int releaseCount() const { return releases_; }
    // Banners loaded through this network and not yet released, in order of creation.
    std::vector<Call> liveBanners() const;
    // Those of them that are on screen: loaded, not hidden.
    std::vector<Call> visibleBanners() const;

    // --- AdNetwork ---------------------------------------------------------------------------
    void initialize(std::function<void(const InitializationStatus&)> done) override;
    void load(const std::shared_ptr<AdUnit>& ad, const AdRequest& request) override;
    void show(const std::shared_ptr<AdUnit>& ad) override;
    void hide(AdUnit& ad) override;
    void release(AdUnit& ad) override;

private:
    static Call callOf(const AdUnit& ad);
    bool fills(AdFormat f) const;
    std::vector<Call> banners(bool visibleOnly) const;

    std::map<AdFormat, bool> fill_;
    std::string loadFailure_ = "No fill";
    std::optional<std::string> showFailure_;
    bool nextEarns_ = true;
    Reward reward_{"Reward", 1};

    struct Shown {
        std::weak_ptr<AdUnit> ad;
        std::uint64_t serial = 0;
        bool earns = true;
    };
    std::optional<Shown> shown_;

    std::vector<Call> loads_;
    std::vector<Call> shows_;
    std::map<std::uint64_t, std::weak_ptr<AdUnit>> banners_; // serial: creation order
    int initializations_ = 0;
    int hides_ = 0;
    int releases_ = 0;
};

} // namespace platform::ads
