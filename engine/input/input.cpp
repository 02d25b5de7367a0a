#include "engine/input/input.h"

#include <algorithm>

#include "engine/core/scene.h"

namespace rp {

Input::Input(Scene& scene) : scene_(scene) {
  hook_ = scene_.AddFrameHook(FramePhase::Input, [this] { Publish(scene_.time().deltaTime); });
}

Input::~Input() { scene_.RemoveFrameHook(hook_); }

void Input::Press(int fingerId, glm::vec2 position) {
  for (auto& f : fingers_)
    if (f.id == fingerId && !f.released) return MoveTo(fingerId, position);
  fingers_.push_back({fingerId, position, position, position, true, false, false, false});
}

// Only the press of an id that is still down moves or lifts: an earlier press of the same id
// whose lift is staged keeps its own record until that lift is published.
void Input::MoveTo(int fingerId, glm::vec2 position) {
  for (auto& f : fingers_)
    if (f.id == fingerId && !f.released) {
      f.movedSincePublish |= position != f.position;
      f.position = position;
    }
}

void Input::Release(int fingerId) {
  for (auto& f : fingers_)
    if (f.id == fingerId && !f.released) f.released = true;
}

void Input::Cancel(int fingerId) {
  for (auto& f : fingers_)
    if (f.id == fingerId && !f.released) f.released = f.canceled = true;
}

void Input::HoverTo(glm::vec2 position) {
  hover_ = position;
  hoverSet_ = true;
}

bool Input::AnyFingerDown() const {
  return std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.released; });
}

bool Input::KeyHeld(Key key) const { return std::find(held_.begin(), held_.end(), key) != held_.end(); }

void Input::PressKey(Key key, bool shift, bool repeat) {
  // A repeat of a key whose down was never seen went down while something else had the keys (an
  // ad, another window): it is not the game's.
  if (!KeyHeld(key)) {
    if (repeat) return;
    held_.push_back(key);
  }
  keysStaged_.push_back({key, true, repeat, shift});
}

void Input::ReleaseKey(Key key) {
  auto it = std::find(held_.begin(), held_.end(), key);
  if (it == held_.end()) return;
  held_.erase(it);
  keysStaged_.push_back({key, false, false, false});
}

void Input::ReleaseAllKeys() {
  while (!held_.empty()) ReleaseKey(held_.front());
}

void Input::Publish(float deltaTime) {
  keys_.swap(keysStaged_);
  keysStaged_.clear();
  backPressed_ = backStaged_;
  backStaged_ = false;
  wheel_ = wheelStaged_;
  wheelStaged_ = 0;
  backClaimed_ = false;
  touches_.clear();
  bool wasHeld = pointer_.held;
  pointer_.down = pointer_.up = false;
  std::vector<bool> done(fingers_.size(), false);
  for (size_t i = 0; i < fingers_.size(); ++i) {
    Finger& f = fingers_[i];
    // The same id pressed again before its lift was published (a fast double click, a touch
    // screen reusing a freed id) begins once that lift has had its frame, so the reader of the
    // first touch sees both presses, each from Began to Ended.
    bool waiting = false;
    for (size_t j = 0; j < i; ++j) waiting |= fingers_[j].id == f.id;
    if (waiting) continue;
    Touch t;
    t.fingerId = f.id;
    // A finger pressed and moved between two frames begins where it went down, and its move
    // shows in the next frame: a tap is read where it was made, and a quick drag keeps its start.
    t.position = t.rawPosition = f.began ? f.downAt : f.position;
    t.deltaPosition = f.began ? glm::vec2(0) : f.position - f.published;
    t.deltaTime = deltaTime;
    // A finger pressed and lifted between two frames still shows its began frame first.
    if (f.began)
      t.phase = TouchPhase::Began;
    else if (f.released)
      t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    else
      t.phase = f.movedSincePublish ? TouchPhase::Moved : TouchPhase::Stationary;
    touches_.push_back(t);
    done[i] = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    f.movedSincePublish = f.began && f.position != f.downAt;
    f.published = t.position;
    f.began = false;
  }
  // Ended and canceled fingers were published once; drop them.
  size_t kept = 0;
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (!done[i]) fingers_[kept++] = fingers_[i];
  fingers_.erase(fingers_.begin() + static_cast<std::ptrdiff_t>(kept), fingers_.end());

  if (!touches_.empty()) {
    const Touch& first = touches_.front();
    pointer_.position = first.position;
    pointer_.present = true;
    bool heldNow = first.phase != TouchPhase::Ended && first.phase != TouchPhase::Canceled;
    pointer_.down = first.phase == TouchPhase::Began;
    pointer_.up = !heldNow;
    pointer_.held = heldNow;
  } else {
    pointer_.up = wasHeld;
    pointer_.held = false;
    if (hoverSet_) {
      pointer_.position = hover_;
      pointer_.present = true;
    }
  }
}

}  // namespace rp
