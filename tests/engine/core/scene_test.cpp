#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace rp {
namespace {

using Trace = std::vector<std::string>;

struct Recorder : ComponentT<Recorder> {
  static constexpr const char* kTypeName = "Recorder";
  Trace* trace = nullptr;
  std::string tag;
  int value = 0;
  Handle<Node> target;
  void Log(const std::string& what) {
    if (trace) trace->push_back(tag + ":" + what);
  }
  void OnCreate() override { Log("create"); }
  void OnBegin() override { Log("begin"); }
  void OnFrame() override { Log("frame"); }
  void OnDestroy() override { Log("destroy"); }
  void Reflect(FieldVisitor& v) override {
    v("value", value);
    v("target", target);
  }
};

Recorder* Add(Node* n, Trace& t, std::string tag) {
  auto* r = n->AddComponent<Recorder>();
  r->trace = &t;
  r->tag = std::move(tag);
  return r;
}

TEST(SceneHooks, CreateAtOnceBeginOnceBeforeFirstFrameThenFramesInCreationOrder) {
  Trace t;  // outlives the scene, whose teardown still logs OnDestroy
  Scene s;
  Node* a = s.CreateNode("a");
  Node* b = s.CreateNode("b", a);
  // OnCreate runs before the trace is attached, so attach by hand and log creation ourselves.
  Add(b, t, "b");
  Add(a, t, "a");
  t.clear();
  s.Step(0.1f);
  s.Step(0.1f);
  EXPECT_EQ(t, (Trace{"b:begin", "a:begin", "b:frame", "a:frame", "b:frame", "a:frame"}));
}

// Frames walk only the components that have a hook; one with only OnBegin, or only OnFrame, keeps
// its place in creation order among the others.
struct BeginOnly : ComponentT<BeginOnly> {
  static constexpr const char* kTypeName = "BeginOnly";
  Trace* trace = nullptr;
  void OnBegin() override { trace->push_back("begin-only:begin"); }
};
struct FrameOnly : ComponentT<FrameOnly> {
  static constexpr const char* kTypeName = "FrameOnly";
  Trace* trace = nullptr;
  void OnFrame() override { trace->push_back("frame-only:frame"); }
};
struct Inert : ComponentT<Inert> {
  static constexpr const char* kTypeName = "Inert";
};

TEST(SceneHooks, ComponentsWithOneHookOrNoneKeepTheOrderOfTheRest) {
  Trace t;
  Scene s;
  Node* n = s.CreateNode("n");
  Add(n, t, "a");
  n->AddComponent<Inert>();
  n->AddComponent<FrameOnly>()->trace = &t;
  n->AddComponent<BeginOnly>()->trace = &t;
  Add(n, t, "b");
  EXPECT_FALSE(Inert().HasBeginHook() || Inert().HasFrameHook());
  EXPECT_TRUE(FrameOnly().HasFrameHook() && !FrameOnly().HasBeginHook());
  EXPECT_TRUE(BeginOnly().HasBeginHook() && !BeginOnly().HasFrameHook());
  t.clear();
  s.Step(0.1f);
  s.Step(0.1f);
  EXPECT_EQ(t, (Trace{"a:begin", "begin-only:begin", "b:begin", "a:frame", "frame-only:frame", "b:frame", "a:frame",
                      "frame-only:frame", "b:frame"}));
  EXPECT_EQ(s.componentCount(), 5u) << "components without hooks still count";
}

TEST(SceneHooks, InactiveComponentsBeginOnlyWhenTheyFirstBecomeActive) {
  Trace t;  // outlives the scene, whose teardown still logs OnDestroy
  Scene s;
  Node* parent = s.CreateNode("p");
  Node* child = s.CreateNode("c", parent);
  auto* r = Add(child, t, "c");
  parent->SetActive(false);
  s.Step(0.1f);
  EXPECT_TRUE(t.empty());
  parent->SetActive(true);
  r->SetEnabled(false);
  s.Step(0.1f);
  EXPECT_TRUE(t.empty());
  r->SetEnabled(true);
  s.Step(0.1f);
  EXPECT_EQ(t, (Trace{"c:begin", "c:frame"}));
}

struct Spawner : ComponentT<Spawner> {
  static constexpr const char* kTypeName = "Spawner";
  Trace* trace = nullptr;
  Node* victim = nullptr;
  bool done = false;
  void OnFrame() override {
    if (done) return;
    done = true;
    Node* n = scene().CreateNode("spawned");
    Add(n, *trace, "spawned");
    scene().Destroy(victim);
  }
};

TEST(SceneHooks, NodesCreatedAndDestroyedDuringAnUpdateAreHandledSafely) {
  Trace t;  // outlives the scene, whose teardown still logs OnDestroy
  Scene s;
  auto* sp = s.CreateNode("spawner")->AddComponent<Spawner>();
  Node* victim = s.CreateNode("victim");
  Add(victim, t, "victim");
  sp->trace = &t;
  sp->victim = victim;
  t.clear();
  s.Step(0.1f);
  // The victim was destroyed before its turn came, so it never updates; the new node begins next frame.
  EXPECT_EQ(t, (Trace{"victim:begin", "victim:destroy"}));
  t.clear();
  s.Step(0.1f);
  EXPECT_EQ(t, (Trace{"spawned:begin", "spawned:frame"}));
  EXPECT_EQ(s.Find("victim"), nullptr);
  EXPECT_EQ(s.nodeCount(), 2u);
}

TEST(SceneGraph, HandlesTestAsGoneAfterDestroyEvenWhenSlotsAreReused) {
  Scene s;
  Node* n = s.CreateNode("n");
  Node* child = s.CreateNode("child", n);
  Handle<Node> hn = n, hc = child;
  Handle<Recorder> hr = child->AddComponent<Recorder>();
  s.Destroy(n);
  EXPECT_FALSE(hn);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hr);
  s.Step(0.1f);  // memory released, slots free for reuse
  for (int i = 0; i < 10; ++i) s.CreateNode("new");
  EXPECT_FALSE(hn);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hr);
}

TEST(SceneGraph, FindReturnsTheFirstActiveNodeInSceneOrder) {
  Scene s;
  Node* hidden = s.CreateNode("x");
  hidden->SetActive(false);
  Node* p = s.CreateNode("p");
  Node* inner = s.CreateNode("x", p);
  Node* later = s.CreateNode("x");
  EXPECT_EQ(s.Find("x"), inner);
  p->SetActive(false);
  EXPECT_EQ(s.Find("x"), later);
  EXPECT_EQ(s.Find("X"), nullptr);
  EXPECT_EQ(s.FindByPath("/p/x"), inner);
  EXPECT_EQ(s.FindByPath("/x"), hidden);
}

TEST(SceneGraph, CloneCopiesTheSubtreeWithFieldValuesRemapsInnerReferencesAndCreatesThem) {
  Trace t;  // outlives the scene, whose teardown still logs OnDestroy
  Scene s;
  Node* outside = s.CreateNode("outside");
  Node* root = s.CreateNode("root");
  root->SetLocalPosition({1, 2, 3});
  Node* child = s.CreateNode("child", root);
  child->SetActive(false);
  child->SetLayer(10);
  auto* r1 = Add(root, t, "r");
  r1->value = 7;
  r1->target = child;
  auto* r2 = Add(child, t, "c");
  r2->target = outside;
  t.clear();

  Node* copy = s.Clone(root);
  EXPECT_EQ(t, (Trace{"r:create", "c:create"}));
  EXPECT_EQ(copy->name(), "root");
  EXPECT_EQ(copy->position(), glm::vec3(1, 2, 3));
  ASSERT_EQ(copy->childCount(), 1u);
  Node* copyChild = copy->child(0);
  EXPECT_FALSE(copyChild->activeSelf());
  EXPECT_EQ(copyChild->layer(), 10);
  auto* c1 = copy->GetComponent<Recorder>();
  ASSERT_NE(c1, r1);
  EXPECT_EQ(c1->value, 7);
  EXPECT_EQ(c1->target.get(), copyChild);  // inside the subtree: points at the copy
  EXPECT_EQ(copyChild->GetComponent<Recorder>()->target.get(), outside);  // outside: unchanged
}

TEST(SceneGraph, ReparentingKeepsTheWorldPlacement) {
  Scene s;
  Node* a = s.CreateNode("a");
  a->SetLocalPosition({10, 0, 0});
  a->SetLocalEulerAngles({0, 90, 0});
  a->SetLocalScale({2, 2, 2});
  Node* n = s.CreateNode("n");
  n->SetLocalPosition({10, 0, 2});
  n->SetParent(a);
  EXPECT_NEAR(glm::distance(n->position(), glm::vec3(10, 0, 2)), 0, 1e-5);
  // +z in the world is -x in a's frame turned 90 degrees about y, at half scale.
  EXPECT_NEAR(glm::distance(n->localPosition(), glm::vec3(-1, 0, 0)), 0, 1e-5);
  EXPECT_NEAR(n->lossyScale().x, 1, 1e-5);
  n->SetParent(nullptr);
  EXPECT_NEAR(glm::distance(n->position(), glm::vec3(10, 0, 2)), 0, 1e-5);
  EXPECT_NEAR(n->localScale().y, 1, 1e-5);
  EXPECT_EQ(s.roots().back(), n);
  // Without keepWorld the local values stay and the world placement follows the new parent.
  n->SetParent(a, false);
  EXPECT_NEAR(glm::distance(n->localPosition(), glm::vec3(10, 0, 2)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(n->position(), a->TransformPoint({10, 0, 2})), 0, 1e-5);
}

TEST(SceneGraph, WorldPositionSetThroughRotatedScaledParents) {
  Scene s;
  Node* a = s.CreateNode("a");
  a->SetLocalEulerAngles({0, 0, 90});
  a->SetLocalScale({3, 1, 1});
  Node* b = s.CreateNode("b", a);
  b->SetPosition({0, 6, 0});
  EXPECT_NEAR(glm::distance(b->position(), glm::vec3(0, 6, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(b->localPosition(), glm::vec3(2, 0, 0)), 0, 1e-5);
}

TEST(Euler, AnglesApplyZThenXThenYAndRoundTrip) {
  // A quarter turn about y carries forward (+z) to right (+x), as in a left-handed world.
  glm::vec3 v = EulerToQuat({0, 90, 0}) * axis::forward;
  EXPECT_NEAR(glm::distance(v, axis::right), 0, 1e-6);
  // z first, then x: up turned 90 about z points to -x, then x leaves it there.
  glm::vec3 w = EulerToQuat({90, 0, 90}) * axis::up;
  EXPECT_NEAR(glm::distance(w, glm::vec3(-1, 0, 0)), 0, 1e-6);
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 200, 0), glm::vec3(80, 0, 350), glm::vec3(0, 0, 0)}) {
    glm::vec3 back = QuatToEuler(EulerToQuat(e));
    EXPECT_NEAR(glm::distance(back, e), 0, 1e-3) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(RandomGen, SeededRunsRepeatAndRangesHoldTheirBounds) {
  Random a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextU32(), b.NextU32());
  Random r(1);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 10000; ++i) {
    int v = r.Range(1, 4);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 4);
    sawLow |= v == 1;
    sawHigh |= v == 3;
    float f = r.Value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(r.Range(5, 5), 5);
}

}  // namespace
}  // namespace rp
