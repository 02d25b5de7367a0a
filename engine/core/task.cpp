/*
 * Runs frame tasks as coroutines parked in reusable records. Start takes over the coroutine and
 * runs its first step. Each co_await then either puts a handle in one of two queues, for the task
 * phase or the end phase, or adds it to another task's waiters. The phase functions pass ready
 * tasks to Resume, and Finish frees a task and wakes its waiters. Index and generation together
 * name a task, so a stale queue entry is skipped once its record is reused.
 */
#include "engine/core/task.h"

#include <cassert>

#include "engine/core/time.h"

namespace rp {

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskScheduler::Record& TaskScheduler::Current(Task::Handle h) {
  auto& p = h.promise();
  assert(p.scheduler && "co_await on a frame-task awaitable outside a started Task");
  return p.scheduler->records_[p.record];
}

bool TaskScheduler::Alive(uint32_t index, uint32_t generation) const {
  return index < records_.size() && records_[index].live && records_[index].generation == generation;
}

TaskHandle TaskScheduler::Start(Component* owner, Task task) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(records_.size());
    records_.emplace_back();
  }
  // The new generation makes handles to the record's former task test as done: after reuse, a
  // handle with index 3, generation 1 no longer matches generation 2.
  Record& r = records_[index];
  r.handle = task.release();
  r.owner = owner;
  r.generation += 1;
  r.live = true;
  r.running = false;
  r.stopped = false;
  r.wait = WaitKind::None;
  r.until = nullptr;
  r.waiters.clear();
  r.handle.promise().scheduler = this;
  r.handle.promise().record = index;
  TaskHandle handle(this, index, r.generation);
  // The first step may run to the end, so the returned handle can already be done.
  Resume(index);
  return handle;
}

void TaskScheduler::Resume(uint32_t index) {
  Record* r = &records_[index];
  if (!r->live || r->stopped) return;
  r->wait = WaitKind::None;
  r->running = true;
  r->handle.resume();
  r = &records_[index];
  r->running = false;
  // An exception was stored in the promise, which Finish destroys, so it is copied out first. It
  // then reaches whoever called Resume, after the waiters have run.
  if (auto ex = r->handle.promise().exception) {
    r->handle.promise().exception = nullptr;
    Finish(index);
    std::rethrow_exception(ex);
  }
  // A task stopped while it ran (its owner destroyed itself) is freed now that it is suspended.
  if (r->stopped || r->handle.done()) Finish(index);
}

void TaskScheduler::Finish(uint32_t index) {
  Record& r = records_[index];
  if (!r.live) return;
  // Cleared before destroy, so a destructor in the coroutine that stops this same task returns
  // early.
  r.live = false;
  r.handle.destroy();
  r.handle = {};
  r.until = nullptr;
  r.owner = nullptr;
  // Moved out because a resumed waiter may start a task that takes this freed record and clears
  // its list.
  auto waiters = std::move(r.waiters);
  r.waiters.clear();
  free_.push_back(index);
  // Waiters resume inline: the task they waited for has ended.
  for (const TaskHandle& w : waiters)
    if (Alive(w.index_, w.generation_)) Resume(w.index_);
}

void TaskScheduler::Stop(uint32_t index) {
  Record& r = records_[index];
  if (!r.live) return;
  r.stopped = true;
  // A running task cannot be freed under its own feet; Resume frees it when it next suspends.
  if (!r.running) Finish(index);
}

void TaskScheduler::StopOwnedBy(const Component* owner) {
  // The size is read on each pass: stopping a task can resume waiters, which may start tasks and
  // grow records_.
  for (uint32_t i = 0; i < records_.size(); ++i)
    if (records_[i].live && records_[i].owner == owner) Stop(i);
}

void TaskScheduler::StopAll() {
  for (uint32_t i = 0; i < records_.size(); ++i)
    if (records_[i].live) {
      // Dropped so that stopping one task doesn't resume another during the sweep.
      records_[i].waiters.clear();
      Stop(i);
    }
}

size_t TaskScheduler::RunningCount() const {
  size_t n = 0;
  for (auto& r : records_) n += r.live ? 1 : 0;
  return n;
}

void TaskScheduler::Suspend(Task::Handle h, WaitKind kind) {
  Record& r = Current(h);
  r.wait = kind;
  r.waitFrame = time_.frameCount;
  TaskHandle self(this, h.promise().record, r.generation);
  if (kind == WaitKind::EndOfFrame)
    endWaiting_.push_back(self);
  else if (kind != WaitKind::Task)
    frameWaiting_.push_back(self);
}

void TaskScheduler::ResumeFrameTasks() {
  std::vector<TaskHandle> batch;
  // Working on a swapped-out batch means a task that waits again is not looked at twice in one
  // phase.
  batch.swap(frameWaiting_);
  std::vector<TaskHandle> keep;
  for (const TaskHandle& t : batch) {
    if (!Alive(t.index_, t.generation_)) continue;
    Record& r = records_[t.index_];
    if (r.stopped) continue;
    bool ready = false;
    switch (r.wait) {
      // A task that began waiting earlier in this same frame is held back until the next one.
      case WaitKind::NextFrame: ready = time_.frameCount > r.waitFrame; break;
      // The epsilon absorbs rounding: with resumeAt 1.4, a clock at 1.3999995 is enough.
      case WaitKind::Seconds: ready = time_.frameCount > r.waitFrame && time_.time + kTimeEpsilon >= r.resumeAt; break;
      case WaitKind::Until: ready = r.until(); break;
      default: continue;  // woken some other way already
    }
    if (ready)
      Resume(t.index_);
    else
      keep.push_back(t);
  }
  // Tasks that started waiting during this phase were added to frameWaiting_ meanwhile.
  keep.insert(keep.end(), frameWaiting_.begin(), frameWaiting_.end());
  frameWaiting_.swap(keep);
}

void TaskScheduler::ResumeEndOfFrame() {
  std::vector<TaskHandle> batch;
  // A task that waits for the end of frame again lands in the emptied queue and runs in the next
  // end phase.
  batch.swap(endWaiting_);
  for (const TaskHandle& t : batch)
    if (Alive(t.index_, t.generation_) && records_[t.index_].wait == WaitKind::EndOfFrame) Resume(t.index_);
}

// A default handle counts as done, so awaiting it continues at once.
bool TaskHandle::Done() const { return !scheduler_ || !scheduler_->Alive(index_, generation_); }

void TaskHandle::Stop() const {
  if (!Done()) scheduler_->Stop(index_);
}

// The waiter joins neither queue; only Finish of the awaited task wakes it, whether that task
// ended or was stopped.
void TaskHandle::await_suspend(Task::Handle waiter) const {
  TaskScheduler* s = waiter.promise().scheduler;
  assert(s == scheduler_ && "a task can only wait for a task of the same scene");
  auto& me = TaskScheduler::Current(waiter);
  me.wait = WaitKind::Task;
  s->records_[index_].waiters.push_back(TaskHandle(s, waiter.promise().record, me.generation));
}

void NextFrameAwaiter::await_suspend(Task::Handle h) const { h.promise().scheduler->Suspend(h, WaitKind::NextFrame); }

void WaitSecondsAwaiter::await_suspend(Task::Handle h) const {
  TaskScheduler* s = h.promise().scheduler;
  TaskScheduler::Current(h).resumeAt = s->time_.time + seconds;
  s->Suspend(h, WaitKind::Seconds);
}

void EndOfFrameAwaiter::await_suspend(Task::Handle h) const { h.promise().scheduler->Suspend(h, WaitKind::EndOfFrame); }

void WaitUntilAwaiter::await_suspend(Task::Handle h) {
  TaskScheduler::Current(h).until = std::move(condition);
  h.promise().scheduler->Suspend(h, WaitKind::Until);
}

}  // namespace rp
