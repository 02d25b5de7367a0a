/*
 * Runs delayed tasks one at a time on a single worker thread. Schedule puts each task into a map
 * sorted by due time and then id, and notes the due time under the id so that Cancel can rebuild
 * the key. Run sleeps until the first entry is due, takes it out of both maps and calls it with
 * the mutex released, so a task may itself schedule or cancel others.
 */
#include "plugins/ads/scheduler.h"

#include <cassert>

namespace rp::ads {

Scheduler::Scheduler() {
  worker_ = std::thread([this] { Run(); });
  threadId_ = worker_.get_id();
}

Scheduler::~Scheduler() { Stop(); }

Scheduler::TaskId Scheduler::Schedule(SdkClock::duration delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return 0;
  TaskId id = nextId_++;
  auto due = SdkClock::now() + delay;
  tasks_.emplace(Key{due, id}, std::move(task));
  dueOf_.emplace(id, due);
  // The new task may be due before the one the worker is sleeping for, so the worker must look
  // again.
  wake_.notify_all();
  return id;
}

void Scheduler::Cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  auto it = dueOf_.find(id);
  // A task that has started is in neither map any more, so a late Cancel changes nothing.
  if (it == dueOf_.end()) return;
  tasks_.erase(Key{it->second, id});
  dueOf_.erase(it);
  if (tasks_.empty() && !running_) idle_.notify_all();
}

bool Scheduler::WaitIdle(std::chrono::milliseconds timeout) {
  assert(!OnWorker() && "WaitIdle from the ad thread would wait for itself; call it from another thread");
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return stopping_ || (tasks_.empty() && !running_); });
}

void Scheduler::Stop() {
  assert(!OnWorker() && "the ad thread cannot stop itself; destroy the AdSdk from another thread");
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
    dueOf_.clear();
    wake_.notify_all();
    idle_.notify_all();
  }
  // Joined with the mutex released, because the worker needs it to see stopping_ and leave its
  // loop.
  if (worker_.joinable()) worker_.join();
}

void Scheduler::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    // A copy: the wait reads the time again after waking, when Cancel or Stop may have freed the entry.
    SdkClock::time_point due = first->first.first;
    if (due > SdkClock::now()) {
      wake_.wait_until(lock, due);
      continue;
    }
    auto task = std::move(first->second);
    dueOf_.erase(first->first.second);
    tasks_.erase(first);
    // Set before unlocking, so that WaitIdle does not take an empty map for idle while the task
    // runs.
    running_ = true;
    lock.unlock();
    task();
    // The task's captures (unit states, handlers) are released before the idle notice.
    task = nullptr;
    lock.lock();
    running_ = false;
    if (tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace rp::ads
