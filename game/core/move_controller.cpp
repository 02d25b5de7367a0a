#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/components/rotato.h"
#include "game/core/board_camera.h"
#include "game/core/board_feedback.h"
#include "game/core/game.h"
#include "game/core/util.h"
#include "game/feedback/haptics.h"
#include "game/feedback/sound_effects.h"
#include "game/motion/node_extension.h"
#include "game/progress/scene_names.h"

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
}  // namespace

int Game::HoopsInMotion() const {
  // A lifted hoop waits in activeHoops; once dropped it flies as a projected hoop until it lands.
  int n = static_cast<int>(moves_.activeHoops.size());
  for (const auto& p : Post::pool) n += static_cast<int>(p->projectedHoops.size());
  return n;
}

bool Game::HoopInHand() const {
  if (moves_.activePost || !moves_.activeHoops.empty()) return true;
  for (const auto& p : Post::pool)
    if (!p->projectedHoops.empty()) return true;
  for (const auto& h : Hoop::pool)
    if (h->rising || h->transfering) return true;
  return false;
}

void Game::OnFrame() {
  PollMaking();
  ScrollMap();
  PollHint();
  if (moves_.completed || EndIfSolved() || !BoardTakesTouches()) return;
  RunHeldTap();
  auto touches = Util::touches;
  if (touches->empty()) return;
  const rp::Touch touch = touches->front();
  auto& physics = scene().Service<rp::PhysicsWorld>();
  if (!MainCamera()) return;

  switch (touch.phase) {
    case rp::TouchPhase::Began:
      TouchBegan(touch, physics);
      break;
    case rp::TouchPhase::Moved:
    case rp::TouchPhase::Stationary:
      TouchMoved(touch);
      break;
    case rp::TouchPhase::Ended:
    case rp::TouchPhase::Canceled:
      TouchEnded(touch, physics);
      break;
  }
}

bool Game::EndIfSolved() {
  if (!Post::RestingBoard().IsSolved(HoopsInMotion())) return false;
  StartTask(End());
  moves_.interactable = false;
  moves_.completed = true;
  moves_.heldTap = moves_.nextTap = nullptr;
  return true;
}

bool Game::BoardTakesTouches() {
  // A tap made before another page came up is not carried out behind it or after it.
  if (!page(names::pages::kGame)->activeInHierarchy()) moves_.heldTap = moves_.nextTap = nullptr;
  // The tutorial page covers the board like the settings page: a tap on it is not a move.
  if (!moves_.interactable || page(names::pages::kSettings)->activeInHierarchy() || page(names::pages::kTutorial)->activeInHierarchy() ||
      page(names::pages::kLevels)->activeInHierarchy()) {
    moves_.heldTap = moves_.nextTap = nullptr;
    return false;
  }
  return true;
}

void Game::RunHeldTap() {
  // The flight a held tap waited for landed at the end of an earlier frame: the tap comes before
  // any touch of this frame.
  if (moves_.heldTap && !BlockedByFlight(*moves_.heldTap)) {
    PostRef p = std::exchange(moves_.heldTap, nullptr), next = std::exchange(moves_.nextTap, nullptr);
    if (!TapStep(p)) moves_.heldTap = p;
    else if (next && !TapStep(next)) moves_.heldTap = next;
  }
}

void Game::TouchBegan(const rp::Touch& touch, rp::PhysicsWorld& physics) {
  moves_.pressPoint = touch.position;
  moves_.touchDragged = false;
  auto hit = physics.Raycast(MainCamera()->ScreenPointToRay(touch.position), 1000, kPickMask);
  TapPost(hit ? Post::GoParentOf(hit->node) : nullptr);
}

void Game::TapPost(const PostRef& p) {
  // Taps a moment apart around a landing (lift, drop, lift, drop) keep their order: one that
  // comes less than a lift's time before the held tap's flight lands goes right after it.
  if (p && moves_.heldTap && p != moves_.heldTap && LandsWithin(*moves_.heldTap, kTapAheadWindow)) {
    moves_.nextTap = p;
    return;
  }
  // Otherwise a new tap takes the place of one still waiting.
  moves_.heldTap = moves_.nextTap = nullptr;
  if (!p) return;
  if (!TapStep(p)) moves_.heldTap = p;
}

void Game::TouchMoved(const rp::Touch& touch) {
  if (moves_.activeHoops.empty()) return;
  HoopRef h = moves_.activeHoops.front();
  if (h->transfering) return;
  moves_.touchDragged = true;
  if (!PassedDragThreshold(*h, touch.position)) return;
  // The rise sets the hoop where it floats; the drag takes over once it is there.
  if (h->rising) return;
  glm::vec3 t;
  if (!DragTarget(*h, touch.position, t)) return;
  glm::vec3 current = h->go->position();
  t.z = current.z;
  h->go->SetPosition(glm::mix(current, t, 0.5f));
}

void Game::TouchEnded(const rp::Touch& touch, rp::PhysicsWorld& physics) {
  if (moves_.activeHoops.empty()) return;
  HoopRef h = moves_.activeHoops.front();
  if (!h->hasMoved && !h->transfering) {
    if (moves_.touchDragged) {
      PassedDragThreshold(*h, touch.position);
    } else if (auto from = OnHoopPlane(*h, moves_.pressPoint), to = OnHoopPlane(*h, touch.position);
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
  for (const auto& hit : physics.RaycastAll(MainCamera()->ScreenPointToRay(touch.position), 1000, kDropMask)) {
    if (hit.node->name() != "box2" || !Post::GoParentOf(hit.node)) continue;
    if (!nearest || hit.distance < nearest->distance) nearest = hit;
  }
  if (nearest) {
    PostRef p = Post::GoParentOf(nearest->node);
    if (p == origin || p->Empty() || !p->Full()) c = p;
    else refused = p;
  }
  if (refused) {
    StartTask(ShakePost(refused));
    Util::Sound(SoundEffect::Refused);
  }
  RecordMove(origin, c);
  moves_.receivingPost = c;
  if (!moves_.activeHoops.empty()) moves_.activeHoops.pop_front();
  ToPost(c, h);
  moves_.activePost = nullptr;
}

// A drag is measured where the hoop floats: on the plane across the board at the lifted hoop's
// depth, so that under perspective the hoop and the finger travel alike on the screen.
std::optional<glm::vec3> Game::OnHoopPlane(const Hoop& h, glm::vec2 screen) const {
  rp::Ray ray = MainCamera()->ScreenPointToRay(screen);
  float z = h.startingPostPosition.z - kLiftForward;
  if (std::abs(ray.direction.z) < 1e-6f) return std::nullopt;
  float t = (z - ray.origin.z) / ray.direction.z;
  if (t <= 0) return std::nullopt;
  return ray.GetPoint(t);
}

bool Game::PassedDragThreshold(Hoop& h, glm::vec2 finger) {
  if (h.hasMoved) return true;
  // The drag starts where the finger went down: a quick flick has moved far by its first frame.
  if (h.startingPointPosition == glm::vec3(0, 0, 0)) {
    auto start = OnHoopPlane(h, moves_.pressPoint);
    if (!start) return false;
    h.startingPointPosition = *start;
  }
  auto q = OnHoopPlane(h, finger);
  if (!q || glm::distance(*q, h.startingPointPosition) <= kDragThreshold) return false;
  h.hasMoved = true;
  return true;
}

bool Game::DragTarget(const Hoop& h, glm::vec2 finger, glm::vec3& out) const {
  PostRef origin = h.originPost.lock();
  if (!origin || !origin->go || !h.go) return false;
  // Where the hoop floats when lifted, moved on the screen as far as the finger has moved since
  // the drag began: the offset between them when the drag began stays as it was.
  glm::vec3 floats = LiftTarget(origin->go.get(), h.go.get(), h.startingPostPosition);
  rp::Camera& cam = *MainCamera();
  glm::vec2 start = glm::vec2(cam.WorldToScreenPoint(h.startingPointPosition));
  glm::vec2 at = glm::vec2(cam.WorldToScreenPoint(floats)) + finger - start;
  auto t = OnHoopPlane(h, at);
  if (!t) return false;
  out = *t;
  return true;
}

bool Game::BlockedByFlight(const Post& p) const {
  return !p.projectedHoops.empty() || moves_.receivingPost.get() == &p;
}

bool Game::LandsWithin(const Post& p, float seconds) const {
  const double by = scene().time().time + seconds + rp::kTimeEpsilon;
  for (const auto& h : p.projectedHoops)
    if (!h->transfering || h->landsAt > by) return false;
  return true;
}

bool Game::TapStep(const PostRef& p) {
  if (!moves_.activePost) {
    // A post that a hoop is rising from or flying to cannot give one up yet; the tap waits for
    // the landing rather than being lost (a post with nothing on it and nothing coming has
    // nothing to give, and that tap is simply refused).
    if (BlockedByFlight(*p)) return false;
    if (p->hoops.empty()) return true;
    HoopRef h = p->Pop();
    moves_.activeHoops.push_back(h);
    NE::Orphan(h->go.get());
    h->startingPostPosition = h->go->position();
    h->startingPointPosition = {0, 0, 0};
    OutOfPost(p, h);
    moves_.activePost = p;
    return true;
  }
  HoopRef h = moves_.activeHoops.front();
  moves_.activeHoops.pop_front();
  if (p == moves_.activePost) {
    ToPostShort(p, h);
    moves_.receivingPost = p;
  } else if (!p->Full()) {
    RecordMove(moves_.activePost, p);
    ToPost(p, h);
    moves_.receivingPost = p;
  } else {
    ToPostShort(moves_.activePost, h);
    moves_.receivingPost = moves_.activePost;
    StartTask(ShakePost(p));
    Util::Sound(SoundEffect::Refused);
  }
  moves_.activePost = nullptr;
  return true;
}

void Game::OutOfPost(const PostRef& post, const HoopRef& hoop) {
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
           // Kinematic and without colliders, the hoop is neither pulled down nor knocked by
           // others while the tween or finger moves it. Both settings are undone on landing.
           SetKinematic(hoop->go.get(), true);
           SetColliders(hoop->go.get(), false);
         },
         [hoop] { hoop->rising = false; });
}

void Game::ToPostShort(const PostRef& post, const HoopRef& hoop) {
  post->Project(hoop);
  hoop->landsAt = scene().time().time + 0.1;
  glm::vec3 target = post->GetNewHoopPos(hoop);
  rp::Handle<Game> self = this;
  NE::To(hoop->go, target, 0.1f, -1, Motion::ACCELERATE,
         [hoop] {
           if (!hoop->go) return;
           SetSpinning(hoop->go.get(), false);
           hoop->transfering = true;
         },
         [self, post, hoop] {
           if (!hoop->go) return;
           SetKinematic(hoop->go.get(), false);
           SetColliders(hoop->go.get(), true);
           post->PutBack(hoop);
           if (self) self->moves_.receivingPost = nullptr;
           hoop->transfering = false;
           Util::Sound(SoundEffect::Drop);
         });
}

void Game::ToPost(const PostRef& post, const HoopRef& hoop) {
  float j = (scene().random().Value() - 0.5f) * 0.01f;
  glm::vec3 target = NE::Top(post->go.get()) + glm::vec3(0, -0.7f, 0) + glm::vec3(j, 0, 0);
  post->Project(hoop);
  hoop->landsAt = scene().time().time + 0.3;
  rp::Handle<Game> self = this;
  NE::To(hoop->go, target, 0.3f, -1, Motion::ACCELERATE,
         [hoop] {
           if (!hoop->go) return;
           HapticMed();
           SetSpinning(hoop->go.get(), false);
           hoop->transfering = true;
         },
         [self, post, hoop] {
           if (!hoop->go) return;
           if (self) self->StartTask(self->Move(post, hoop));
         });
}

// The parameters are taken by value because a coroutine keeps its own copies of them, while
// references could outlive what they refer to.
rp::Task Game::Move(PostRef post, HoopRef hoop) {
  if (!hoop->go) co_return;
  SetKinematic(hoop->go.get(), false);
  SetColliders(hoop->go.get(), true);
  if (hoop->go) {
    // Push comes before the colour test, so the test sees the post with this hoop resting on it.
    post->Push(hoop);
    moves_.receivingPost = nullptr;
    hoop->transfering = false;
    Util::Sound(SoundEffect::Drop);
    if (FullOfOneColour(*post)) {
      Util::Sound(SoundEffect::PostDone);
      StartTask(GlowFullPost(post));
    }
  }
  co_return;
}

}  // namespace game
