/*
 * Takes one ad unit from load to close. `LoadAd` and `Show` decide at the call and queue the rest,
 * and the queued tasks raise the events on the ad thread. `raising_` keeps those tasks and
 * `Detach` apart, while `mutex_` guards the load and show fields and is released before any
 * handler runs, so a handler may call back into the unit. Each accepted `Show` takes a new
 * `showId_`, which its later tasks carry to prove they belong to the current show. The core is
 * held weakly, so calls made after the `AdSdk` has gone return quietly.
 */
#include "plugins/ads/ad_unit_state.h"

namespace rp::ads::detail {

namespace {
SdkClock::duration Seconds(double s) {
  return std::chrono::duration_cast<SdkClock::duration>(std::chrono::duration<double>(s));
}
}  // namespace

AdUnitState::AdUnitState(std::weak_ptr<SdkCore> core, AdKind k, std::string id)
    : kind(k), unitId(std::move(id)), core_(std::move(core)) {}

// An empty unit id skips the draw, so it uses up no number of the seeded sequence, and it still
// fails only after the usual latency.
void AdUnitState::LoadAd(const AdRequest&) {
  auto core = core_.lock();
  if (!core) return;
  // The draw happens at the call, so a seed gives the same fills for the same calls.
  bool filled = !unitId.empty() && core->DrawFill();
  core->scheduler.Schedule(core->config.loadLatency,
                           [self = shared_from_this(), filled] { self->FinishLoad(filled); });
}

void AdUnitState::FinishLoad(bool filled) {
  std::lock_guard raise(raising_);
  if (detached_) return;
  if (!filled) {
    onAdFailedToLoad.Raise(Sender(), AdErrorEventArgs{unitId.empty() ? "Invalid ad unit id: the identifier is empty"
                                                            : "No fill: the network has no ad for unit " + unitId});
    return;
  }
  bool showBanner = false;
  {
    std::lock_guard lock(mutex_);
    loaded_ = true;
    // A banner appears by itself once loaded, unless it was hidden beforehand.
    showBanner = kind == AdKind::Banner && bannerVisible_;
  }
  onAdLoaded.Raise(Sender());
  if (showBanner)
    if (auto core = core_.lock()) core->Presenter().BannerChanged(bannerSize, bannerPosition, true);
}

bool AdUnitState::IsLoaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

void AdUnitState::Show() {
  auto core = core_.lock();
  if (!core) return;
  std::uint64_t id = 0;
  std::string refusal;
  {
    // Checking and claiming under one lock keeps two simultaneous calls from both using the same
    // loaded ad.
    std::lock_guard lock(mutex_);
    if (!loaded_) {
      refusal = "The ad has not been loaded";
    } else if (showing_) {
      // An ad loaded during the show stays loaded, ready for a `Show` after the close.
      refusal = "Another ad of this unit is showing";
    } else {
      // The ad is used up at the call, so IsLoaded is false as soon as Show returns.
      loaded_ = false;
      showing_ = true;
      rewarded_ = false;
      id = ++showId_;
    }
  }
  if (!refusal.empty()) {
    core->scheduler.Schedule({}, [self = shared_from_this(), refusal] { self->FailShow(refusal); });
    return;
  }
  core->scheduler.Schedule({}, [self = shared_from_this(), id] { self->Open(id); });
}

void AdUnitState::FailShow(std::string message) {
  std::lock_guard raise(raising_);
  if (detached_) return;
  onAdFailedToShow.Raise(Sender(), AdErrorEventArgs{std::move(message)});
}

double AdUnitState::Countdown(const SdkCore& core) const {
  return kind == AdKind::Rewarded ? core.config.rewardedCountdownSeconds : core.config.interstitialCountdownSeconds;
}

void AdUnitState::Open(std::uint64_t id) {
  std::lock_guard raise(raising_);
  if (detached_) return;
  auto core = core_.lock();
  if (!core) return;
  double countdown = Countdown(*core);
  {
    std::lock_guard lock(mutex_);
    countdownEnd_ = SdkClock::now() + Seconds(countdown);
    if (kind == AdKind::Rewarded)
      countdownTask_ = core->scheduler.Schedule(Seconds(countdown), [self = shared_from_this(), id] { self->EarnReward(id); });
  }
  onAdOpening.Raise(Sender());
  // Weak references let a presenter keep `close` for as long as it likes without keeping the unit
  // or the core alive. The call itself only queues `Close`, which is why any thread may make it.
  std::weak_ptr<AdUnitState> weak = weak_from_this();
  std::weak_ptr<SdkCore> weakCore = core_;
  core->Presenter().Present(kind, countdown, [weak, weakCore, id] {
    auto self = weak.lock();
    auto c = weakCore.lock();
    if (self && c) c->scheduler.Schedule({}, [self, id] { self->Close(id); });
  });
}

// Reached from the countdown task or from `Close`, whichever comes first; `rewarded_` limits each
// show to one reward.
void AdUnitState::EarnReward(std::uint64_t id) {
  std::lock_guard raise(raising_);
  if (detached_) return;
  {
    std::lock_guard lock(mutex_);
    if (!showing_ || id != showId_ || rewarded_) return;
    rewarded_ = true;
    countdownTask_ = 0;
  }
  if (auto core = core_.lock()) onUserEarnedReward.Raise(Sender(), core->config.reward);
}

void AdUnitState::Close(std::uint64_t id) {
  std::lock_guard raise(raising_);
  if (detached_) return;
  auto core = core_.lock();
  if (!core) return;
  bool owesReward = false;
  {
    std::lock_guard lock(mutex_);
    // Drops a repeated or late close: once show 2 is open, a close carrying id 1 changes nothing.
    if (!showing_ || id != showId_) return;
    // A close at the very moment the countdown ends still pays: the player watched it all.
    owesReward = kind == AdKind::Rewarded && !rewarded_ && SdkClock::now() >= countdownEnd_;
    // With a 15 second countdown, a close at 10 seconds cancels the pending reward here and
    // nothing is paid.
    if (countdownTask_ != 0) core->scheduler.Cancel(countdownTask_);
    countdownTask_ = 0;
  }
  // This has to come before `showing_` is cleared, because `EarnReward` refuses a unit that is not
  // showing, and outside `mutex_`, which it locks itself. The reward event thus precedes the
  // closed event.
  if (owesReward) EarnReward(id);
  {
    std::lock_guard lock(mutex_);
    showing_ = false;
  }
  onAdClosed.Raise(Sender());
  core->Presenter().Dismissed(kind);
}

void AdUnitState::SetBannerVisible(bool visible) {
  auto core = core_.lock();
  if (!core) return;
  bool loaded = false;
  {
    std::lock_guard lock(mutex_);
    bannerVisible_ = visible;
    loaded = loaded_;
  }
  // Before the load only the flag is kept, and `FinishLoad` reads it.
  if (!loaded) return;
  core->scheduler.Schedule({}, [self = shared_from_this(), visible] {
    std::lock_guard raise(self->raising_);
    if (self->detached_) return;
    if (auto c = self->core_.lock()) c->Presenter().BannerChanged(self->bannerSize, self->bannerPosition, visible);
  });
}

// Tasks already queued still run, but they return as soon as they see `detached_`.
void AdUnitState::Detach() {
  std::lock_guard raise(raising_);
  detached_ = true;
  onAdLoaded.Clear();
  onAdFailedToLoad.Clear();
  onAdOpening.Clear();
  onAdFailedToShow.Clear();
  onAdClosed.Clear();
  onUserEarnedReward.Clear();
}

}  // namespace rp::ads::detail
