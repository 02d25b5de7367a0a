#pragma once
// Work handed to the main thread from other threads (ad SDK events, network completions).
// The frame loop drains the queue once per frame, at the start of the update phase, so every
// posted action runs on the main thread between two frames' worth of game code.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rp {

class MainThreadQueue {
 public:
  // Any thread. The action runs on the main thread at the next drain.
  void Post(std::function<void()> action);
  // Main thread. Runs the actions posted before the call, in posting order; actions they post
  // wait for the next drain. Returns how many ran.
  int Drain();
  // Number of actions waiting; for tests and diagnostics.
  size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

// The process-wide queue that the frame loop drains.
MainThreadQueue& MainThread();

// The thread that runs the frame loop; set by the platform before the first frame.
void SetMainThreadId(std::thread::id id);
bool IsMainThread();

}  // namespace rp
