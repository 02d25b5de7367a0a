// The browser's scheduler: the page has no threads, so each timed task waits on a page timer and
// is then handed to the main-thread queue, which the frame loop drains. Tasks run one at a time,
// in due order, exactly as on the desktop's worker; they only run between frames instead of
// beside them.
#include "plugins/ads/scheduler.h"

#include <emscripten/eventloop.h>

#include <cassert>
#include <set>

#include "engine/core/main_thread.h"
#include "engine/core/shown_clock.h"

namespace rp::ads {

SdkClock::time_point SdkClock::now() noexcept {
  return time_point(std::chrono::duration_cast<duration>(std::chrono::duration<double>(ShownSeconds())));
}

namespace {

// What the timers and the queued tasks share with the scheduler, so neither touches it once it
// is gone: a stopped scheduler's timers find `scheduler` null, its queued tasks find `stopped`.
struct WebState {
  Scheduler* scheduler = nullptr;
  bool stopped = false;
  int queued = 0;  // handed to the main-thread queue, not yet run
  std::set<long> timers;
};

std::map<const Scheduler*, std::shared_ptr<WebState>>& States() {
  static std::map<const Scheduler*, std::shared_ptr<WebState>> states;
  return states;
}

std::shared_ptr<WebState> StateOf(const Scheduler* s) {
  auto& all = States();
  auto it = all.find(s);
  if (it != all.end()) return it->second;
  auto state = std::make_shared<WebState>();
  state->scheduler = const_cast<Scheduler*>(s);
  all.emplace(s, state);
  return state;
}

struct TimerArg {
  std::shared_ptr<WebState> state;
  long id = 0;
};

}  // namespace

// Runs on a page timer: every task that is due goes to the main-thread queue, in due order.
void RunDueTasks(void* user);

Scheduler::Scheduler() { StateOf(this); }

Scheduler::~Scheduler() { Stop(); }

Scheduler::TaskId Scheduler::Schedule(SdkClock::duration delay, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return 0;
  TaskId id = nextId_++;
  auto due = SdkClock::now() + delay;
  tasks_.emplace(Key{due, id}, std::move(task));
  dueOf_.emplace(id, due);
  auto* arg = new TimerArg{StateOf(this), 0};
  double ms = std::chrono::duration<double, std::milli>(delay).count();
  arg->id = emscripten_set_timeout(&RunDueTasks, ms < 0 ? 0 : ms, arg);
  arg->state->timers.insert(arg->id);
  return id;
}

void Scheduler::Cancel(TaskId id) {
  std::lock_guard lock(mutex_);
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  tasks_.erase(Key{it->second, id});
  dueOf_.erase(it);
}

bool Scheduler::WaitIdle(std::chrono::milliseconds) {
  // The page cannot block: the answer is whether nothing is waiting now.
  auto state = StateOf(this);
  std::lock_guard lock(mutex_);
  return stopping_ || (tasks_.empty() && state->queued == 0);
}

void Scheduler::Stop() {
  auto& all = States();
  auto it = all.find(this);
  if (it != all.end()) {
    std::shared_ptr<WebState> state = it->second;
    state->stopped = true;
    state->scheduler = nullptr;
    // The timers' arguments are freed by the timers themselves when they fire and find no scheduler.
    all.erase(it);
  }
  std::lock_guard lock(mutex_);
  stopping_ = true;
  tasks_.clear();
  dueOf_.clear();
}

void Scheduler::Run() {
  // Called by the page timer through RunDueTasks.
  std::vector<std::function<void()>> due;
  auto state = StateOf(this);
  {
    std::lock_guard lock(mutex_);
    // The page's timers and the steady clock may disagree by a hair.
    auto now = SdkClock::now() + std::chrono::milliseconds(1);
    while (!tasks_.empty() && tasks_.begin()->first.first <= now) {
      auto first = tasks_.begin();
      due.push_back(std::move(first->second));
      dueOf_.erase(first->first.second);
      tasks_.erase(first);
    }
    // A timer that fired early leaves its task without one: the earliest left gets a new one.
    if (!tasks_.empty() && state->timers.empty()) {
      auto wait = tasks_.begin()->first.first - SdkClock::now();
      auto* arg = new TimerArg{state, 0};
      arg->id = emscripten_set_timeout(&RunDueTasks, std::chrono::duration<double, std::milli>(wait).count() + 1, arg);
      state->timers.insert(arg->id);
    }
  }
  for (auto& task : due) {
    state->queued++;
    MainThread().Post([state, task = std::move(task)]() mutable {
      state->queued--;
      if (!state->stopped) task();
      task = nullptr;
    });
  }
}

void RunDueTasks(void* user) {
  std::unique_ptr<TimerArg> arg(static_cast<TimerArg*>(user));
  arg->state->timers.erase(arg->id);
  if (arg->state->scheduler) arg->state->scheduler->Run();
}

}  // namespace rp::ads
