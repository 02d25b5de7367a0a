#pragma once
// The moves' part: the lifted hoop and the posts of the move under way, taps held back for a
// landing, the drag of a lifted hoop, and the flights that carry hoops up, across and down. It
// owns all of that; the game hands it, at each call, what a move works from (MoveInputs): the
// component that runs the flights, the board's view, and where a finished move goes.
#include <deque>
#include <functional>
#include <optional>

#include "engine/core/math.h"
#include "engine/core/task.h"
#include "game/core/hoop.h"
#include "game/core/post.h"

namespace rp {
class Camera;
class Component;
class PhysicsWorld;
struct Touch;
}  // namespace rp

namespace game {

struct MoveInputs {
  // Runs the flights' landings and keeps the time and the random numbers.
  rp::Component* host = nullptr;
  // The board's view: a touch is cast through it.
  rp::Camera* camera = nullptr;
  // A hoop let go over post `to` after it was lifted from `from` (the same post when it went
  // home): undo and the score count it.
  std::function<void(const PostRef& from, const PostRef& to)> moved;
};

class MoveController {
 public:
  // A new level: nothing lifted, nothing waiting, and the board takes touches again.
  void Clear();
  // The board is solved at rest: it takes no more moves until the next start.
  void Complete();
  // The board waits, hidden, for a level being made: it takes no touches meanwhile.
  void Hold() { s_.interactable = false; }
  // A tap waiting for a landing is dropped (a button was pressed, another page came up).
  void DropTaps() { s_.heldTap = s_.nextTap = nullptr; }

  // Every frame the board takes touches: a tap held back for a landing that has happened runs
  // first, then the frame's first touch by its phase.
  void RunHeldTap(const MoveInputs& in);
  void OnTouch(const rp::Touch& touch, rp::PhysicsWorld& physics, const MoveInputs& in);
  // A tap on post `p` (nothing: a tap beside every post), from a finger or a key: lifts its top
  // hoop or drops the lifted one, or waits for a landing on `p` as a finger's tap does.
  void TapPost(const PostRef& p, const MoveInputs& in);
  // The tap on post `p`: lifts its top hoop or drops the lifted one. False when it was refused
  // only because a hoop is rising from `p` or flying to it.
  bool TapStep(const PostRef& p, const MoveInputs& in);

  // The hoop rises from `post` and floats clear of its top.
  static void OutOfPost(const PostRef& post, const HoopRef& hoop);
  // The hoop flies down onto `post`, which receives it until it lands.
  void FlyTo(const PostRef& post, const HoopRef& hoop, const MoveInputs& in);
  // The short flight that sets a hoop straight into its place on `post` (the one it came from,
  // or its own when refused).
  void ToPostShort(const PostRef& post, const HoopRef& hoop, const MoveInputs& in);
  // The long flight to just below the top of `post`, after which the landing (Move) drops it on
  // the stack.
  void ToPost(const PostRef& post, const HoopRef& hoop, const MoveInputs& in);
  // The landing after ToPost; `host` runs the glow of a post it fills with one colour.
  rp::Task Move(PostRef post, HoopRef hoop, rp::Component* host);

  // Hoops off the board's stacks: lifted, or flying to a post. The level is solved only at none.
  int HoopsInMotion() const;
  // Whether a hoop is lifted, rising or flying to a post.
  bool HoopInHand() const;

  const PostRef& activePost() const { return s_.activePost; }
  const PostRef& receivingPost() const { return s_.receivingPost; }
  const std::deque<HoopRef>& activeHoops() const { return s_.activeHoops; }
  bool interactable() const { return s_.interactable; }
  // Set once the board is solved at rest; the level's buttons and the board then wait for the
  // ending page.
  bool completed() const { return s_.completed; }
  const PostRef& heldTap() const { return s_.heldTap; }

 private:
  void TouchBegan(const rp::Touch& touch, rp::PhysicsWorld& physics, const MoveInputs& in);
  void TouchMoved(const rp::Touch& touch, const MoveInputs& in);
  void TouchEnded(const rp::Touch& touch, rp::PhysicsWorld& physics, const MoveInputs& in);
  // A hoop is rising from `p` or flying to it.
  bool BlockedByFlight(const Post& p) const;
  // Every hoop on its way to `p` is in flight and lands within `seconds`.
  static bool LandsWithin(const Post& p, float seconds, const MoveInputs& in);
  // Where the ray through a screen point meets the plane across the board at which the lifted
  // hoop `h` floats.
  static std::optional<glm::vec3> OnHoopPlane(const Hoop& h, glm::vec2 screen, const MoveInputs& in);
  // Whether the finger at `finger` has dragged `h` past the drag threshold (recording where the
  // drag started and that it has moved).
  bool PassedDragThreshold(Hoop& h, glm::vec2 finger, const MoveInputs& in) const;
  // Where the dragged hoop `h` heads for with the finger at `finger`.
  static bool DragTarget(const Hoop& h, glm::vec2 finger, glm::vec3& out, const MoveInputs& in);

  struct State {
    PostRef activePost;
    PostRef receivingPost;
    std::deque<HoopRef> activeHoops;
    bool interactable = true;
    bool completed = false;
    bool ghostFading = false;
    // A tap on a post that could not give up its hoop only because a hoop was rising from it or
    // flying to it: carried out once that flight lands. One at most; any new tap replaces it, and
    // a restart, an undo, the level's end or another page drops it.
    PostRef heldTap;
    // A tap that came so close to that landing that it belongs after the held one: carried out
    // right after it.
    PostRef nextTap;
    // Where the latest touch went down, in screen pixels: a drag of the lifted hoop starts there.
    glm::vec2 pressPoint{0};
    // The latest touch has had a frame of its own after it went down with a hoop lifted.
    bool touchDragged = false;
  };
  State s_;
};

}  // namespace game
