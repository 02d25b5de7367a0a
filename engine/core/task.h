#pragma once
// Frame tasks: C++20 coroutines that span frames, owned by a component.
//
//   Task Fade(Handle<Node> n) { ...; co_await WaitSeconds(0.4f); ...; co_await EndOfFrame(); }
//   component->StartTask(Fade(node));
//
// When they run: the first step runs inside StartTask. After `co_await NextFrame()` a task resumes
// in the task phase of the next frame; after `co_await WaitSeconds(s)` in the task phase of the
// first later frame whose game time is at least s past the game time of the frame it waited in;
// after `co_await EndOfFrame()` at the end of the current frame (after rendering), or of the next
// one if it waited during that end phase; after `co_await WaitUntil(f)` in the first task phase in
// which f() is true (checked at once too); after `co_await other` (a TaskHandle) as soon as that
// task ends. A task whose owner is destroyed never resumes; its frame is freed.
//
// Coroutine parameters are copied into the task; a lambda coroutine's captures are not, so write
// tasks as functions or member functions taking what they need by value.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <vector>

#include "engine/core/coroutine.h"

namespace rp {

class Component;
class TaskScheduler;
struct FrameTime;

class [[nodiscard]] Task {
 public:
  struct promise_type {
    TaskScheduler* scheduler = nullptr;
    uint32_t record = 0;
    std::exception_ptr exception;
    Task get_return_object() { return Task(co::coroutine_handle<promise_type>::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = co::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : h_(other.h_) { other.h_ = {}; }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // A task that was never started is freed here.
  ~Task() {
    if (h_) h_.destroy();
  }

 private:
  friend class TaskScheduler;
  explicit Task(Handle h) : h_(h) {}
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  Handle h_;
};

// Names a running task; tests as done once it ended or was stopped. `co_await handle` waits for it.
class TaskHandle {
 public:
  TaskHandle() = default;
  bool Done() const;
  void Stop() const;

  bool await_ready() const { return Done(); }
  void await_suspend(Task::Handle waiter) const;
  void await_resume() const {}

 private:
  friend class TaskScheduler;
  TaskHandle(TaskScheduler* s, uint32_t index, uint32_t generation) : scheduler_(s), index_(index), generation_(generation) {}
  TaskScheduler* scheduler_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

enum class WaitKind : uint8_t { None, NextFrame, Seconds, EndOfFrame, Until, Task };

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitSecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};
struct EndOfFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntilAwaiter {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Task::Handle h);
  void await_resume() const noexcept {}
};

inline NextFrameAwaiter NextFrame() { return {}; }
inline WaitSecondsAwaiter WaitSeconds(float seconds) { return {seconds}; }
inline EndOfFrameAwaiter EndOfFrame() { return {}; }
inline WaitUntilAwaiter WaitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

// Runs the tasks of one scene. The scene calls ResumeFrameTasks in its task phase and
// ResumeEndOfFrame in its end phase.
class TaskScheduler {
 public:
  explicit TaskScheduler(const FrameTime& time) : time_(time) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  TaskHandle Start(Component* owner, Task task);
  void StopOwnedBy(const Component* owner);
  void StopAll();

  void ResumeFrameTasks();
  void ResumeEndOfFrame();

  size_t RunningCount() const;

 private:
  friend class TaskHandle;
  friend struct NextFrameAwaiter;
  friend struct WaitSecondsAwaiter;
  friend struct EndOfFrameAwaiter;
  friend struct WaitUntilAwaiter;

  struct Record {
    Task::Handle handle;
    const Component* owner = nullptr;
    uint32_t generation = 0;
    bool live = false;
    bool running = false;
    bool stopped = false;
    WaitKind wait = WaitKind::None;
    int waitFrame = 0;
    double resumeAt = 0;
    std::function<bool()> until;
    std::vector<TaskHandle> waiters;
  };

  static Record& Current(Task::Handle h);
  void Suspend(Task::Handle h, WaitKind kind);
  void Resume(uint32_t index);
  void Finish(uint32_t index);
  void Stop(uint32_t index);
  bool Alive(uint32_t index, uint32_t generation) const;

  const FrameTime& time_;
  std::deque<Record> records_;  // a deque, so a task started inside another keeps references valid
  std::vector<uint32_t> free_;
  std::vector<TaskHandle> frameWaiting_;
  std::vector<TaskHandle> endWaiting_;
};

}  // namespace rp
