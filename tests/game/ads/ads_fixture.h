#pragma once
// A headless scene whose "Ads" node comes from a scene description (so its identifiers are set
// before OnCreate), on a network the test made, with a presenter the test controls and a
// real-time clock the test sets.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/scene.h"
#include "game/ads/ad_broker.h"
#include "game/ads/ads.h"
#include "game/ads/ads_manager.h"
#include "game/registration.h"
#include "tests/plugins/ads/ad_test_support.h"

namespace game::testing {

inline rp::ads::AdSdkConfig FastNetwork() {
  rp::ads::AdSdkConfig config;
  config.loadLatency = std::chrono::milliseconds(2);
  config.rewardedCountdownSeconds = 10;
  config.interstitialCountdownSeconds = 10;
  return config;
}

class AdsTest : public ::testing::Test {
 protected:
  // Declared first so it outlives the network that calls it.
  rp::ads::testing::ManualPresenter presenter;
  rp::CaptureSink log;
  std::unique_ptr<rp::Scene> scene;
  std::shared_ptr<rp::ads::AdSdk> network;
  double clock = 1000;
  Ads* ads = nullptr;

  void SetUp() override {
    ResetStaticState();
    rp::MainThread().Drain();
    rp::SetMainThreadId(std::this_thread::get_id());
    scene = std::make_unique<rp::Scene>();
    scene->MakeCurrent();
    scene->time().realtimeClock = [this] { return clock; };
  }
  void TearDown() override {
    ResetStaticState();
    if (network) network->SetPresenter(nullptr);
    network.reset();
    scene.reset();
    rp::MainThread().Drain();
  }

  // Loads the scene's Ads node on a network of `config`; a null presenter keeps the automatic one.
  void StartAds(rp::ads::AdSdkConfig config = FastNetwork(), bool manualPresenter = true) {
    network = std::make_shared<rp::ads::AdSdk>(config);
    if (manualPresenter) network->SetPresenter(&presenter);
    AdBroker::UseNetwork(network);
    rp::ComponentRegistry registry;
    RegisterComponents(registry);
    nlohmann::json doc = {{"nodes",
                           {{{"name", "Ads"},
                             {"components",
                              {{{"type", "Ads"},
                                {"bannerUnitId", "unit-banner"},
                                {"interstitialUnitId", "unit-interstitial"},
                                {"rewardedUnitId", "unit-rewarded"},
                                {"rewardedAdId", "placement-rewarded"}}}}}}}};
    auto loaded = rp::LoadSceneJson(*scene, doc, registry, "ads test scene");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ads = scene->Find("Ads")->GetComponent<Ads>();
    ASSERT_NE(ads, nullptr);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene->Step(1.0f / 60);
  }
  bool Idle() { return network->WaitIdle(std::chrono::seconds(5)); }
  // Steps frames until `done` holds, for at most five seconds of wall time.
  bool StepUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  size_t Shown(rp::ads::AdKind kind) const {
    size_t n = 0;
    for (const auto& s : presenter.ShownAds()) n += s.kind == kind ? 1 : 0;
    return n;
  }
};

}  // namespace game::testing
