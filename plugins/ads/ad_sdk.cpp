#include "plugins/ads/ad_sdk.h"

#include <cassert>

namespace rp::ads {

namespace detail {

SdkCore::SdkCore(const AdSdkConfig& cfg)
    : config(cfg), automatic(scheduler, cfg.autoCloseAfterSeconds), rng(cfg.seed) {
  assert(cfg.fillRate >= 0.0 && cfg.fillRate <= 1.0 && "fillRate is a share between 0 and 1");
}

bool SdkCore::DrawFill() {
  std::lock_guard lock(rngMutex);
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < config.fillRate;
}

AdPresenter& SdkCore::Presenter() const {
  AdPresenter* chosen = presenter.load();
  return chosen ? *chosen : const_cast<AutomaticPresenter&>(automatic);
}

}  // namespace detail

AdSdk::AdSdk(AdSdkConfig config) : core_(std::make_shared<detail::SdkCore>(config)) {}

AdSdk::~AdSdk() {
  // Joining first means no task on the ad thread still holds the core when it is freed here.
  core_->scheduler.Stop();
}

void AdSdk::SetPresenter(AdPresenter* presenter) { core_->presenter.store(presenter); }

bool AdSdk::WaitIdle(std::chrono::milliseconds timeout) { return core_->scheduler.WaitIdle(timeout); }

}  // namespace rp::ads
