#include "game/moves/move_controller.h"

#include <cmath>
#include <utility>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "game/components/rotato.h"
#include "game/core/board_camera.h"
#include "game/core/board_feedback.h"
#include "game/core/util.h"
#include "game/feedback/haptics.h"
#include "game/feedback/sound_effects.h"
#include "game/motion/node_extension.h"

namespace game {

namespace NE = NodeExtension;

namespace {
constexpr uint32_t kPickMask = 1u << 10;      // post pick colliders, "box"
constexpr uint32_t kPlatformMask = 1u << 11;  // the board's backing plane, "platform"
constexpr uint32_t kDropMask = 1u << 12;      // drop zones, "box2"
// As long as a lift.
constexpr float kTapAheadWindow = 0.1f;
// How far a finger must move a lifted hoop before it counts as a drag, in world units.
constexpr float kDragThreshold = 0.4f;

void SetColliders(rp::Node* n, bool enabled) {
  for (rp::Collider* c : n->GetComponents<rp::Collider>()) c->SetEnabled(enabled);
}
void SetKinematic(rp::Node* n, bool kinematic) {
  if (auto* body = n->GetComponent<rp::RigidBody>()) body->SetKinematic(kinematic);
}
void SetSpinning(rp::Node* n, bool on) {
  if (auto* r = n->GetComponent<Rotato>()) r->on = on;
}
void HapticMed() { Util::Haptic(HapticStrength::Medium); }
}  // namespace

void MoveController::Clear() {
  s_.activePost = nullptr;
  s_.receivingPost = nullptr;
  s_.activeHoops = {};
  s_.heldTap = s_.nextTap = nullptr;
  s_.ghostFading = false;
  s_.interactable = true;
  s_.completed = false;
}

void MoveController::Complete() {
  s_.interactable = false;
  s_.completed = true;
  s_.heldTap = s_.nextTap = nullptr;
}

int MoveController::HoopsInMotion() const {
  // A lifted hoop waits in activeHoops; once dropped it flies as a projected hoop until it lands.
  int n = static_cast<int>(s_.activeHoops.size());
  for (const auto& p : Post::pool) n += static_cast<int>(p->projectedHoops.size());
  return n;
}

bool MoveController::HoopInHand() const {
  if (s_.activePost || !s_.activeHoops.empty()) return true;
  for (const auto& p : Post::pool)
    if (!p->projectedHoops.empty()) return true;
  for (const auto& h : Hoop::pool)
    if (h->rising || h->transfering) return true;
  return false;
}

void MoveController::RunHeldTap(const MoveInputs& in) {
  // The flight a held tap waited for landed at the end of an earlier frame: the tap comes before
  // any touch of this frame.
  if (s_.heldTap && !BlockedByFlight(*s_.heldTap)) {
    PostRef p = std::exchange(s_.heldTap, nullptr), next = std::exchange(s_.nextTap, nullptr);
    if (!TapStep(p, in)) s_.heldTap = p;
    else if (next && !TapStep(next, in)) s_.heldTap = next;
  }
}

void MoveController::OnTouch(const rp::Touch& touch, rp::PhysicsWorld& physics, const MoveInputs& in) {
  switch (touch.phase) {
    case rp::TouchPhase::Began:
      TouchBegan(touch, physics, in);
      break;
    case rp::TouchPhase::Moved:
    case rp::TouchPhase::Stationary:
      TouchMoved(touch, in);
      break;
    case rp::TouchPhase::Ended:
    case rp::TouchPhase::Canceled:
      TouchEnded(touch, physics, in);
      break;
  }
}

void MoveController::TouchBegan(const rp::Touch& touch, rp::PhysicsWorld& physics, const MoveInputs& in) {
  s_.pressPoint = touch.position;
  s_.touchDragged = false;
  auto hit = physics.Raycast(in.camera->ScreenPointToRay(touch.position), 1000, kPickMask);
  TapPost(hit ? Post::GoParentOf(hit->node) : nullptr, in);
}

void MoveController::TapPost(const PostRef& p, const MoveInputs& in) {
  // Taps a moment apart around a landing (lift, drop, lift, drop) keep their order: one that
  // comes less than a lift's time before the held tap's flight lands goes right after it.
  if (p && s_.heldTap && p != s_.heldTap && LandsWithin(*s_.heldTap, kTapAheadWindow, in)) {
    s_.nextTap = p;
    return;
  }
  // Otherwise a new tap takes the place of one still waiting.
  s_.heldTap = s_.nextTap = nullptr;
  if (!p) return;
  if (!TapStep(p, in)) s_.heldTap = p;
}

void MoveController::TouchMoved(const rp::Touch& touch, const MoveInputs& in) {
  if (s_.activeHoops.empty()) return;
  HoopRef h = s_.activeHoops.front();
  if (h->transfering) return;
  s_.touchDragged = true;
  if (!PassedDragThreshold(*h, touch.position, in)) return;
  // The rise sets the hoop where it floats; the drag takes over once it is there.
  if (h->rising) return;
  glm::vec3 t;
  if (!DragTarget(*h, touch.position, t, in)) return;
  glm::vec3 current = h->go->position();
  t.z = current.z;
  h->go->SetPosition(glm::mix(current, t, 0.5f));
}

void MoveController::TouchEnded(const rp::Touch& touch, rp::PhysicsWorld& physics, const MoveInputs& in) {
  if (s_.activeHoops.empty()) return;
  HoopRef h = s_.activeHoops.front();
  if (!h->hasMoved && !h->transfering) {
    if (s_.touchDragged) {
      PassedDragThreshold(*h, touch.position, in);
    } else if (auto from = OnHoopPlane(*h, s_.pressPoint, in), to = OnHoopPlane(*h, touch.position, in);
               from && to && glm::distance(*from, *to) > kDragThreshold) {
      // A flick can end before any frame saw it move: from where it went down to where it
      // let go is its drag.
      if (h->startingPointPosition == glm::vec3(0, 0, 0)) h->startingPointPosition = *from;
      h->hasMoved = true;
    }
  }
  if (!h->hasMoved) return;
  PostRef origin = h->originPost.lock();
  PostRef c = origin, refused;
  // The post under the finger where it let go: the first drop zone the ray from the camera
  // through that point meets (a zone behind it is hidden by it on the screen).
  std::optional<rp::RaycastHit> nearest;
  for (const auto& hit : physics.RaycastAll(in.camera->ScreenPointToRay(touch.position), 1000, kDropMask)) {
    if (hit.node->name() != "box2" || !Post::GoParentOf(hit.node)) continue;
    if (!nearest || hit.distance < nearest->distance) nearest = hit;
  }
  if (nearest) {
    PostRef p = Post::GoParentOf(nearest->node);
    if (p == origin || p->Empty() || !p->Full()) c = p;
    else refused = p;
  }
  if (refused) {
    in.host->StartTask(ShakePost(refused));
    Util::Sound(SoundEffect::Refused);
  }
  in.moved(origin, c);
  s_.receivingPost = c;
  if (!s_.activeHoops.empty()) s_.activeHoops.pop_front();
  ToPost(c, h, in);
  s_.activePost = nullptr;
}

// A drag is measured where the hoop floats: on the plane across the board at the lifted hoop's
// depth, so that under perspective the hoop and the finger travel alike on the screen.
std::optional<glm::vec3> MoveController::OnHoopPlane(const Hoop& h, glm::vec2 screen, const MoveInputs& in) {
  rp::Ray ray = in.camera->ScreenPointToRay(screen);
  float z = h.startingPostPosition.z - kLiftForward;
  if (std::abs(ray.direction.z) < 1e-6f) return std::nullopt;
  float t = (z - ray.origin.z) / ray.direction.z;
  if (t <= 0) return std::nullopt;
  return ray.GetPoint(t);
}

bool MoveController::PassedDragThreshold(Hoop& h, glm::vec2 finger, const MoveInputs& in) const {
  if (h.hasMoved) return true;
  // The drag starts where the finger went down: a quick flick has moved far by its first frame.
  if (h.startingPointPosition == glm::vec3(0, 0, 0)) {
    auto start = OnHoopPlane(h, s_.pressPoint, in);
    if (!start) return false;
    h.startingPointPosition = *start;
  }
  auto q = OnHoopPlane(h, finger, in);
  if (!q || glm::distance(*q, h.startingPointPosition) <= kDragThreshold) return false;
  h.hasMoved = true;
  return true;
}

bool MoveController::DragTarget(const Hoop& h, glm::vec2 finger, glm::vec3& out, const MoveInputs& in) {
  PostRef origin = h.originPost.lock();
  if (!origin || !origin->go || !h.go) return false;
  // Where the hoop floats when lifted, moved on the screen as far as the finger has moved since
  // the drag began: the offset between them when the drag began stays as it was.
  glm::vec3 floats = LiftTarget(origin->go.get(), h.go.get(), h.startingPostPosition);
  rp::Camera& cam = *in.camera;
  glm::vec2 start = glm::vec2(cam.WorldToScreenPoint(h.startingPointPosition));
  glm::vec2 at = glm::vec2(cam.WorldToScreenPoint(floats)) + finger - start;
  auto t = OnHoopPlane(h, at, in);
  if (!t) return false;
  out = *t;
  return true;
}

bool MoveController::BlockedByFlight(const Post& p) const { return !p.projectedHoops.empty() || s_.receivingPost.get() == &p; }

bool MoveController::LandsWithin(const Post& p, float seconds, const MoveInputs& in) {
  const double by = in.host->scene().time().time + seconds + rp::kTimeEpsilon;
  for (const auto& h : p.projectedHoops)
    if (!h->transfering || h->landsAt > by) return false;
  return true;
}

bool MoveController::TapStep(const PostRef& p, const MoveInputs& in) {
  if (!s_.activePost) {
    // A post that a hoop is rising from or flying to cannot give one up yet; the tap waits for
    // the landing rather than being lost (a post with nothing on it and nothing coming has
    // nothing to give, and that tap is simply refused).
    if (BlockedByFlight(*p)) return false;
    if (p->hoops.empty()) return true;
    HoopRef h = p->Pop();
    s_.activeHoops.push_back(h);
    NE::Orphan(h->go.get());
    h->startingPostPosition = h->go->position();
    h->startingPointPosition = {0, 0, 0};
    OutOfPost(p, h);
    s_.activePost = p;
    return true;
  }
  HoopRef h = s_.activeHoops.front();
  s_.activeHoops.pop_front();
  if (p == s_.activePost) {
    ToPostShort(p, h, in);
    s_.receivingPost = p;
  } else if (!p->Full()) {
    in.moved(s_.activePost, p);
    ToPost(p, h, in);
    s_.receivingPost = p;
  } else {
    ToPostShort(s_.activePost, h, in);
    s_.receivingPost = s_.activePost;
    in.host->StartTask(ShakePost(p));
    Util::Sound(SoundEffect::Refused);
  }
  s_.activePost = nullptr;
  return true;
}

void MoveController::OutOfPost(const PostRef& post, const HoopRef& hoop) {
  // Up and clear of the post's top, so the player sees which hoop is in hand.
  glm::vec3 target = LiftTarget(post->go.get(), hoop->go.get());
  NE::To(hoop->go, target, 0.1f, -1, Motion::SMOOTH,
         [post, hoop] {
           HapticMed();
           Util::Sound(SoundEffect::Lift);
           hoop->rising = true;
           hoop->originPost = post;
           hoop->hasMoved = false;
           SetSpinning(hoop->go.get(), true);
           SetKinematic(hoop->go.get(), true);
           SetColliders(hoop->go.get(), false);
         },
         [hoop] { hoop->rising = false; });
}

void MoveController::FlyTo(const PostRef& post, const HoopRef& hoop, const MoveInputs& in) {
  s_.receivingPost = post;
  ToPost(post, hoop, in);
}

void MoveController::ToPostShort(const PostRef& post, const HoopRef& hoop, const MoveInputs& in) {
  post->Project(hoop);
  hoop->landsAt = in.host->scene().time().time + 0.1;
  glm::vec3 target = post->GetNewHoopPos(hoop);
  // The landing finds the controller only while the component that owns it is there.
  rp::Handle<rp::Component> host = in.host;
  MoveController* self = this;
  NE::To(hoop->go, target, 0.1f, -1, Motion::ACCELERATE,
         [hoop] {
           if (!hoop->go) return;
           SetSpinning(hoop->go.get(), false);
           hoop->transfering = true;
         },
         [host, self, post, hoop] {
           if (!hoop->go) return;
           SetKinematic(hoop->go.get(), false);
           SetColliders(hoop->go.get(), true);
           post->PutBack(hoop);
           if (host) self->s_.receivingPost = nullptr;
           hoop->transfering = false;
           Util::Sound(SoundEffect::Drop);
         });
}

void MoveController::ToPost(const PostRef& post, const HoopRef& hoop, const MoveInputs& in) {
  float j = (in.host->scene().random().Value() - 0.5f) * 0.01f;
  glm::vec3 target = NE::Top(post->go.get()) + glm::vec3(0, -0.7f, 0) + glm::vec3(j, 0, 0);
  post->Project(hoop);
  hoop->landsAt = in.host->scene().time().time + 0.3;
  rp::Handle<rp::Component> host = in.host;
  MoveController* self = this;
  NE::To(hoop->go, target, 0.3f, -1, Motion::ACCELERATE,
         [hoop] {
           if (!hoop->go) return;
           HapticMed();
           SetSpinning(hoop->go.get(), false);
           hoop->transfering = true;
         },
         [host, self, post, hoop] {
           if (!hoop->go) return;
           if (host) host->StartTask(self->Move(post, hoop, host.get()));
         });
}

rp::Task MoveController::Move(PostRef post, HoopRef hoop, rp::Component* host) {
  if (!hoop->go) co_return;
  SetKinematic(hoop->go.get(), false);
  SetColliders(hoop->go.get(), true);
  if (hoop->go) {
    post->Push(hoop);
    s_.receivingPost = nullptr;
    hoop->transfering = false;
    Util::Sound(SoundEffect::Drop);
    if (FullOfOneColour(*post)) {
      Util::Sound(SoundEffect::PostDone);
      host->StartTask(GlowFullPost(post));
    }
  }
  co_return;
}

}  // namespace game
