/*
 * Keeps nodes in owning storage and gives each node and component a numbered slot, through which
 * ids resolve to objects. Creation registers the object and links it into the tree. Destruction
 * has two stages: Destroy unlinks and unregisters at once, and ReleaseDestroyed later frees memory
 * and slots. Step drives the hooks, components and tasks, and ends with that release.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/core/main_thread.h"

namespace rp {
namespace {
Scene* currentScene = nullptr;

// Points references that named something inside a cloned subtree at the matching copy.
class RemapVisitor final : public FieldVisitor {
 public:
  // Holds the map by reference, so the map must outlive the visitor.
  explicit RemapVisitor(const std::vector<std::pair<ObjectId, Object*>>& map) : map_(map) {}
  void Ref(const char*, ObjectRef& ref, RefPicker) override { Remap(ref); }
  void RefList(const char*, const std::function<std::vector<ObjectRef*>(size_t)>&, const std::vector<ObjectRef*>& current,
               RefPicker) override {
    for (ObjectRef* r : current) Remap(*r);
  }

 private:
  // A reference with no entry in the map points outside the cloned subtree and keeps its target.
  void Remap(ObjectRef& ref) {
    for (auto& [from, to] : map_)
      if (ref.id == from) {
        ref.Set(to);
        return;
      }
  }
  const std::vector<std::pair<ObjectId, Object*>>& map_;
};
}  // namespace

Object* LookupObject(const Scene* scene, ObjectId id) { return scene->Lookup(id); }

// Unlike an assert, this also stops builds that define NDEBUG.
void DereferencedGoneHandle() {
  std::fprintf(stderr, "a Handle was dereferenced after its object was destroyed: test it with `if (handle)` first\n");
  std::abort();
}

Scene::Scene() { currentScene = this; }

Scene::~Scene() {
  tasks_.StopAll();
  // A copy, because Destroy erases from roots_.
  auto roots = roots_;
  for (Node* r : roots) Destroy(r);
  ReleaseDestroyed();
  // Catches tasks started by OnDestroy during the teardown. Services then go newest first, so one
  // made later can still use an earlier one while it is destroyed.
  tasks_.StopAll();
  while (!services_.empty()) services_.pop_back();
  if (currentScene == this) currentScene = nullptr;
}

Scene* Scene::Current() { return currentScene; }
void Scene::MakeCurrent() { currentScene = this; }

// Generation 0 is no object. If slot 3 was freed at generation 1 and reused at 2, the old id {3,
// 1} no longer matches and gives nullptr.
Object* Scene::Lookup(ObjectId id) const {
  if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

void Scene::Register(Object* object) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  // Raised on each use, so the first object in a slot gets generation 1 and ids of earlier
  // occupants stop matching.
  s.generation += 1;
  s.object = object;
  object->id_ = {index, s.generation};
  object->scene_ = this;
  ++structureVersion_;
}

void Scene::Unregister(Object* object) {
  Slot& s = slots_[object->id_.index];
  s.object = nullptr;
  object->destroyed_ = true;
  ++structureVersion_;
  // The slot stays out of use until the memory goes, so no new object takes the index early.
}

// Only adds the new link; a node that already has a place must be taken out of its old sibling
// list first, as SetParent does.
void Scene::Adopt(Node* node, Node* parent) {
  ++structureVersion_;
  node->parent_ = parent;
  if (parent)
    parent->children_.push_back(node);
  else
    roots_.push_back(node);
}

Node* Scene::CreateNode(std::string name, Node* parent) {
  assert((!parent || !parent->destroyed()) && "CreateNode under a destroyed parent");
  auto owned = std::make_unique<Node>(std::move(name));
  Node* node = owned.get();
  node->storageIndex_ = nodes_.size();
  nodes_.push_back(std::move(owned));
  Register(node);
  Adopt(node, parent);
  return node;
}

// updateOrder_ takes every component and serves the count; frameOrder_ holds just those that Step
// must call each frame.
void Scene::ComponentAttached(Component* c) {
  Register(c);
  updateOrder_.push_back(c);
  bool frame = c->HasFrameHook();
  if (frame) frameOrder_.push_back(c);
  // A component with neither hook has nothing to begin; it never waits in the pending list.
  if (frame || c->HasBeginHook()) pendingBegin_.push_back(c);
}

// Copies a node before its children and records original id to copy for nodes and components
// alike. OnCreate is held back, so none runs on a half-built tree.
Node* Scene::CloneRecursive(const Node* original, Node* parent, std::vector<std::pair<ObjectId, Object*>>& map,
                            std::vector<Component*>& created) {
  Node* copy = CreateNode(original->name(), parent);
  copy->active_ = original->active_;
  copy->layer_ = original->layer_;
  copy->localPosition_ = original->localPosition_;
  copy->localRotation_ = original->localRotation_;
  copy->localScale_ = original->localScale_;
  map.emplace_back(original->id(), copy);
  for (auto& c : original->components_) {
    if (c->destroyed()) continue;
    Component* cc = copy->AttachComponent(c->CloneComponent(), false);
    map.emplace_back(c->id(), cc);
    created.push_back(cc);
  }
  for (Node* child : original->children_) CloneRecursive(child, copy, map, created);
  return copy;
}

Node* Scene::Clone(const Node* original, Node* parent) {
  assert(original && !original->destroyed() && "Clone of a destroyed node");
  std::vector<std::pair<ObjectId, Object*>> map;
  std::vector<Component*> created;
  Node* copy = CloneRecursive(original, parent, map, created);
  // For a root, local and world placement are the same, so the world values go straight into the
  // local fields.
  if (!parent) {
    copy->localPosition_ = original->position();
    copy->localRotation_ = original->rotation();
    copy->localScale_ = original->lossyScale();
  }
  // Runs after the whole subtree exists, since a component may refer to a node copied later than
  // itself.
  RemapVisitor remap(map);
  for (Component* c : created) c->Reflect(remap);
  // An earlier OnCreate may have destroyed a later component; its memory is still there to test.
  for (Component* c : created)
    if (!c->destroyed()) c->OnCreate();
  return copy;
}

// OnDestroy runs while the component is still registered, so handles to it still resolve inside
// the call. Its tasks stop before it is unregistered.
void Scene::DestroyRecursive(Node* node) {
  for (auto& c : node->components_) {
    if (c->destroyed()) continue;
    c->OnDestroy();
    tasks_.StopOwnedBy(c.get());
    Unregister(c.get());
  }
  // A copy, because an OnDestroy further down may change the child list.
  auto children = node->children_;
  for (Node* child : children)
    if (!child->destroyed()) DestroyRecursive(child);
  Unregister(node);
  dead_.push_back(node);
}

// Null and already destroyed nodes are ignored, so a repeated call does nothing.
void Scene::Destroy(Node* node) {
  if (!node || node->destroyed()) return;
  assert(&node->scene() == this && "Destroy of a node of another scene");
  // Leave the parent first, so walks that start now no longer see the subtree.
  auto& siblings = node->parent_ ? node->parent_->children_ : roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  node->parent_ = nullptr;
  DestroyRecursive(node);
}

void Scene::ReleaseDestroyed() {
  if (dead_.empty()) return;
  // The lists are purged first, because the destroyed() test reads objects that the loop below
  // frees.
  updateOrder_.erase(std::remove_if(updateOrder_.begin(), updateOrder_.end(), [](Component* c) { return c->destroyed(); }),
                     updateOrder_.end());
  frameOrder_.erase(std::remove_if(frameOrder_.begin(), frameOrder_.end(), [](Component* c) { return c->destroyed(); }),
                    frameOrder_.end());
  pendingBegin_.erase(std::remove_if(pendingBegin_.begin(), pendingBegin_.end(), [](Component* c) { return c->destroyed(); }),
                      pendingBegin_.end());
  auto dead = std::move(dead_);
  dead_.clear();
  for (Node* n : dead) {
    // Indices become reusable only here, as the objects that held them go.
    for (auto& c : n->components_) freeSlots_.push_back(c->id().index);
    freeSlots_.push_back(n->id().index);
    // Removes without shifting: to free place 1 of 5, the last node moves from 4 to 1, its
    // storageIndex_ is corrected, and the tail is popped.
    size_t i = n->storageIndex_;
    if (i != nodes_.size() - 1) {
      std::swap(nodes_[i], nodes_.back());
      nodes_[i]->storageIndex_ = i;
    }
    nodes_.pop_back();
  }
}

namespace {
// An inactive node hides its whole subtree. Starting at a root, this own-flag test amounts to
// being active in the hierarchy.
Node* FindIn(Node* node, std::string_view name) {
  if (!node->activeSelf()) return nullptr;
  if (node->name() == name) return node;
  for (Node* c : node->children())
    if (Node* hit = FindIn(c, name)) return hit;
  return nullptr;
}
}  // namespace

Node* Scene::Find(std::string_view name) const {
  for (Node* r : roots_)
    if (Node* hit = FindIn(r, name)) return hit;
  return nullptr;
}

// For "/a/b" the parts are "a" at position 1 and "b" at 3; position 5 then ends the loop. Each
// level takes the first match and does not go back to try a later sibling of the same name.
Node* Scene::FindByPath(std::string_view path) const {
  if (path.empty() || path.front() != '/') return nullptr;
  const std::vector<Node*>* level = &roots_;
  Node* found = nullptr;
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    found = nullptr;
    for (Node* n : *level)
      if (n->name() == part) {
        found = n;
        break;
      }
    if (!found) return nullptr;
    level = &found->children_;
    pos = end + 1;
  }
  return found;
}

size_t Scene::componentCount() const {
  size_t n = 0;
  // Destroyed components stay listed until ReleaseDestroyed, so they are skipped here.
  for (Component* c : updateOrder_) n += c->destroyed() ? 0 : 1;
  return n;
}

int Scene::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  hooks_.push_back({nextHookId_, phase, std::move(hook)});
  return nextHookId_++;
}

void Scene::RemoveFrameHook(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }), hooks_.end());
}

void Scene::RunHooks(FramePhase phase) {
  // Indexed, with the size read again each time, because a hook that adds another may reallocate
  // the vector. A hook added for the running phase still runs in this pass.
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].phase == phase) {
      auto fn = hooks_[i].fn;  // a hook may add or remove hooks
      fn();
    }
}

void Scene::Step(float deltaTime) {
  assert(!inFrame_ && "Scene::Step called from inside a frame");
  inFrame_ = true;
  time_.frameCount += 1;
  time_.deltaTime = deltaTime;
  time_.time += deltaTime;

  RunHooks(FramePhase::Physics);
  RunHooks(FramePhase::Input);

  MainThread().Drain();
  std::vector<Component*> pending;
  // OnBegin may attach components, which appends to pendingBegin_; the swap keeps that from
  // disturbing this loop.
  pending.swap(pendingBegin_);
  std::vector<Component*> notYet;
  for (Component* c : pending) {
    if (c->destroyed()) continue;
    if (c->isActiveAndEnabled()) {
      // Set before the call, so a component created inside OnBegin waits for a later frame while
      // this one can already get OnFrame.
      c->begun_ = true;
      c->OnBegin();
    } else {
      notYet.push_back(c);
    }
  }
  // Those created during OnBegin come after the ones still waiting, keeping creation order.
  notYet.insert(notYet.end(), pendingBegin_.begin(), pendingBegin_.end());
  // With A, B, C pending, B inactive and A creating D, the list becomes B, D.
  pendingBegin_.swap(notYet);
  RunHooks(FramePhase::Events);
  // The count is fixed up front, so components attached during OnFrame are not visited this frame.
  // Entries are removed only in ReleaseDestroyed, so the indices stay valid.
  size_t count = frameOrder_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = frameOrder_[i];
    if (c->begun_ && !c->destroyed() && c->isActiveAndEnabled()) c->OnFrame();
  }

  tasks_.ResumeFrameTasks();
  RunHooks(FramePhase::Render);
  tasks_.ResumeEndOfFrame();
  // Last, when the frame's hooks, components and tasks are done with their raw pointers.
  ReleaseDestroyed();
  inFrame_ = false;
}

}  // namespace rp
