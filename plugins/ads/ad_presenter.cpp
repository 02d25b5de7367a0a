/*
 * Names the ad kinds for display and closes full-screen ads by timer when no player is there to do
 * it.
 */
#include "plugins/ads/ad_presenter.h"

#include "plugins/ads/scheduler.h"

namespace rp::ads {

std::string_view AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
  }
  return "unknown";
}

AutomaticPresenter::AutomaticPresenter(Scheduler& scheduler, std::optional<double> closeAfterSeconds)
    : scheduler_(scheduler), closeAfterSeconds_(closeAfterSeconds) {}

void AutomaticPresenter::Present(AdKind, double countdownSeconds, std::function<void()> close) {
  // A fixed time wins over the countdown: with 2 given and a countdown of 15, the ad closes after
  // 2 seconds, before its reward is due.
  double after = closeAfterSeconds_.value_or(countdownSeconds);
  scheduler_.Schedule(std::chrono::duration_cast<SdkClock::duration>(std::chrono::duration<double>(after)),
                      std::move(close));
}

}  // namespace rp::ads
