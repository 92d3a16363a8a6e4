#include "platform/ads_fake.hpp"

namespace platform::ads {

FakeAdNetwork::Call FakeAdNetwork::callOf(const AdUnit& ad) {
    return {ad.format(), ad.unitId(), ad.size(), ad.position(), ad.serial()};
}

void FakeAdNetwork::setFill(bool on) {
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) fill_[f] = on;
}

void FakeAdNetwork::setFill(AdFormat format, bool on) { fill_[format] = on; }

bool FakeAdNetwork::fills(AdFormat f) const {
    auto it = fill_.find(f);
    return it == fill_.end() || it->second;
}

void FakeAdNetwork::initialize(std::function<void(const InitializationStatus&)> done) {
    ++initializations_;
    postInitialized(std::move(done), {true});
}

void FakeAdNetwork::load(const std::shared_ptr<AdUnit>& ad, const AdRequest&) {
    loads_.push_back(callOf(*ad));
    if (ad->format() == AdFormat::Banner) banners_[ad->serial()] = ad;
    if (fills(ad->format()))
        postLoaded(ad);
    else
        postFailedToLoad(ad, loadFailure_);
}

void FakeAdNetwork::show(const std::shared_ptr<AdUnit>& ad) {
    if (ad->format() == AdFormat::Banner) return; // the view's own flag decides visibility
    shows_.push_back(callOf(*ad));
    if (showFailure_) {
        postFailedToShow(ad, *showFailure_);
        return;
    }
    if (!ad->isLoaded()) {
        postFailedToShow(ad, "not loaded");
        return;
    }
    if (shown_) {
        postFailedToShow(ad, "another ad is being shown");
        return;
    }
    markShown(*ad);
    const bool earns = ad->format() == AdFormat::Rewarded && nextEarns_;
    if (ad->format() == AdFormat::Rewarded) nextEarns_ = true;
    shown_ = Shown{ad, ad->serial(), earns};
    postOpening(ad);
}

bool FakeAdNetwork::finish() {
    if (!shown_) return false;
    const Shown s = *shown_;
    shown_.reset();
    if (auto ad = s.ad.lock()) {
        if (s.earns) postReward(ad, reward_);
        postClosed(ad);
    }
    return true;
}

bool FakeAdNetwork::close() {
    if (!shown_) return false;
    const Shown s = *shown_;
    shown_.reset();
    if (auto ad = s.ad.lock()) postClosed(ad);
    return true;
}

void FakeAdNetwork::hide(AdUnit&) { ++hides_; }

void FakeAdNetwork::release(AdUnit& ad) {
    ++releases_;
    banners_.erase(ad.serial());
    if (shown_ && shown_->serial == ad.serial()) shown_.reset();
}

int FakeAdNetwork::loadCount(AdFormat format) const {
    int n = 0;
    for (const Call& c : loads_) n += c.format == format;
    return n;
}

int FakeAdNetwork::showCount(AdFormat format) const {
    int n = 0;
    for (const Call& c : shows_) n += c.format == format;
    return n;
}

std::vector<FakeAdNetwork::Call> FakeAdNetwork::banners(bool visibleOnly) const {
    std::vector<Call> out;
    for (const auto& [serial, weak] : banners_) {
        auto ad = weak.lock();
        if (!ad || ad->isDestroyed()) continue;
        if (visibleOnly && !(ad->isLoaded() && ad->wantsVisible())) continue;
        out.push_back(callOf(*ad));
    }
    return out;
}

std::vector<FakeAdNetwork::Call> FakeAdNetwork::liveBanners() const { return banners(false); }
std::vector<FakeAdNetwork::Call> FakeAdNetwork::visibleBanners() const { return banners(true); }

} // namespace platform::ads
