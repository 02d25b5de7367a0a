#pragma once
// The simulated ad network's own thread: timed tasks run one at a time, in due order, on one
// worker, owned by the AdSdk.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace rp::ads {

#ifdef __EMSCRIPTEN__
// In the browser the network's time is the time the page was shown (engine/core/shown_clock.h):
// a countdown stands still while the page is hidden or frozen.
struct SdkClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<SdkClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};
#else
using SdkClock = std::chrono::steady_clock;
#endif

class Scheduler {
 public:
  using TaskId = std::uint64_t;

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Any thread. Runs `task` on the worker after `delay`; tasks due at the same moment run in
  // the order they were scheduled. After Stop() nothing runs and 0 is returned.
  TaskId Schedule(SdkClock::duration delay, std::function<void()> task);
  // Any thread. A task that has not started yet will not run.
  void Cancel(TaskId id);
  // Any thread but the worker. Blocks until no task is waiting or running; false on time-out.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // Drops every waiting task and joins the worker; later Schedule calls do nothing.
  void Stop();

  std::thread::id ThreadId() const { return threadId_; }
  bool OnWorker() const { return std::this_thread::get_id() == threadId_; }

 private:
  // The desktop's worker loop; in the browser, what a page timer runs (scheduler_web.cpp).
  void Run();
  friend void RunDueTasks(void* user);

  using Key = std::pair<SdkClock::time_point, TaskId>;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<Key, std::function<void()>> tasks_;
  std::unordered_map<TaskId, SdkClock::time_point> dueOf_;
  TaskId nextId_ = 1;
  // A task is running on the desktop's worker; the browser's tasks run from the main-thread queue.
  [[maybe_unused]] bool running_ = false;
  bool stopping_ = false;
  std::thread worker_;
  std::thread::id threadId_;
};

}  // namespace rp::ads
