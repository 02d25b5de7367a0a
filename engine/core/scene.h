#pragma once
// The scene: owner of every node, the clocks, the random generator, the frame tasks and the
// scene-wide services (physics world, input, settings, assets), and the frame loop's order.
//
// One frame (Step), in this order:
//   1. physics hooks: fixed steps catch up with game time, then bodies move their nodes;
//   2. input hooks: the frame's touches and pointer are published;
//   3. update: work posted to the main thread runs; OnBegin of components not yet begun; event
//      hooks (UI clicks, pointer triggers, drags); OnFrame of every active component;
//   4. frame tasks waiting for the next frame, for seconds or for a condition resume;
//   5. render hooks (none when headless);
//   6. frame tasks waiting for the end of the frame resume; destroyed nodes are freed.
// Creating and destroying nodes is safe at any point: a destroyed node leaves its parent and its
// handles test as gone at once, and its memory lives until the end of the frame, so code further
// up the stack that still holds a raw pointer does not crash.
#include <cstdint>
#include <cassert>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/task.h"
#include "engine/core/time.h"

namespace rp {

enum class FramePhase { Physics, Input, Events, Render };

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene that game code reaches through static helpers; the newest scene is current.
  static Scene* Current();
  void MakeCurrent();

  // A new active node, a root or the last child of `parent`.
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // A deep copy of `original`: every descendant and component with its field values; references
  // that pointed inside the original's subtree point inside the copy's. Without a parent the copy
  // is a root with the original's world placement; with one it keeps the original's local values.
  // Every copied component is OnCreated, parents first.
  Node* Clone(const Node* original, Node* parent = nullptr);
  // Destroys the node, its subtree, their components and their tasks.
  void Destroy(Node* node);

  // First node of that name that is active in the hierarchy, depth first in scene order.
  Node* Find(std::string_view name) const;
  // The node at "/a/b/c" (names from a root down), active or not.
  Node* FindByPath(std::string_view path) const;
  const std::vector<Node*>& roots() const { return roots_; }
  size_t nodeCount() const { return nodes_.size() - dead_.size(); }
  size_t componentCount() const;
  // Counts the changes that can change which colliders, bodies or renderers take part, or their
  // size: activation, enabling, parents, scale, objects made or destroyed. A reader that saw the
  // same count last time knows none of these happened since.
  uint64_t structureVersion() const { return structureVersion_; }
  void StructureChanged() { ++structureVersion_; }

  void Step(float deltaTime);
  bool inFrame() const { return inFrame_; }

  FrameTime& time() { return time_; }
  const FrameTime& time() const { return time_; }
  Random& random() { return random_; }
  TaskScheduler& tasks() { return tasks_; }

  int AddFrameHook(FramePhase phase, std::function<void()> hook);
  void RemoveFrameHook(int id);

  // Scene-wide services, one per type. Service<T>() makes a T(Scene&) on first use.
  template <class T>
  T* FindService() const {
    for (auto& s : services_)
      if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.object.get());
    return nullptr;
  }
  template <class T>
  T& Service() {
    if (T* s = FindService<T>()) return *s;
    if constexpr (std::is_constructible_v<T, Scene&>) {
      return ProvideService<T>(std::make_shared<T>(*this));
    } else {
      assert(false && "this service is provided by the platform (rp::Runtime): ProvideService it before use");
      std::abort();
    }
  }
  template <class T>
  T& ProvideService(std::shared_ptr<T> service) {
    T* raw = service.get();
    services_.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(service))});
    return *raw;
  }

  Object* Lookup(ObjectId id) const;

 private:
  friend class Node;
  friend class Component;

  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
  };
  struct ServiceEntry {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };

  void Register(Object* object);
  void Unregister(Object* object);
  void Adopt(Node* node, Node* parent);
  void ComponentAttached(Component* c);
  void DestroyRecursive(Node* node);
  Node* CloneRecursive(const Node* original, Node* parent, std::vector<std::pair<ObjectId, Object*>>& map,
                       std::vector<Component*>& created);
  void RunHooks(FramePhase phase);
  void ReleaseDestroyed();

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<Node*> dead_;
  std::vector<Node*> roots_;
  uint64_t structureVersion_ = 0;
  std::vector<Component*> updateOrder_;
  // The components with an OnFrame, in creation order.
  std::vector<Component*> frameOrder_;
  std::vector<Component*> pendingBegin_;
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  std::vector<ServiceEntry> services_;
  FrameTime time_;
  Random random_;
  TaskScheduler tasks_{time_};
  bool inFrame_ = false;
};

}  // namespace rp
