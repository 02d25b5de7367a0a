/*
 * Shows a long list of levels through a small pool of row nodes that are reused as the list moves.
 * The state that matters is the scroll offset, in canvas units down from the top of level 1: Open,
 * Frame and ScrollRows change it, and Place works out from it which level each row shows. Place
 * also records that level per row, and LevelOfPress, Shown and ShownRows read only this record.
 * Bind must come before Open, since Place needs the rows and the callback.
 */
#include "game/levelmap/level_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/input.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "game/lang/texts.h"

namespace game {

namespace {
// An earned star in gold, one not earned a faint outline of it, as on the ending page.
const rp::Color kStarEarned{1.0f, 0.80f, 0.20f, 1};
const rp::Color kStarMissed{1, 1, 1, 0.3f};
// The current level's row stands out; the next one, not yet playable, is dimmed.
const rp::Color kRowCurrent{0.55f, 1.0f, 0.6f, 1};
const rp::Color kRowPlain{1, 1, 1, 1};
const rp::Color kRowLocked{0.55f, 0.55f, 0.6f, 1};
// A finger that moves this far (pixels) is scrolling, and its lift is no tap.
constexpr float kDragPixels = 24;

// Looks at direct children only and gives null when none has the name, which Place tests for.
rp::Node* ChildNamed(rp::Node* parent, const std::string& name) {
  for (rp::Node* c : parent->children())
    if (c->name() == name) return c;
  return nullptr;
}
}  // namespace

void LevelMap::Bind(rp::Node* list, std::vector<rp::Node*> rows, std::function<Entry(int)> entryOf) {
  list_ = list;
  rows_.clear();
  for (rp::Node* r : rows) rows_.push_back(r);
  rowLevel_.assign(rows_.size(), 0);
  entryOf_ = std::move(entryOf);
}

// A height of 0 means no list, no rect or no layout yet; Frame waits for more than 0 before it
// centres.
float LevelMap::ViewHeight() const {
  auto* rect = list_ ? list_->GetComponent<rp::UIRect>() : nullptr;
  return rect ? rect->rect().size.y : 0;
}

void LevelMap::Open(int current) {
  current_ = std::max(current, 1);
  count_ = current_ + 1;
  finger_ = -1;
  dragged_ = false;
  // Level n's row has its middle at (n - 0.5) * 175. For level 10 in a view of 875 that asks for
  // 1662.5 - 437.5 = 1225, but 11 rows end at 1925, so the clamp gives 1050 and levels 7 to 11
  // show.
  scroll_ = std::clamp((float(current_) - 0.5f) * kRowPitch - ViewHeight() / 2, 0.f, MaxScroll());
  centrePending_ = true;
  Place();
}

void LevelMap::Frame(const rp::Input& input, float pixelsPerUnit) {
  // Open may have run before the list had a height, so the centring is done once more with the
  // real one. It comes before the touches, so it cannot undo a drag from this frame.
  if (centrePending_ && ViewHeight() > 0) {
    centrePending_ = false;
    scroll_ = std::clamp((float(current_) - 0.5f) * kRowPitch - ViewHeight() / 2, 0.f, MaxScroll());
    Place();
  }
  float before = scroll_;
  for (const rp::Touch& t : input.touches()) {
    // The first finger down owns the list until it lifts; others are ignored meanwhile. dragged_
    // is cleared here and not at the lift, so LevelOfPress can still tell that the press just
    // ended was a drag.
    if (t.phase == rp::TouchPhase::Began && finger_ < 0) {
      finger_ = t.fingerId;
      travelled_ = 0;
      dragged_ = false;
    }
    if (t.fingerId != finger_) continue;
    if (t.phase == rp::TouchPhase::Moved) {
      // Distances add up without sign, so a finger that goes up and comes back still counts as
      // dragging. With moves of 10, 10 and 10 pixels the third passes 24, and only from that one
      // on does the list follow.
      travelled_ += std::abs(t.deltaPosition.y);
      dragged_ |= travelled_ > kDragPixels;
      // Screen y grows upwards: a finger moving up pulls later levels into view.
      if (dragged_) scroll_ += t.deltaPosition.y / std::max(pixelsPerUnit, 1e-3f);
    }
    if (t.phase == rp::TouchPhase::Ended || t.phase == rp::TouchPhase::Canceled) finger_ = -1;
  }
  scroll_ -= input.wheel() * kRowPitch;
  scroll_ = std::clamp(scroll_, 0.f, MaxScroll());
  // A changed height alters which rows fit, even when the offset stays the same.
  if (scroll_ != before || ViewHeight() != placedView_) Place();
}

void LevelMap::Place() {
  float view = ViewHeight();
  placedView_ = view;
  // At an offset of 400 this is 2: the first pool row would stand at 350 - 400 = -50 and is
  // hidden, the second stands at 125 and shows level 4.
  int first = int(std::floor(scroll_ / kRowPitch));
  for (size_t k = 0; k < rows_.size(); ++k) {
    rp::Node* row = rows_[k].get();
    if (!row) continue;
    int index = first + int(k);
    float top = float(index) * kRowPitch - scroll_;
    // Only rows wholly inside the list show: nothing clips a row at the list's edges.
    bool shown = index < count_ && top >= -0.5f && top + kRowPitch <= view + 0.5f;
    rowLevel_[k] = shown ? index + 1 : 0;
    row->SetActive(shown);
    if (!shown) continue;
    int level = index + 1;
    // top counts downwards while the anchored y grows upwards, hence the sign; half a pitch more
    // reaches the row's middle.
    if (auto* rect = row->GetComponent<rp::UIRect>()) rect->anchoredPosition.y = -(top + kRowPitch / 2);
    bool locked = level > current_;
    // entryOf_ is never asked about the locked level, which gets an empty entry instead.
    Entry e = locked ? Entry{} : entryOf_(level);
    std::string n = std::to_string(level);
    std::string line = locked ? Texts::Format("levels.row.next", {{"n", n}})
                       : e.par ? Texts::Format("levels.row.par", {{"n", n}, {"par", std::to_string(*e.par)}})
                               : Texts::Format("levels.row", {{"n", n}});
    if (rp::Node* label = ChildNamed(row, "label"))
      if (auto* text = label->GetComponent<rp::Text>()) text->text = line;
    if (auto* im = row->GetComponent<rp::Image>()) im->color = locked ? kRowLocked : level == current_ ? kRowCurrent : kRowPlain;
    for (int s = 1; s <= 3; ++s)
      if (rp::Node* star = ChildNamed(row, "s" + std::to_string(s))) {
        star->SetActive(!locked);
        if (auto* im = star->GetComponent<rp::Image>()) im->color = s <= e.stars ? kStarEarned : kStarMissed;
      }
  }
}

bool LevelMap::ScrollRows(int rows) {
  float before = scroll_;
  scroll_ = std::clamp(scroll_ + float(rows) * kRowPitch, 0.f, MaxScroll());
  // Compared after the clamp, so a step that an end swallows whole reports false.
  if (scroll_ == before) return false;
  Place();
  return true;
}

std::optional<int> LevelMap::LevelOfPress(const rp::Node* row) const {
  if (dragged_) return std::nullopt;
  // The locked row also carries a level, current_ + 1, so the upper bound is what keeps it from
  // being played.
  for (size_t k = 0; k < rows_.size(); ++k)
    if (rows_[k].get() == row && rowLevel_[k] > 0 && rowLevel_[k] <= current_) return rowLevel_[k];
  return std::nullopt;
}

std::vector<int> LevelMap::Shown() const {
  std::vector<int> out;
  for (int level : rowLevel_)
    if (level > 0) out.push_back(level);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::pair<const rp::Node*, int>> LevelMap::ShownRows() const {
  std::vector<std::pair<const rp::Node*, int>> out;
  for (size_t k = 0; k < rows_.size(); ++k)
    if (rowLevel_[k] > 0 && rows_[k]) out.emplace_back(rows_[k].get(), rowLevel_[k]);
  return out;
}

}  // namespace game
