/*
 * Checks that a capture sink records log lines in order while it exists, and loses or mixes none
 * when several threads log at once.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace rp {

TEST(Log, CaptureSinkSeesLinesOnlyWhileAttached) {
  Log("before");
  std::vector<std::string> lines;
  {
    CaptureSink capture;
    Log("one");
    LogError("two");
    LogWarning("three");
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"one", "two", "three"}));
    // A warning is captured as a line but does not count as an error.
    EXPECT_EQ(capture.Errors(), (std::vector<std::string>{"two"}));
    EXPECT_TRUE(capture.ContainsPrefix("thr"));
    EXPECT_FALSE(capture.Contains("before"));
  }
  // A destroyed capture must have detached itself, or this line would write into freed memory.
  Log("after");
}

TEST(Log, LinesFromManyThreadsAllArriveWhole) {
  CaptureSink capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i) Log("thread " + std::to_string(t));
    });
  for (auto& th : threads) th.join();
  // 4 threads times 250 lines; joining them first means no line is still on its way.
  EXPECT_EQ(capture.Lines().size(), 1000u);
  EXPECT_EQ(capture.Count("thread 3"), 250);
}

}  // namespace rp
