#include "game/hint/hint_search.h"

namespace game {

HintSearchDef DefaultHintSearchDef() {
  HintSearchDef def;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // One frame held up now and then, only when the player asks; the table the solver keeps makes
  // the hints after the first of a level quicker still.
  def.mode = HintSearchDef::Mode::Inline;
  def.limits.seconds = 0.08;
  def.limits.memoryBytes = size_t(16) << 20;
#else
  // A position on the level's proven line (the pack's record) answers at once, most others in
  // milliseconds; off the line on the largest boards a proof can take longer than this, and the
  // player is told so. A player who asked still waits this long, told it is coming.
  def.limits.seconds = 3.0;
#endif
  return def;
}

HintSearch::HintSearch(HintSearchDef def) : def_(std::move(def)) {
  def_.limits.stop = &stopSearch_;
  solver_ = std::make_unique<rp::rules::Solver>(def_.limits);
  if (def_.mode == HintSearchDef::Mode::Worker) worker_ = std::thread([this] { Run(); });
}

HintSearch::~HintSearch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    stopSearch_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void HintSearch::Ask(const rp::rules::Board& board, uint64_t request) {
  {
    std::lock_guard lock(mutex_);
    pending_.emplace(board, request);
  }
  wake_.notify_all();
}

std::optional<HintAnswer> HintSearch::Take() {
  std::unique_lock lock(mutex_);
  if (def_.mode == HintSearchDef::Mode::Inline && pending_) {
    auto [board, request] = std::move(*pending_);
    pending_.reset();
    Prepare(lock);
    lock.unlock();
    HintAnswer a = Search(board, request);
    lock.lock();
    answer_ = a;
  }
  std::optional<HintAnswer> out = std::move(answer_);
  answer_.reset();
  return out;
}

void HintSearch::Forget() {
  std::lock_guard lock(mutex_);
  forget_ = true;
  stopSearch_ = true;
  pending_.reset();
  answer_.reset();
  seed_.reset();
}

void HintSearch::Seed(const rp::rules::Board& start, std::vector<rp::rules::Move> shortest) {
  std::lock_guard lock(mutex_);
  seed_.emplace(start, std::move(shortest));
}

bool HintSearch::Busy() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value() || searching_;
}

void HintSearch::Prepare(std::unique_lock<std::mutex>& lock) {
  const bool fresh = forget_;
  forget_ = false;
  // A Forget from here on raises the flag again, and the search about to start stops at once.
  if (fresh) stopSearch_ = false;
  std::optional<std::pair<rp::rules::Board, std::vector<rp::rules::Move>>> seed = std::move(seed_);
  seed_.reset();
  lock.unlock();
  if (fresh) solver_ = std::make_unique<rp::rules::Solver>(def_.limits);
  // The line was replayed when it was read; the solver checks it again and ignores a bad one.
  if (seed) solver_->Seed(seed->first, seed->second);
  lock.lock();
}

HintAnswer HintSearch::Search(const rp::rules::Board& board, uint64_t request) {
  HintAnswer a;
  a.request = request;
  if (board.IsSolved()) {
    a.kind = HintAnswer::Kind::Solved;
  } else {
    rp::rules::Solution s = solver_->Solve(board);
    if (s.status == rp::rules::Solution::Status::Unsolvable)
      a.kind = HintAnswer::Kind::NoSolution;
    else if (s.status == rp::rules::Solution::Status::Proven && !s.moves.empty()) {
      a.kind = HintAnswer::Kind::Move;
      a.move = s.moves.front();
    } else {
      a.kind = HintAnswer::Kind::TooHard;
    }
  }
  if (def_.beforeAnswer) def_.beforeAnswer();
  return a;
}

void HintSearch::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
    if (stop_) return;
    auto [board, request] = std::move(*pending_);
    pending_.reset();
    searching_ = true;
    Prepare(lock);
    lock.unlock();
    HintAnswer a = Search(board, request);
    lock.lock();
    searching_ = false;
    // An answer that arrives after Forget belongs to a level that has gone.
    if (!forget_ && !stop_) answer_ = a;
  }
}

}  // namespace game
