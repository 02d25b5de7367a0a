/*
 * Keeps a fetch state for each placement and lets one video show at a time across all of them.
 * Initialize starts the fetches, which repeat through the scheduler until one is filled; Show
 * moves a ready placement to Showing, and Finish reports the result and fetches again. State is
 * shared with the scheduled tasks, so it can outlive the service. The raising lock is held around
 * result callbacks and mutex around the data; where both are held, raising is taken first.
 */
#include "plugins/ads/video_ad_service.h"

namespace rp::ads {

std::string_view ShowResultName(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Unknown";
}

struct VideoAdService::State : std::enable_shared_from_this<VideoAdService::State> {
  enum class Placement { Fetching, Ready, Showing };

  std::weak_ptr<detail::SdkCore> core;
  // Recursive, so that a result callback may destroy the service: the destructor takes this lock
  // again on the same thread.
  std::recursive_mutex raising;
  bool detached = false;
  mutable std::mutex mutex;
  bool initialized = false;
  std::map<std::string, Placement, std::less<>> placements;
  std::uint64_t showId = 0;
  // Number of the show in progress, or 0 when there is none; showId is raised before use, so a
  // real show starts at 1.
  std::uint64_t currentShow = 0;

  void Fetch(const std::string& id) {
    auto c = core.lock();
    if (!c) return;
    // Whether this attempt is filled is drawn now, but it reaches the placement only after the
    // load latency.
    bool filled = c->DrawFill();
    c->scheduler.Schedule(c->config.loadLatency, [self = shared_from_this(), id, filled] {
      {
        // A service that is gone stops its retries instead of keeping the thread busy.
        std::lock_guard raise(self->raising);
        if (self->detached) return;
        std::lock_guard lock(self->mutex);
        if (!filled) {
          self->placements[id] = Placement::Fetching;
        } else {
          self->placements[id] = Placement::Ready;
          return;
        }
      }
      // Reached only without fill and after both locks are released; the retry makes a new draw.
      self->Fetch(id);
    });
  }

  void Report(const ShowOptions& options, ShowResult result) {
    std::lock_guard raise(raising);
    if (detached || !options.resultCallback) return;
    options.resultCallback(result);
  }

  void Finish(const std::string& id, std::uint64_t show, SdkClock::time_point end, const ShowOptions& options) {
    {
      std::lock_guard lock(mutex);
      // A second dismissal of the same show no longer matches the current number and is dropped,
      // so its result is reported once.
      if (show != currentShow) return;
      currentShow = 0;
    }
    // The clock decides: with a 5 second countdown, a Finish that runs 4.9 seconds after the start
    // gives Skipped, one at 5 seconds or later Finished.
    Report(options, SdkClock::now() >= end ? ShowResult::Finished : ShowResult::Skipped);
    if (auto c = core.lock()) c->Presenter().Dismissed(AdKind::Rewarded);
    Fetch(id);
  }
};

VideoAdService::VideoAdService(AdSdk& sdk) : state_(std::make_shared<State>()) { state_->core = sdk.Core(); }

// Waits for a result callback running on another thread; after this no new one starts, even if
// tasks still hold the State.
VideoAdService::~VideoAdService() {
  std::lock_guard raise(state_->raising);
  state_->detached = true;
}

void VideoAdService::Initialize(std::vector<std::string> placementIds) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->initialized) return;
    state_->initialized = true;
    for (auto& id : placementIds) state_->placements[id] = State::Placement::Fetching;
  }
  for (auto& id : placementIds) state_->Fetch(id);
}

bool VideoAdService::IsInitialized() const {
  std::lock_guard lock(state_->mutex);
  return state_->initialized;
}

bool VideoAdService::IsReady(std::string_view placementId) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->placements.find(placementId);
  return it != state_->placements.end() && it->second == State::Placement::Ready;
}

void VideoAdService::Show(std::string_view placementId, ShowOptions options) {
  auto core = state_->core.lock();
  if (!core) return;
  std::string id(placementId);
  std::uint64_t show = 0;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->placements.find(placementId);
    // A ready placement is refused too while another one is showing.
    bool ready = it != state_->placements.end() && it->second == State::Placement::Ready && state_->currentShow == 0;
    if (ready) {
      it->second = State::Placement::Showing;
      show = state_->currentShow = ++state_->showId;
    }
  }
  if (show == 0) {
    // The failure also goes through the scheduler, so the callback does not run inside Show.
    core->scheduler.Schedule({}, [self = state_, options] { self->Report(options, ShowResult::Failed); });
    return;
  }
  core->scheduler.Schedule({}, [self = state_, id, show, options] {
    auto c = self->core.lock();
    if (!c) return;
    double countdown = c->config.rewardedCountdownSeconds;
    auto end = SdkClock::now() +
               std::chrono::duration_cast<SdkClock::duration>(std::chrono::duration<double>(countdown));
    std::weak_ptr<State> weak = self;
    std::weak_ptr<detail::SdkCore> weakCore = self->core;
    // The weak references let a presenter keep this callback without keeping the State or the core
    // alive. Finish is scheduled, so it runs on the ad thread wherever the dismissal comes from.
    c->Presenter().Present(AdKind::Rewarded, countdown, [weak, weakCore, id, show, end, options] {
      auto s = weak.lock();
      auto cc = weakCore.lock();
      if (s && cc) cc->scheduler.Schedule({}, [s, id, show, end, options] { s->Finish(id, show, end, options); });
    });
  });
}

}  // namespace rp::ads
