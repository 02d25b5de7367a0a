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

namespace game {

namespace NE = NodeExtension;

namespace {
constexpr uint32_t kPickMask = 1u << 10;      // post pick colliders, "box"
constexpr uint32_t kPlatformMask = 1u << 11;  // the board's backing plane, "platform"
constexpr uint32_t kDropMask = 1u << 12;      // drop zones, "box2"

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

void Game::OnFrame() {
  PollMaking();
  ScrollMap();
  PollHint();
  if (moves_.completed) return;
  if (Post::RestingBoard().IsSolved(HoopsInMotion())) {
    StartTask(End());
    moves_.interactable = false;
    moves_.completed = true;
    return;
  }
  // The tutorial page covers the board like the settings page: a tap on it is not a move.
  if (!moves_.interactable || page("settings")->activeInHierarchy() || page("tutorial")->activeInHierarchy() ||
      page("levels")->activeInHierarchy())
    return;
  auto touches = Util::touches;
  if (touches->empty()) return;
  const rp::Touch touch = touches->front();
  auto& physics = scene().Service<rp::PhysicsWorld>();
  if (!levels_.camera) return;

  switch (touch.phase) {
    case rp::TouchPhase::Began: {
      auto hit = physics.Raycast(levels_.camera->ScreenPointToRay(touch.position), 1000, kPickMask);
      if (!hit) return;
      PostRef p = Post::GoParentOf(hit->node);
      if (!p) return;
      if (!moves_.activePost) {
        if (!p->projectedHoops.empty() || p->hoops.empty() || p == moves_.receivingPost) return;
        HoopRef h = p->Pop();
        moves_.activeHoops.push_back(h);
        NE::Orphan(h->go.get());
        h->startingPostPosition = h->go->position();
        h->startingPointPosition = {0, 0, 0};
        OutOfPost(p, h);
        moves_.activePost = p;
      } else {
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
      }
      break;
    }
    case rp::TouchPhase::Moved:
    case rp::TouchPhase::Stationary: {
      if (moves_.activeHoops.empty()) return;
      HoopRef h = moves_.activeHoops.front();
      if (h->transfering) return;
      auto hit = physics.Raycast(levels_.camera->ScreenPointToRay(touch.position), 100, kPlatformMask);
      if (!hit || hit->node->name() != "platform") return;
      glm::vec3 q = hit->point;
      if (h->startingPointPosition == glm::vec3(0, 0, 0)) h->startingPointPosition = q;
      if (!h->hasMoved && glm::distance(q, h->startingPointPosition) <= 0.4f) return;
      h->hasMoved = true;
      glm::vec3 t = h->startingPostPosition + q - h->startingPointPosition;
      glm::vec3 current = h->go->position();
      t.z = current.z;
      h->go->SetPosition(glm::mix(current, t, 0.5f));
      break;
    }
    case rp::TouchPhase::Ended:
    case rp::TouchPhase::Canceled: {
      if (moves_.activeHoops.empty()) return;
      HoopRef h = moves_.activeHoops.front();
      if (!h->hasMoved) return;
      PostRef c = h->originPost.lock();
      PostRef refused;
      rp::Ray ray{h->go->position() + glm::vec3(0, 0, -10), {0, 0, 1}};
      for (const auto& hit : physics.RaycastAll(ray, 100, kDropMask)) {
        if (hit.node->name() != "box2") continue;
        PostRef p = Post::GoParentOf(hit.node);
        if (!p) continue;
        if (p == h->originPost.lock() || p->Empty() || !p->Full()) c = p;
        else refused = p;
      }
      if (refused && c != refused) {
        StartTask(ShakePost(refused));
        Util::Sound(SoundEffect::Refused);
      }
      RecordMove(h->originPost.lock(), c);
      moves_.receivingPost = c;
      if (!moves_.activeHoops.empty()) moves_.activeHoops.pop_front();
      ToPost(c, h);
      moves_.activePost = nullptr;
      break;
    }
  }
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
           SetKinematic(hoop->go.get(), true);
           SetColliders(hoop->go.get(), false);
         },
         [hoop] { hoop->rising = false; });
}

void Game::ToPostShort(const PostRef& post, const HoopRef& hoop) {
  post->Project(hoop);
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

rp::Task Game::Move(PostRef post, HoopRef hoop) {
  if (!hoop->go) co_return;
  SetKinematic(hoop->go.get(), false);
  SetColliders(hoop->go.get(), true);
  if (hoop->go) {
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
