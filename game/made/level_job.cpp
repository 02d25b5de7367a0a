#include "game/made/level_job.h"

#include <algorithm>

namespace game {

LevelJob::Mode LevelJob::DefaultMode() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return Mode::Slices;
#else
  return Mode::Worker;
#endif
}

LevelJob::~LevelJob() { Stop(); }

void LevelJob::Stop() {
  if (stop_) *stop_ = true;
  if (worker_.joinable()) worker_.join();
  stop_.reset();
  maker_.reset();
  finished_.reset();
  busy_ = false;
}

void LevelJob::Start(rp::rules::LevelMaker maker) {
  Stop();
  busy_ = true;
  polled_.reset();
  if (mode_ == Mode::Slices) {
    maker_.emplace(std::move(maker));
    return;
  }
  stop_ = std::make_shared<std::atomic<bool>>(false);
  worker_ = std::thread([this, stop = stop_, m = std::move(maker)]() mutable {
    while (!*stop && !m.Step()) {
    }
    if (*stop) return;
    std::lock_guard lock(mutex_);
    finished_ = m.Result();
  });
}

std::optional<rp::rules::MadeLevel> LevelJob::Poll() {
  if (!busy_) return std::nullopt;
  std::optional<rp::rules::MadeLevel> out;
  if (mode_ == Mode::Slices) {
    ++slices_;
    // A few milliseconds of the making a frame, however long the rule's slice: the frame keeps
    // its 16.7 ms beside the game's own step and drawing. Where frames come slower than that
    // anyway (a slow phone, a busy GPU), half of what the rest of the last frame took: the making
    // then keeps up with the frames it is given, and they barely slow.
    auto now = std::chrono::steady_clock::now();
    auto share = kFrameShare;
    if (polled_) {
      auto rest = std::chrono::duration_cast<std::chrono::microseconds>(now - *polled_) - lastShare_;
      share = std::clamp(rest / 2, kFrameShare, kMostFrameShare);
    }
    rp::rules::SolvePause pause;
    pause.until = now + share;
    bool done = maker_->Step(pause);
    polled_ = std::chrono::steady_clock::now();
    lastShare_ = std::chrono::duration_cast<std::chrono::microseconds>(*polled_ - now);
    if (!done) return std::nullopt;
    out = maker_->Result();
    maker_.reset();
  } else {
    std::lock_guard lock(mutex_);
    if (!finished_) return std::nullopt;
    out = std::move(finished_);
    finished_.reset();
  }
  busy_ = false;
  if (worker_.joinable()) worker_.join();
  return out;
}

}  // namespace game
