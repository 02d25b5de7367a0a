#pragma once
// The hint's search: the first move of a shortest solution from a position, found by the rules'
// solver away from the frame. On the desktop it runs on a worker thread of its own; in a page
// without threads it runs inside one frame with a small budget.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "game/rules/board.h"
#include "game/rules/solver.h"

namespace game {

struct HintAnswer {
  enum class Kind {
    // `move` starts a shortest solution.
    Move,
    // The solver could not prove a shortest solution within its budget.
    TooHard,
    // Nothing left to sort.
    Solved,
    // No sequence of moves sorts this board.
    NoSolution,
  };
  Kind kind = Kind::TooHard;
  rp::rules::Move move;
  // The request this answers, as given to Ask.
  uint64_t request = 0;
};

struct HintSearchDef {
  enum class Mode { Worker, Inline };
  Mode mode = Mode::Worker;
  // Its `stop` is the search's own: set when the level is let go or the search ends.
  rp::rules::SolveLimits limits;
  // Runs on the searching thread after a search and before its answer is handed over; tests use
  // it to hold an answer back while the board changes.
  std::function<void()> beforeAnswer;
};

// Worker threads where the platform has them; the browser build without threads searches inline.
HintSearchDef DefaultHintSearchDef();

class HintSearch {
 public:
  explicit HintSearch(HintSearchDef def = DefaultHintSearchDef());
  // Stops a search still running (within a fraction of a millisecond), then ends the worker.
  ~HintSearch();
  HintSearch(const HintSearch&) = delete;
  HintSearch& operator=(const HintSearch&) = delete;

  // Main thread. Searches this position; a request not yet started is replaced by this one.
  void Ask(const rp::rules::Board& board, uint64_t request);
  // Main thread, once per frame: the latest finished answer, once. Inline, this runs the search.
  std::optional<HintAnswer> Take();
  // Main thread. A new level: a search still running stops, and what the solver learned about the
  // last level is let go.
  void Forget();
  // Main thread. A shortest solution of `start` known ahead (the pack's record, already checked):
  // the solver takes it before its next search, so positions along it answer at once. Forget
  // lets it go with the level.
  void Seed(const rp::rules::Board& start, std::vector<rp::rules::Move> shortest);
  // Whether an asked position has not been answered yet.
  bool Busy() const;

 private:
  HintAnswer Search(const rp::rules::Board& board, uint64_t request);
  void Run();
  // On the searching thread, before a search: a new solver after Forget, then the seed. `lock`
  // holds the mutex and is released around the solver's work.
  void Prepare(std::unique_lock<std::mutex>& lock);

  HintSearchDef def_;
  // Lives on the searching thread; replaced after Forget.
  std::unique_ptr<rp::rules::Solver> solver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::pair<rp::rules::Board, uint64_t>> pending_;
  std::optional<HintAnswer> answer_;
  std::optional<std::pair<rp::rules::Board, std::vector<rp::rules::Move>>> seed_;
  // The solver's stop flag: raised by Forget and the destructor, lowered with a new solver.
  std::atomic<bool> stopSearch_{false};
  bool searching_ = false;
  bool forget_ = false;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace game
