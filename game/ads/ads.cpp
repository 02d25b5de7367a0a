/*
 * Two ad paths meet here: interstitials go through AdBroker, while rewarded videos go through
 * videoService_, which OnCreate builds on the broker's network unless one is already set.
 * ShowRewarded starts a task that checks each frame until the placement is ready and then shows
 * it. The result is posted to the main thread, where AdFinished runs `done` only for Finished.
 */
#include "game/ads/ads.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "game/ads/ad_broker.h"

namespace game {

// alive_ is left out so that the copy gets its own token; a shared one would survive OnDestroy of
// either component and let late results through.
Ads::Ads(const Ads& other)
    : rp::ComponentT<Ads>(other),
      bannerUnitId(other.bannerUnitId),
      interstitialUnitId(other.interstitialUnitId),
      rewardedUnitId(other.rewardedUnitId),
      rewardedAdId(other.rewardedAdId),
      loadLatencyMs(other.loadLatencyMs),
      fillRate(other.fillRate),
      videoService_(other.videoService_) {}

void Ads::Reflect(rp::FieldVisitor& v) {
  v("bannerUnitId", bannerUnitId);
  v("interstitialUnitId", interstitialUnitId);
  v("rewardedUnitId", rewardedUnitId);
  v("rewardedAdId", rewardedAdId);
  v("loadLatencyMs", loadLatencyMs);
  v("fillRate", fillRate);
}

void Ads::OnCreate() {
  // The first Ads to start the service decides the identifiers; the units are made only once.
  if (AdBroker::isload == 0) {
    AdBroker::bannerUnitId = bannerUnitId;
    AdBroker::interstitialUnitId = interstitialUnitId;
    AdBroker::rewardedUnitId = rewardedUnitId;
    if (!AdBroker::Network()) {
      AdBroker::networkConfig.loadLatency = std::chrono::milliseconds(loadLatencyMs);
      AdBroker::networkConfig.fillRate = fillRate;
    }
  }
  AdBroker::initIIAd();
  if (!videoService_ && AdBroker::Network())
    videoService_ = std::make_shared<rp::ads::VideoAdService>(*AdBroker::Network());
}

// Returns at once after OnCreate, unless AdBroker::Reset ran in between.
void Ads::OnBegin() { AdBroker::initIIAd(); }

bool Ads::IsRewardedReady() const { return videoService_ && videoService_->IsReady(rewardedAdId); }

void Ads::ShowRewarded(std::function<void()> done) {
  rp::Log("showing rewarded");
  StartTask(WaitForAd(std::move(done)));
}

void Ads::ShowInterstitial() { AdBroker::showIIAd(); }

rp::Task Ads::WaitForAd(std::function<void()> done) {
  while (!IsRewardedReady()) co_await rp::NextFrame();
  // Captured weakly: a strong copy would keep the token alive past OnDestroy, and the check before
  // AdFinished would never fail.
  std::weak_ptr<bool> alive = alive_;
  rp::ads::ShowOptions options;
  options.resultCallback = [alive, done](rp::ads::ShowResult result) {
    rp::MainThread().Post([alive, done, result] {
      if (alive.lock()) AdFinished(result, done);
    });
  };
  videoService_->Show(rewardedAdId, std::move(options));
}

void Ads::AdFinished(rp::ads::ShowResult result, const std::function<void()>& done) {
  std::string name(rp::ads::ShowResultName(result));
  rp::Log("ad shown: " + name);
  if (result == rp::ads::ShowResult::Finished) {
    if (done) done();
  } else {
    rp::Log("Error with Ad: " + name);
  }
}

}  // namespace game
