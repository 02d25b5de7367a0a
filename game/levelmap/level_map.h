#pragma once
// The level map: every numbered level up to the one the player is on and the next, each with its
// best stars and its par, in a list that scrolls with a finger and the wheel and opens with the
// current level in view. It is handed only the list's nodes and what a row shows; a tap on a row
// is the game's to act on (a replay), and a press that was a drag plays nothing.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/node.h"

namespace rp {
class Input;
}

namespace game {

class LevelMap {
 public:
  // What a row shows of level `level`: its best stars (0 to 3) and its proven par, if any.
  struct Entry {
    int stars = 0;
    std::optional<int> par;
  };
  static constexpr float kRowPitch = 175;

  // The list node (a UIRect the rows scroll inside), its pool of row nodes in order, each with a
  // child "label" and star images "s1" to "s3", and what a row shows.
  void Bind(rp::Node* list, std::vector<rp::Node*> rows, std::function<Entry(int)> entryOf);
  // Lists levels 1 to current + 1 (the last one not yet playable) with `current` in the middle
  // of the view, or as near as the ends allow.
  void Open(int current);
  // Every frame the map is shown: a finger's vertical drag moves the list with it, the wheel a
  // row a notch, never past either end. `pixelsPerUnit` converts screen pixels to canvas units.
  void Frame(const rp::Input& input, float pixelsPerUnit);
  // Moves the list by `rows` rows (positive: on to later levels), never past either end; false
  // when it did not move.
  bool ScrollRows(int rows);
  // The level a press of row node `row` plays: none for a locked row, a row not shown, or a
  // press that ended a drag.
  std::optional<int> LevelOfPress(const rp::Node* row) const;

  float scroll() const { return scroll_; }
  int count() const { return count_; }
  // The levels the rows show now, top first.
  std::vector<int> Shown() const;
  // Each shown row's node and the level it shows.
  std::vector<std::pair<const rp::Node*, int>> ShownRows() const;

 private:
  float ViewHeight() const;
  float MaxScroll() const { return std::max(0.f, float(count_) * kRowPitch - ViewHeight()); }
  void Place();

  rp::Handle<rp::Node> list_;
  std::vector<rp::Handle<rp::Node>> rows_;
  std::function<Entry(int)> entryOf_;
  // The level each row shows, 0 for none.
  std::vector<int> rowLevel_;
  int count_ = 0, current_ = 0;
  float scroll_ = 0;
  // The finger that drags the list and how far it has moved since it went down (pixels).
  int finger_ = -1;
  float travelled_ = 0;
  bool dragged_ = false;
  // The list's height when the rows were last placed; the current level is centred once the
  // list has been laid out after opening.
  float placedView_ = -1;
  bool centrePending_ = false;
};

}  // namespace game
