/*
 * Collects actions from any thread under a mutex and runs them in batches on the draining thread.
 */
#include "engine/core/main_thread.h"

#include <atomic>

namespace rp {

void MainThreadQueue::Post(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(action));
}

int MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole batch lets the actions run unlocked, so one may call Post without deadlock.
    batch.swap(pending_);
  }
  for (auto& action : batch) action();
  return static_cast<int>(batch.size());
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

MainThreadQueue& MainThread() {
  static MainThreadQueue queue;
  return queue;
}

namespace {
// Until SetMainThreadId is called, this is the thread that ran static initialisation.
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};
}

void SetMainThreadId(std::thread::id id) { mainThreadId.store(id); }
bool IsMainThread() { return std::this_thread::get_id() == mainThreadId.load(); }

}  // namespace rp
