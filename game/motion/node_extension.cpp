/*
 * Wraps common node operations and runs the position and scale tweens. The named variants pick a
 * curve and pass through To or ToScale, which read the node's present value as the start and hand
 * a Move or Scale coroutine to the Utility host. Tweens hold handles rather than pointers and test
 * them after every wait, because a node can be destroyed between frames. Two tweens on one node do
 * not know of each other, so both keep writing until they end.
 */
#include "game/motion/node_extension.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/core/util.h"
#include "game/core/utility.h"

namespace game {
namespace NodeExtension {

void On(rp::Node* go) { go->SetActive(true); }
void Off(rp::Node* go) { go->SetActive(false); }
rp::Node* Parent(rp::Node* go) { return go->parent(); }
void Parent(rp::Node* go, rp::Node* parent) { go->SetParent(parent, true); }
void Orphan(rp::Node* go) { go->SetParent(nullptr, true); }

// The list is a snapshot, so a caller can reparent or remove children while walking it.
std::vector<rp::Node*> Children(rp::Node* go) {
  size_t count = go->childCount();
  std::vector<rp::Node*> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(go->child(i));
  return out;
}

// Looks at direct children only and returns the first with that name, or null when none matches.
rp::Node* Child(rp::Node* go, std::string_view name) {
  for (rp::Node* c : Children(go))
    if (c->name() == name) return c;
  return nullptr;
}

glm::vec3 Pos(rp::Node* go) { return go->position(); }
void Pos(rp::Node* go, glm::vec3 pos) { go->SetPosition(pos); }
void Pos(rp::Node* go, rp::Node* other) { go->SetPosition(other->position()); }
glm::vec3 LocalPos(rp::Node* go) { return go->localPosition(); }
void LocalPos(rp::Node* go, glm::vec3 pos) { go->SetLocalPosition(pos); }
void LocalZero(rp::Node* go) { go->SetLocalPosition({0, 0, 0}); }
void Scale(rp::Node* go, glm::vec3 scale) { go->SetLocalScale(scale); }

namespace {
float FrameTime() {
  rp::Scene* s = rp::Scene::Current();
  return s ? s->time().deltaTime : 0.0f;
}

// Without a Utility in the scene a tween has no host; it then ends at once on its target, so
// nothing waiting for its `done` is left hanging.
bool StartOnUtility(rp::Task task, const char* what) {
  if (Utility* host = Util::utility.get()) {
    host->StartTask(std::move(task));
    return true;
  }
  rp::LogWarning(std::string("no Utility in the scene to run a ") + what + " tween; it ends at once");
  return false;
}
}  // namespace

rp::Task Move(rp::Handle<rp::Node> go, glm::vec3 start, glm::vec3 stop, float dur, Motion flavor, Callback pre, Callback done) {
  if (pre) pre();
  if (!go) co_return;
  float t = 0;
  // A duration of zero or less skips the loop, and with it the division, and goes straight to the
  // snap.
  while (t < dur) {
    t += FrameTime();
    // The last step usually overshoots: 0.51 s into a 0.5 s tween is a progress of 1.02, which
    // LINEAR would carry past the target. The clamp also flattens the parts of DAMP that fall
    // below 0.
    float c = std::clamp(Tools::Juice(t / dur, flavor), 0.0f, 1.0f);
    if (go) go->SetPosition(start + (stop - start) * c);
    co_await rp::EndOfFrame();
  }
  // The curve need not end on 1, as DAMP is back near 0 there, so the exact target is set here.
  if (go) go->SetPosition(stop);
  if (done) done();
}

rp::Task Scale(rp::Handle<rp::Node> go, glm::vec3 start, glm::vec3 stop, float dur, Motion flavor, Callback pre, Callback done) {
  if (pre) pre();
  float t = 0;
  while (t < dur) {
    t += FrameTime();
    float c = std::clamp(Tools::Juice(t / dur, flavor), 0.0f, 1.0f);
    if (go) go->SetLocalScale(start + (stop - start) * c);
    co_await rp::EndOfFrame();
  }
  if (go) go->SetLocalScale(stop);
  if (done) done();
}

void To(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, float speed, Motion flavor, Callback pre, Callback done) {
  if (!go) return;
  glm::vec3 start = go->position();
  // A negative duration means travel at a given speed: 3 units at speed 6 take 0.5 s. With both
  // left at -1 the result is not above zero, so the node jumps to the target.
  if (dur < 0) dur = glm::distance(start, stop) / speed;
  // The callbacks are passed as copies because the branch below still calls them when no host took
  // the task.
  if (!StartOnUtility(Move(go, start, stop, dur, flavor, pre, done), "position")) {
    if (pre) pre();
    if (go) go->SetPosition(stop);
    if (done) done();
  }
}

void ToScale(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, Motion flavor, Callback pre, Callback done) {
  glm::vec3 start = go->localScale();
  if (!StartOnUtility(Scale(go, start, stop, dur, flavor, pre, done), "scale")) {
    if (pre) pre();
    if (go) go->SetLocalScale(stop);
    if (done) done();
  }
}

void Go(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, float speed, Callback pre, Callback done) {
  To(go, stop, dur, speed, Motion::ACCELERATE, std::move(pre), std::move(done));
}
void Slow(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, float speed, Callback pre, Callback done) {
  To(go, stop, dur, speed, Motion::DECELERATE, std::move(pre), std::move(done));
}
void GoSlow(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, float speed, Callback pre, Callback done) {
  To(go, stop, dur, speed, Motion::SMOOTH, std::move(pre), std::move(done));
}
void GoScale(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, Callback pre, Callback done) {
  ToScale(go, stop, dur, Motion::ACCELERATE, std::move(pre), std::move(done));
}
void SlowScale(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, Callback pre, Callback done) {
  ToScale(go, stop, dur, Motion::DECELERATE, std::move(pre), std::move(done));
}
void GoByScale(rp::Handle<rp::Node> go, float by, float dur, Callback pre, Callback done) {
  // The factor applies to the scale at the time of the call: 1.2 on a scale of 0.5 aims for 0.6. A
  // second call during the tween starts from the half-changed scale.
  ToScale(go, go->localScale() * by, dur, Motion::ACCELERATE, std::move(pre), std::move(done));
}
void SlowByScale(rp::Handle<rp::Node> go, float by, float dur, Callback pre, Callback done) {
  ToScale(go, go->localScale() * by, dur, Motion::DECELERATE, std::move(pre), std::move(done));
}

}  // namespace NodeExtension

namespace Vector3Extension {
glm::vec3 Solo(glm::vec3 v, bool x, bool y, bool z) { return {x ? v.x : 0, y ? v.y : 0, z ? v.z : 0}; }
}  // namespace Vector3Extension

namespace ListExtension {
rp::Random& Rng() {
  // Built on first use and shared by every shuffle that names no generator, so each such shuffle
  // changes the order the next one gets.
  static rp::Random rng;
  return rng;
}
}  // namespace ListExtension

}  // namespace game
