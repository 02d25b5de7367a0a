#pragma once
// An event of an ad unit: handlers subscribed from any thread, raised on the ad thread. A
// handler takes (sender, args), just the args, or nothing.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plugins/ads/ad_presenter.h"

namespace rp::ads {

// The unit that raised an event; the id is valid during the handler's call.
struct AdEventSender {
  AdKind kind;
  std::string_view unitId;
};

// Arguments of the events that carry nothing.
struct AdEventArgs {};

// Arguments of the events that carry an error.
struct AdErrorEventArgs {
  std::string message;
};

// What a rewarded ad gives the player.
struct Reward {
  std::string type;
  double amount = 0;
};

template <class Args = AdEventArgs>
class AdEvent {
 public:
  using Handler = std::function<void(const AdEventSender&, const Args&)>;

  template <class F>
  void Subscribe(F handler) {
    Handler wrapped;
    if constexpr (std::is_invocable_v<F&, const AdEventSender&, const Args&>) {
      wrapped = std::move(handler);
    } else if constexpr (std::is_invocable_v<F&, const Args&>) {
      wrapped = [h = std::move(handler)](const AdEventSender&, const Args& a) mutable { h(a); };
    } else {
      static_assert(std::is_invocable_v<F&>, "an ad event handler takes (sender, args), (args) or nothing");
      wrapped = [h = std::move(handler)](const AdEventSender&, const Args&) mutable { h(); };
    }
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(wrapped));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }
  // Handlers run without the lock, so one may subscribe or load again from inside its call.
  void Raise(const AdEventSender& sender, const Args& args = {}) const {
    std::vector<Handler> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& handler : copy) handler(sender, args);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace rp::ads
