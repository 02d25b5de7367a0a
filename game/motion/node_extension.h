#pragma once
// One-word operations on scene nodes: activation, hierarchy, positions, boxes, stacking, tweens.
#include <functional>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "game/motion/motion.h"

namespace game {

using Callback = std::function<void()>;

namespace NodeExtension {

void On(rp::Node* go);
void Off(rp::Node* go);
rp::Node* Parent(rp::Node* go);
// Makes `go` a child of `parent`, keeping its world position.
void Parent(rp::Node* go, rp::Node* parent);
void Orphan(rp::Node* go);
std::vector<rp::Node*> Children(rp::Node* go);
rp::Node* Child(rp::Node* go, std::string_view name);

glm::vec3 Pos(rp::Node* go);
void Pos(rp::Node* go, glm::vec3 pos);
void Pos(rp::Node* go, rp::Node* other);
glm::vec3 LocalPos(rp::Node* go);
void LocalPos(rp::Node* go, glm::vec3 pos);
void LocalZero(rp::Node* go);
void Scale(rp::Node* go, glm::vec3 scale);

// The node's box: its own renderer's world box, or else the box of every active renderer under
// its child "obj", relative to the position of "obj" and always holding the origin.
rp::Bounds Bounds(rp::Node* go);
glm::vec3 Size(rp::Node* go);
glm::vec3 Extent(rp::Node* go);
void ReSize(rp::Node* go, float x = -1, float y = -1, float z = -1);
void ReSize(rp::Node* go, glm::vec3 size);
glm::vec3 Top(rp::Node* go);
glm::vec3 Bottom(rp::Node* go);
// Where the node stands so that its box sits on `pos`; with axis flags only those axes move.
glm::vec3 GetAbove(rp::Node* go, glm::vec3 pos, bool x = false, bool y = false, bool z = false, float offset = 0);
glm::vec3 GetAbove(rp::Node* go, rp::Node* other, bool x = false, bool y = false, bool z = false, float offset = 0);
void Above(rp::Node* go, glm::vec3 pos, bool x = false, bool y = false, bool z = false, float offset = 0);
void Above(rp::Node* go, rp::Node* other, bool x = false, bool y = false, bool z = false, float offset = 0);

// Tweens, run as frame tasks on Util::utility. The first step runs inside the call; `pre` runs at
// once, `done` when the tween ends (for a position tween, also when the node was destroyed
// meanwhile). The eased fraction is clamped to 0..1 and the tween ends with an exact snap.
rp::Task Move(rp::Handle<rp::Node> go, glm::vec3 start, glm::vec3 stop, float dur, Motion flavor, Callback pre = {},
              Callback done = {});
rp::Task Scale(rp::Handle<rp::Node> go, glm::vec3 start, glm::vec3 stop, float dur, Motion flavor, Callback pre = {},
               Callback done = {});
void To(rp::Handle<rp::Node> go, glm::vec3 stop, float dur = -1, float speed = -1, Motion flavor = Motion::LINEAR, Callback pre = {},
        Callback done = {});
void ToScale(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, Motion flavor = Motion::LINEAR, Callback pre = {}, Callback done = {});
void Go(rp::Handle<rp::Node> go, glm::vec3 stop, float dur = -1, float speed = -1, Callback pre = {}, Callback done = {});
void Slow(rp::Handle<rp::Node> go, glm::vec3 stop, float dur = -1, float speed = -1, Callback pre = {}, Callback done = {});
void GoSlow(rp::Handle<rp::Node> go, glm::vec3 stop, float dur = -1, float speed = -1, Callback pre = {}, Callback done = {});
void GoScale(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, Callback pre = {}, Callback done = {});
void SlowScale(rp::Handle<rp::Node> go, glm::vec3 stop, float dur, Callback pre = {}, Callback done = {});
void GoByScale(rp::Handle<rp::Node> go, float by, float dur, Callback pre = {}, Callback done = {});
void SlowByScale(rp::Handle<rp::Node> go, float by, float dur, Callback pre = {}, Callback done = {});

}  // namespace NodeExtension

namespace Vector3Extension {
glm::vec3 Solo(glm::vec3 v, bool x = false, bool y = false, bool z = false);
inline glm::vec3 X(glm::vec3 v) { return {v.x, 0, 0}; }
inline glm::vec3 Y(glm::vec3 v) { return {0, v.y, 0}; }
inline glm::vec3 Z(glm::vec3 v) { return {0, 0, v.z}; }
}  // namespace Vector3Extension

namespace ListExtension {
// The generator shuffles draw from unless given another; seed it (Rng().Seed(s)) for a
// repeatable order. Code inside a running scene should pass scene().random(), which --seed sets.
rp::Random& Rng();
// Fisher–Yates from the end; lists of 0 or 1 elements stay as they are.
template <class T>
void Shuffle(std::vector<T>& list, rp::Random& random = Rng()) {
  int n = static_cast<int>(list.size());
  while (n > 1) {
    int k = random.Range(0, n);
    --n;
    std::swap(list[k], list[n]);
  }
}
}  // namespace ListExtension

}  // namespace game
