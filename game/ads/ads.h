#pragma once
// The scene's ad component: it hands the scene's ad identifiers to AdBroker and starts the ad
// service when the scene is created. It also carries a rewarded-video path through the second
// video service, which the game itself never initialises.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "plugins/ads/video_ad_service.h"

namespace game {

class Ads : public rp::ComponentT<Ads> {
 public:
  static constexpr const char* kTypeName = "Ads";

  // Configuration from the scene.
  std::string bannerUnitId;
  std::string interstitialUnitId;
  std::string rewardedUnitId;
  // The second service's placement for rewarded videos.
  std::string rewardedAdId;
  // The simulated network's behaviour, used when no network was handed to AdBroker before.
  int loadLatencyMs = 300;
  float fillRate = 1.0f;

  Ads() = default;
  Ads(const Ads& other);

  void Reflect(rp::FieldVisitor& v) override;
  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override { alive_.reset(); }

  bool IsRewardedReady() const;
  // Waits (frame by frame, without a time-out) until the second service is ready, then shows
  // its video; `done` runs on the main thread if the video was watched to the end.
  void ShowRewarded(std::function<void()> done);
  void ShowInterstitial();
  void ShowBanner() {}
  void HideBanner() {}

  // Main thread: logs the result and runs `done` for a finished video.
  static void AdFinished(rp::ads::ShowResult result, const std::function<void()>& done);

  // The second service; made on the broker's network at creation, replaceable by tests.
  void UseVideoService(std::shared_ptr<rp::ads::VideoAdService> service) { videoService_ = std::move(service); }
  rp::ads::VideoAdService* VideoService() const { return videoService_.get(); }

 private:
  rp::Task WaitForAd(std::function<void()> done);

  std::shared_ptr<rp::ads::VideoAdService> videoService_;
  // Results come back after a hop through the main-thread queue; a component gone by then is skipped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
