#pragma once
// Makes a level off the frame, so the game keeps its frame rate while the generator and the
// solver work: on a worker thread of its own on the desktop, and in the page (no threads there)
// one slice of the making on each frame's poll. The level made is the same either way.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "game/rules/level_maker.h"

namespace game {

class LevelJob {
 public:
  // What one poll of the slices spends making the level: at least kFrameShare, and where frames
  // come slower, up to kMostFrameShare.
  static constexpr std::chrono::microseconds kFrameShare{8000}, kMostFrameShare{40000};

  enum class Mode { Worker, Slices };
  // Worker threads where the platform has them; the browser build without threads makes slices.
  static Mode DefaultMode();

  explicit LevelJob(Mode mode = DefaultMode()) : mode_(mode) {}
  // A making still under way stops after its current slice; the worker is joined.
  ~LevelJob();
  LevelJob(const LevelJob&) = delete;
  LevelJob& operator=(const LevelJob&) = delete;

  // Main thread. Starts making; a making still under way is dropped for this one.
  void Start(rp::rules::LevelMaker maker);
  // Main thread, once a frame: the level once it is made (once), else none. In slices, this
  // makes kFrameShare's worth of it.
  std::optional<rp::rules::MadeLevel> Poll();
  // Main thread: a making started and not yet handed over by Poll.
  bool Busy() const { return busy_; }
  // Polls that made some of the level (none on a worker).
  int Slices() const { return slices_; }

 private:
  void Stop();

  Mode mode_;
  bool busy_ = false;
  int slices_ = 0;
  std::optional<rp::rules::LevelMaker> maker_;
  // Slices only: when the last poll ended, and what it spent.
  std::optional<std::chrono::steady_clock::time_point> polled_;
  std::chrono::microseconds lastShare_{0};
  // Worker only: the stop flag and the finished level, shared under the mutex.
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::mutex mutex_;
  std::optional<rp::rules::MadeLevel> finished_;
};

}  // namespace game
