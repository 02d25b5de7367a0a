// Overhead of the simulated network's thread hop: a load with no latency, from the call to its
// loaded event.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "plugins/ads/ad_sdk.h"
#include "plugins/ads/rewarded_ad.h"

namespace {

void BM_LoadRoundTrip(benchmark::State& state) {
  rp::ads::AdSdkConfig config;
  config.loadLatency = std::chrono::milliseconds(0);
  rp::ads::AdSdk sdk(config);
  rp::ads::RewardedAd ad(sdk, "rewarded-unit");
  std::mutex m;
  std::condition_variable cv;
  long loaded = 0;
  ad.OnAdLoaded().Subscribe([&] {
    std::lock_guard lock(m);
    ++loaded;
    cv.notify_one();
  });
  auto request = rp::ads::AdRequest::Builder().Build();
  for (auto _ : state) {
    std::unique_lock lock(m);
    long before = loaded;
    lock.unlock();
    ad.LoadAd(request);
    lock.lock();
    cv.wait(lock, [&] { return loaded > before; });
  }
}
BENCHMARK(BM_LoadRoundTrip);

}  // namespace
