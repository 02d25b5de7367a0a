#include "plugins/ads/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>

namespace rp::ads {
namespace {

// The worker sleeps until its first task is due; cancelling that task, or stopping, while it
// sleeps must not leave it reading the freed entry (the address sanitizer preset sees it).
TEST(Scheduler, CancellingOrStoppingWhileTheWorkerWaitsForTheFirstTaskIsSafe) {
  for (bool stop : {false, true}) {
    Scheduler scheduler;
    std::atomic<bool> late{false}, soon{false};
    Scheduler::TaskId far = scheduler.Schedule(std::chrono::seconds(30), [&] { late = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stop) {
      scheduler.Stop();
      EXPECT_EQ(scheduler.Schedule({}, [&] { soon = true; }), 0u);
    } else {
      scheduler.Cancel(far);
      scheduler.Schedule({}, [&] { soon = true; });
      ASSERT_TRUE(scheduler.WaitIdle(std::chrono::seconds(5)));
      EXPECT_TRUE(soon.load());
    }
    EXPECT_FALSE(late.load());
  }
}

}  // namespace
}  // namespace rp::ads
