#include "game/core/post.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "game/core/board_camera.h"
#include "game/core/hoop.h"
#include "game/geometry/rounded_cube.h"
#include "game/motion/node_extension.h"

namespace game {

std::vector<PostRef> Post::pool;
rp::Handle<rp::Node> Post::templateNode;
bool Post::initialized = false;

namespace NE = NodeExtension;

void Post::EnsureInitialized() {
  if (initialized) return;
  initialized = true;
  pool.clear();
  templateNode = rp::Scene::Current()->Find("post");
}

// The template is looked up once, so this has to run before posts are built in another scene;
// otherwise EnsureInitialized would keep the old handle.
void Post::ResetStatics() {
  pool.clear();
  templateNode.Reset();
  initialized = false;
}

namespace {
// The hoops stand on the floor and on each other and never touch the post's sides (their hole is
// wider than the post), yet Bullet tests them against whatever shape the post has, every step.
// Against the convex hull of the generated mesh that test walks every hull point, and was most of
// a frame's physics; an upright capsule touching the hull's flat sides, top and bottom costs a few
// multiplications. The mesh collider stays, switched off: it still gives the body's size.
void UseCheapBody(rp::Node* phys, rp::MeshCollider* hull) {
  if (!hull || !hull->sharedMesh()) return;
  rp::Bounds b = hull->sharedMesh()->bounds();
  float radius = std::min(b.extents.x, b.extents.z);
  hull->SetEnabled(false);
  phys->AddComponent<rp::CapsuleCollider>(radius, b.size().y, 1, b.center);
}
}  // namespace

PostRef Post::Create(glm::vec2 pos, const std::vector<HoopRef>& bs, int _capacity) {
  EnsureInitialized();
  auto post = std::make_shared<Post>();
  pool.push_back(post);
  rp::Scene& scene = *rp::Scene::Current();
  rp::Node* node = scene.Clone(templateNode.get());
  post->go = node;
  rp::Log("new post with: " + std::to_string(_capacity));

  rp::Node* obj = NE::Child(node, "obj");
  rp::Node* vis = NE::Child(obj, "vis");
  rp::Node* phys = NE::Child(obj, "phys");
  vis->GetComponent<RoundedCube>()->Generate(_capacity, false);
  phys->GetComponent<RoundedCube>()->Generate(_capacity, true);
  // The collider's box is its mesh's box in the world, as the node's scale makes it.
  auto* physCollider = phys->GetComponent<rp::MeshCollider>();
  float physHalfHeight = physCollider && physCollider->sharedMesh()
                             ? physCollider->sharedMesh()->bounds().Transformed(phys->localToWorld()).extents.y
                             : 0.0f;
  NE::Pos(phys, NE::Bottom(vis) + glm::vec3(0, physHalfHeight, 0));
  UseCheapBody(phys, physCollider);

  if (rp::Node* box = NE::Child(node, "box")) {
    box->SetLocalPosition({0, 0, 0});
    box->SetLocalScale({1, 1, 1});
    rp::Bounds b = NE::Bounds(node);
    box->AddComponent<rp::BoxCollider>(b.size(), b.center);
    // A hoop is dropped on the post under the finger, and the finger that holds a lifted hoop is
    // above the post: the drop zone reaches up over the room where a lifted hoop floats.
    if (rp::Node* box2 = NE::Child(node, "box2"))
      box2->AddComponent<rp::BoxCollider>(b.size() + glm::vec3(0.1f, 0.1f + kLiftRoom, 0.1f), b.center + glm::vec3(0, kLiftRoom * 0.5f, 0));
  }

  post->capacity = _capacity;
  for (int n = _capacity; n <= 4; ++n)
    if (rp::Node* rod = NE::Child(obj, "rod" + std::to_string(n))) NE::Off(rod);
  NE::Pos(node, glm::vec3(pos.x, pos.y, 0));
  // What holds the bottom hoop: the template's "floor", its top level with the post's bottom.
  if (rp::Node* floor = NE::Child(node, "floor")) {
    float below = NE::Bottom(node).y;
    float half = 0;
    if (auto* box = floor->GetComponent<rp::BoxCollider>()) half = box->size().y * 0.5f * floor->lossyScale().y;
    NE::Pos(floor, glm::vec3(pos.x, below - half, 0));
  }

  post->hoops.clear();
  post->projectedHoops.clear();
  if (!bs.empty()) {
    const HoopRef& last = bs.back();
    NE::Above(last->go.get(), NE::Bottom(node), false, false, false, 0);
    post->hoops.push_back(last);
    for (size_t i = bs.size() - 1; i-- > 0;) {
      const HoopRef& h = bs[i];
      NE::Above(h->go.get(), NE::Top(post->hoops.back()->go.get()) + glm::vec3(0, 0.2f, 0));
      post->hoops.push_back(h);
    }
  }
  return post;
}

void Post::Reset() {
  EnsureInitialized();
  rp::Scene* scene = rp::Scene::Current();
  for (auto& p : pool) {
    if (p->go) scene->Destroy(p->go.get());
    // Lists go too, so records held by late callbacks do not keep each other alive.
    p->hoops.clear();
    p->projectedHoops.clear();
  }
  pool.clear();
}

void Post::ShowBoard(bool on) {
  for (const auto& p : pool)
    if (p->go) p->go->SetActive(on);
  for (const auto& h : Hoop::pool)
    if (h->go) h->go->SetActive(on);
}

PostRef Post::Go(const rp::Node* node) {
  for (auto& p : pool)
    if (p->go.get() == node) return p;
  return nullptr;
}

// Looks one step up only, so a collider used for picking or dropping must sit on a direct child of
// the post's node.
PostRef Post::GoParentOf(const rp::Node* hit) {
  if (!hit || hit->destroyed() || !hit->parent()) return nullptr;
  return Go(hit->parent());
}

HoopRef Post::Peek(bool getProjected) const {
  if (getProjected && !projectedHoops.empty()) return projectedHoops.back();
  return hoops.empty() ? nullptr : hoops.back();
}

// Gives null when nothing rests on the post; hoops still in flight are not taken.
HoopRef Post::Pop() {
  HoopRef h = Peek(false);
  if (h) hoops.pop_back();
  return h;
}

// Does not test for room: callers ask Full before the flight starts. A hoop that was never
// projected is simply added.
void Post::Push(const HoopRef& b) {
  hoops.push_back(b);
  auto it = std::find(projectedHoops.begin(), projectedHoops.end(), b);
  if (it != projectedHoops.end()) projectedHoops.erase(it);
}

namespace {
std::vector<int8_t> Colours(const std::vector<HoopRef>& hoops) {
  std::vector<int8_t> out;
  out.reserve(hoops.size());
  for (const auto& h : hoops) out.push_back(static_cast<int8_t>(h->color));
  return out;
}
}  // namespace

bool Post::Complete() const { return rp::rules::PostComplete(capacity, Colours(hoops)); }

rp::rules::Board Post::RestingBoard() {
  rp::rules::Board board;
  for (const auto& p : pool) {
    board.capacity.push_back(p->capacity);
    board.posts.push_back(Colours(p->hoops));
  }
  return board;
}

// Expects h to be in projectedHoops already. The first hoop in flight gets the place above the
// resting stack, and each later one goes its index times its own height further up: at height 0.5,
// the third lands 1.0 above the first.
glm::vec3 Post::GetNewHoopPos(const HoopRef& h) const {
  if (projectedHoops.empty()) return h->go->position();
  const HoopRef& first = projectedHoops.front();
  glm::vec3 base;
  if (!hoops.empty())
    base = NE::GetAbove(first->go.get(), NE::Top(hoops.back()->go.get()), false, false, false, 0);
  else
    base = NE::GetAbove(first->go.get(), NE::Bottom(go.get()), false, false, false, 0) + glm::vec3(0, 0.1f, 0);
  if (projectedHoops.size() == 1) return base;
  auto it = std::find(projectedHoops.begin(), projectedHoops.end(), h);
  float i = static_cast<float>(it - projectedHoops.begin());
  return base + glm::vec3(0, i * NE::Bounds(h->go.get()).size().y, 0);
}

}  // namespace game
