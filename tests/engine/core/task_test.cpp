/*
 * Checks when coroutine tasks started on a component resume relative to the frames of a Scene. The
 * task functions push short strings into a shared Trace, and the tests step the scene by hand and
 * compare that trace, which pins both the order of the resumes and the frame they fall in. The
 * later tests cover how tasks end: the owner is destroyed from outside or by the task itself, or
 * an exception leaves the coroutine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace rp {
namespace {

struct Host : ComponentT<Host> {
  static constexpr const char* kTypeName = "Host";
};

using Trace = std::vector<std::string>;

// The name is taken by value so the coroutine keeps its own copy across suspensions. The trace is
// only a reference and must outlive the task.
Task Steps(Trace& trace, std::string name) {
  trace.push_back(name + ":first");
  co_await NextFrame();
  trace.push_back(name + ":next");
  co_await EndOfFrame();
  trace.push_back(name + ":end");
}

// The time is held by reference, so the count read after the wait is that of the resuming frame,
// not of the start.
Task Waits(Trace& trace, float seconds, const FrameTime& time) {
  co_await WaitSeconds(seconds);
  trace.push_back("waited@" + std::to_string(time.frameCount));
}

struct Probe : ComponentT<Probe> {
  static constexpr const char* kTypeName = "Probe";
  Trace* trace = nullptr;
  // The trace pointer must be set before the first step, since it is dereferenced without a check.
  void OnFrame() override { trace->push_back("update@" + std::to_string(scene().time().frameCount)); }
};

class TaskTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order: node needs scene, and host needs node.
  Scene scene;
  Node* node = scene.CreateNode("host");
  Host* host = node->AddComponent<Host>();
  Trace trace;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Step(1.0f / 60);
  }
};

TEST_F(TaskTest, FirstStepRunsInsideStartAndLaterStepsFollowTheFrameOrder) {
  auto* probe = node->AddComponent<Probe>();
  probe->trace = &trace;
  host->StartTask(Steps(trace, "a"));
  EXPECT_EQ(trace, Trace{"a:first"});
  Frames(1);
  // Next-frame waiters resume after the update phase, end-of-frame waiters after that.
  EXPECT_EQ(trace, (Trace{"a:first", "update@1", "a:next", "a:end"}));
}

struct Starter : ComponentT<Starter> {
  static constexpr const char* kTypeName = "Starter";
  Trace* trace = nullptr;
  bool started = false;
  void OnFrame() override {
    // StartTask runs the first step before it returns, so "b:first" is recorded in the middle of
    // the update phase.
    if (!started) StartTask(Steps(*trace, "b"));
    started = true;
  }
};

TEST_F(TaskTest, NextFrameStartedDuringAFrameWaitsForTheFollowingFrame) {
  node->AddComponent<Starter>()->trace = &trace;
  Frames(1);
  // Next-frame waiters resume after updates, yet this one, queued during the same frame's update,
  // has to be left for frame 2.
  EXPECT_EQ(trace, (Trace{"b:first"}));
  Frames(1);
  EXPECT_EQ(trace, (Trace{"b:first", "b:next", "b:end"}));
}

TEST_F(TaskTest, WaitSecondsResumesInTheFirstFrameAtOrPastTheTime) {
  struct Case {
    float seconds;
    int frame;
  };
  // 0.4 s at 60 frames a second is exactly 24 frames; zero still waits for the next frame.
  for (Case c : {Case{0.4f, 24}, Case{0.41f, 25}, Case{0.0f, 1}, Case{1.0f / 60, 1}}) {
    Scene s;
    auto* h = s.CreateNode("h")->AddComponent<Host>();
    Trace t;
    h->StartTask(Waits(t, c.seconds, s.time()));
    // 30 steps run past the latest expected frame: 0.41 s is 24.6 frames, so it resumes in frame
    // 25.
    for (int i = 0; i < 30; ++i) s.Step(1.0f / 60);
    EXPECT_EQ(t, Trace{"waited@" + std::to_string(c.frame)}) << c.seconds;
  }
}

TEST_F(TaskTest, EndOfFrameAwaitedInTheEndPhaseWaitsForTheNextFrame) {
  struct Loop {
    static Task Run(Trace& t, const FrameTime& time) {
      for (int i = 0; i < 3; ++i) {
        // From the second round on, this await happens inside the end phase. Resuming within the
        // same phase would record "end@1" three times.
        co_await EndOfFrame();
        t.push_back("end@" + std::to_string(time.frameCount));
      }
    }
  };
  host->StartTask(Loop::Run(trace, scene.time()));
  Frames(3);
  EXPECT_EQ(trace, (Trace{"end@1", "end@2", "end@3"}));
}

Task Child(Trace& t) {
  t.push_back("child start");
  co_await NextFrame();
  co_await NextFrame();
  t.push_back("child done");
}

Task Parent(Host* host, Trace& t) {
  t.push_back("parent start");
  TaskHandle c = host->StartTask(Child(t));
  co_await c;
  t.push_back("parent resumed");
}

TEST_F(TaskTest, ATaskCanStartAndAwaitAnother) {
  host->StartTask(Parent(host, trace));
  EXPECT_EQ(trace, (Trace{"parent start", "child start"}));
  Frames(1);
  // The child waits for two frames, so the first one adds nothing.
  EXPECT_EQ(trace.size(), 2u);
  Frames(1);
  EXPECT_EQ(trace, (Trace{"parent start", "child start", "child done", "parent resumed"}));
}

TEST_F(TaskTest, ATaskWhoseOwnerIsDestroyedNeverResumes) {
  TaskHandle h = host->StartTask(Steps(trace, "c"));
  scene.Destroy(node);
  // The handle reports done straight after Destroy, before another step.
  EXPECT_TRUE(h.Done());
  Frames(3);
  EXPECT_EQ(trace, Trace{"c:first"});
  EXPECT_EQ(scene.tasks().RunningCount(), 0u);
}

// Destroying the owner does not cut the running step short: the code goes on to the next co_await
// and is never resumed from there.
Task DestroysOwnNode(Scene& s, Node* n, Trace& t) {
  t.push_back("before");
  s.Destroy(n);
  t.push_back("after destroy, same step");
  co_await NextFrame();
  t.push_back("must not run");
}

TEST_F(TaskTest, ATaskThatDestroysItsOwnerFinishesItsStepAndStops) {
  host->StartTask(DestroysOwnNode(scene, node, trace));
  Frames(2);
  EXPECT_EQ(trace, (Trace{"before", "after destroy, same step"}));
  EXPECT_EQ(scene.tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, WaitUntilChecksAtOnceAndThenEveryFrame) {
  bool flag = false;
  struct T {
    static Task Run(bool& f, Trace& t) {
      co_await WaitUntil([&f] { return f; });
      t.push_back("go");
    }
  };
  host->StartTask(T::Run(flag, trace));
  Frames(2);
  EXPECT_TRUE(trace.empty());
  flag = true;
  Frames(1);
  EXPECT_EQ(trace, Trace{"go"});
}

TEST_F(TaskTest, AnExceptionInATaskReachesTheFrameLoop) {
  struct T {
    static Task Run() {
      // Suspending first moves the throw out of StartTask and into Step.
      co_await NextFrame();
      throw std::runtime_error("boom");
    }
  };
  host->StartTask(T::Run());
  EXPECT_THROW(Frames(1), std::runtime_error);
}

}  // namespace
}  // namespace rp
