#pragma once
// An event of an ad unit: handlers subscribed from any thread, raised on the ad thread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rp::ads {

// Arguments of the events that carry an error.
struct AdErrorEventArgs {
  std::string message;
};

// What a rewarded ad gives the player.
struct Reward {
  std::string type;
  double amount = 0;
};

template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(const Args&...)>;

  void Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(handler));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }
  // Handlers run without the lock, so one may subscribe or load again from inside its call.
  void Raise(const Args&... args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& handler : copy) handler(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace rp::ads
