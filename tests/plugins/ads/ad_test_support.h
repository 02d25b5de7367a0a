#pragma once
// Shared by the ad tests: a recorder of events with the thread each came on, and a presenter
// that lets the test play the player who closes the overlay.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/ads/ad_presenter.h"

namespace rp::ads::testing {

class EventLog {
 public:
  void Add(std::string name) {
    std::lock_guard lock(mutex_);
    names_.push_back(std::move(name));
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> Names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }
  std::function<void()> Note(std::string name) {
    return [this, name] { Add(name); };
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
  std::vector<std::thread::id> threads_;
};

// Holds every overlay until the test closes it.
class ManualPresenter final : public AdPresenter {
 public:
  struct Shown {
    AdKind kind;
    double countdownSeconds;
  };
  void Present(AdKind kind, double countdownSeconds, std::function<void()> close) override {
    std::lock_guard lock(mutex_);
    shown_.push_back({kind, countdownSeconds});
    closers_.push_back(std::move(close));
    changed_.notify_all();
  }
  void Dismissed(AdKind kind) override {
    std::lock_guard lock(mutex_);
    dismissed_.push_back(kind);
  }
  void BannerChanged(AdSize size, AdPosition position, bool visible) override {
    std::lock_guard lock(mutex_);
    banners_.push_back({size, position, visible});
    changed_.notify_all();
  }
  // Waits (bounded) for the n-th overlay and returns its close control.
  std::function<void()> WaitForOverlay(size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return closers_.size() >= n; });
    return closers_.size() >= n ? closers_[n - 1] : std::function<void()>{};
  }
  std::vector<Shown> ShownAds() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<AdKind> DismissedAds() const {
    std::lock_guard lock(mutex_);
    return dismissed_;
  }
  struct Banner {
    AdSize size;
    AdPosition position;
    bool visible;
  };
  std::vector<Banner> Banners() const {
    std::lock_guard lock(mutex_);
    return banners_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Shown> shown_;
  std::vector<std::function<void()>> closers_;
  std::vector<AdKind> dismissed_;
  std::vector<Banner> banners_;
};

}  // namespace rp::ads::testing
