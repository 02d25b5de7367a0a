#pragma once
// The hint's search: the first move of a shortest solution from a position, found by the rules'
// solver away from the frame. On the desktop it runs on a worker thread of its own; in a page
// without threads it runs inside one frame with a small budget.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
  // Waits for a search still running (at most its budget), then ends the worker.
  ~HintSearch();
  HintSearch(const HintSearch&) = delete;
  HintSearch& operator=(const HintSearch&) = delete;

  // Main thread. Searches this position; a request not yet started is replaced by this one.
  void Ask(const rp::rules::Board& board, uint64_t request);
  // Main thread, once per frame: the latest finished answer, once. Inline, this runs the search.
  std::optional<HintAnswer> Take();
  // Main thread. A new level: what the solver learned about the last one is let go.
  void Forget();
  // Whether an asked position has not been answered yet.
  bool Busy() const;

 private:
  HintAnswer Search(const rp::rules::Board& board, uint64_t request);
  void Run();

  HintSearchDef def_;
  // Lives on the searching thread; replaced after Forget.
  std::unique_ptr<rp::rules::Solver> solver_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::pair<rp::rules::Board, uint64_t>> pending_;
  std::optional<HintAnswer> answer_;
  bool searching_ = false;
  bool forget_ = false;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace game
