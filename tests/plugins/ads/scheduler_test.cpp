#include "plugins/ads/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace rp::ads {
namespace {

// The worker sleeps until its earliest task is due; dropping that task meanwhile must leave
// it nothing to read on waking (the memory checkers of the asan and tsan builds watch this).
TEST(Scheduler, ATaskDroppedWhileTheWorkerWaitsForItNeverRuns) {
  std::atomic<int> ran{0};
  {
    Scheduler s;
    auto late = s.Schedule(std::chrono::seconds(30), [&] { ++ran; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.Cancel(late);
    // A sooner task wakes the worker, which then finds the dropped one gone.
    s.Schedule(std::chrono::milliseconds(1), [&] { ran += 10; });
    ASSERT_TRUE(s.WaitIdle(std::chrono::seconds(5)));
    EXPECT_EQ(ran, 10);
    s.Schedule(std::chrono::seconds(30), [&] { ++ran; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stop drops the task the worker is waiting for and wakes it.
  }
  EXPECT_EQ(ran, 10);
}

}  // namespace
}  // namespace rp::ads
