#pragma once
// The hint button's part: it asks the search for the next move of a shortest solution from the
// board at rest, marks the move's two posts (lift and drop) until the next touch, and writes why
// there is no hint on the line under the board; on the tutorial's level it also plans the move the
// finger points at. It owns its search and what it last asked and showed; the game hands it, at
// each call, only what it works from (HintInputs).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/post.h"
#include "game/hint/hint_state.h"

namespace rp {
class Component;
class Node;
}  // namespace rp

namespace game {

class TutorialFinger;

struct HintInputs {
  // Keeps the time.
  rp::Component* host = nullptr;
  // The level start the board belongs to: an answer for an earlier start is stale.
  int run = 0;
  std::function<rp::rules::Board()> restingBoard;
  // Hoops lifted or flying: the board at rest is not the position then.
  std::function<int()> hoopsInMotion;
  // The line under the board; an empty line hides it.
  std::function<void(const std::string&)> showLine;
  // The UI's images under a key: the marks of a hinted move.
  std::function<std::vector<rp::Node*>(const char*)> images;
};

class Hints {
 public:
  // How the hint searches (worker or inline, its budget); the next press uses it.
  void Configure(HintSearchDef def);
  // The press, once the game has checked that the board is the player's to move.
  void Request(const HintInputs& in);
  // Every frame: shows the search's answer, or drops it when the board has changed meanwhile.
  // `levelOver`: the board is solved, so no search runs ahead.
  void Poll(const HintInputs& in, bool levelOver);
  // A new level or restart: the hint shown goes, and any answer still coming is dropped.
  void Clear(const HintInputs& in);
  // A press that is not a touch: the marks go as at a touch; a search under way goes on.
  void Dismiss(const HintInputs& in);
  // The level `level` starts on `start`: its listed shortest solution, when it replays to solved,
  // is handed to the search, so its start and every position along it answer at once. One that
  // does not is refused with a warning, once a level.
  void Seed(int level, const std::vector<rp::rules::Move>* listed, rp::rules::Board start);
  // A level made off the pack: the proof its making found is the line, once it replays to solved.
  void SeedMade(rp::rules::Board start, const std::vector<rp::rules::Move>& solution);
  // Names the post the tutorial finger points at for the board as it stands: the next move of a
  // shortest solution, its drop once the hoop is lifted from the plan's post, or the post a hoop
  // was lifted from (`lifted`, -1 for none), where a tap puts it back.
  void Guide(TutorialFinger& finger, const HintInputs& in, int lifted, bool inHand);

  // The hinted move for the board as it stands; gone at the next touch or once the board changes.
  const std::optional<rp::rules::Move>& shown() const { return s_.shown; }
  // Whether a search is under way, and whether the player waits for its answer.
  bool waiting() const { return s_.waiting; }
  bool display() const { return s_.display; }
  const std::string& note() const { return s_.note; }
  // The answer kept for the position last asked about.
  const std::optional<HintAnswer>& cached() const { return s_.cached; }

 private:
  void Ask(const HintInputs& in, rp::rules::Board board, bool display);
  bool BoardChanged(const HintInputs& in) const;
  void Show(const HintInputs& in, const HintAnswer& answer);
  void ShowNote(const HintInputs& in, const std::string& note);
  // Shows the two marks of a hinted move (the post to lift from, the post to drop on), or hides them.
  void ShowMarks(const HintInputs& in, const std::optional<rp::rules::Move>& move);

  HintState s_;
};

}  // namespace game
