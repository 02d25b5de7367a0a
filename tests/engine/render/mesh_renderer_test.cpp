/*
 * Renderers are attached to nodes of a fresh scene and asked for their materials and world bounds.
 * Materials are followed from one shared object through a renderer's own copy, a clone of its node
 * and a replaced list. Bounds combine the node's transform with either a mesh or a sprite size.
 * Fields are set directly or read from JSON by a small visitor passed to Reflect, and the ordinary
 * members then show the result.
 */
#include "engine/render/mesh_renderer.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/primitives.h"
#include "engine/render/render_json.h"
#include "engine/render/sprite_renderer.h"

namespace rp {
namespace {

TEST(MeshRenderer, MaterialMakesOneOwnCopyAndClonesMakeTheirs) {
  Scene s;
  auto shared = std::make_shared<Material>();
  shared->color = {1, 0, 0, 1};
  Node* a = s.CreateNode("a");
  Node* b = s.CreateNode("b");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  // Both renderers start from the same pointer, so an edit that leaked out of one would show on
  // the other.
  ra->SetMaterials({shared});
  rb->SetMaterials({shared});

  // The copy takes the shared material's place in the renderer, which is why sharedMaterial()
  // returns it from here on.
  auto mine = ra->material();
  EXPECT_NE(mine, shared);
  EXPECT_EQ(ra->material(), mine) << "asked twice, one copy";
  EXPECT_EQ(ra->sharedMaterial(), mine);
  mine->color = {0, 1, 0, 1};
  EXPECT_EQ(rb->sharedMaterial(), shared);
  EXPECT_EQ(shared->color, Color(1, 0, 0, 1)) << "the shared material is untouched";

  // A clone starts with what its original holds, then makes its own copy when asked.
  Node* c = s.Clone(a);
  auto* rc = c->GetComponent<MeshRenderer>();
  EXPECT_EQ(rc->sharedMaterial(), mine);
  // The copy is taken from the green instance the clone holds, not from the red material both
  // renderers began with.
  auto cloneOwn = rc->material();
  EXPECT_NE(cloneOwn, mine);
  EXPECT_EQ(cloneOwn->color, Color(0, 1, 0, 1));
  EXPECT_EQ(ra->material(), mine);

  // Replacing the list drops the instance: the next ask copies the new material.
  auto other = std::make_shared<Material>();
  ra->SetMaterials({other});
  // Asking for the material comes first, so the size check below also proves that the copy
  // replaces its entry and is not appended.
  EXPECT_NE(ra->material(), other);
  EXPECT_EQ(ra->materials().size(), 1u);
}

TEST(MeshRenderer, WorldBoundsFollowRotationScaleAndParents) {
  Scene s;
  Node* parent = s.CreateNode("parent");
  parent->SetLocalPosition({10, 0, 0});
  Node* n = s.CreateNode("n", parent);
  n->SetLocalPosition({0, 2, 0});
  n->SetLocalScale({1, 3, 1});
  n->SetLocalEulerAngles({0, 0, 90});
  n->AddComponent<MeshFilter>()->mesh = primitives::Box({2, 1, 1});
  auto* r = n->AddComponent<MeshRenderer>();
  // The parent only moves its child, so the centre is (10, 0, 0) + (0, 2, 0) = (10, 2, 0).
  Bounds b = r->bounds();
  // Scaled extents (1, 1.5, 0.5); a quarter turn about z swaps x and y.
  EXPECT_NEAR(glm::distance(b.center, glm::vec3(10, 2, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(b.extents, glm::vec3(1.5f, 1, 0.5f)), 0, 1e-5);
  // A clone shows the very same mesh.
  Node* c = s.Clone(n);
  EXPECT_EQ(c->GetComponent<MeshFilter>()->mesh, n->GetComponent<MeshFilter>()->mesh);
  EXPECT_NEAR(glm::distance(c->GetComponent<MeshRenderer>()->bounds().extents, b.extents), 0, 1e-5);
}

// Sets the fields a JSON object names, as the scene loader does.
class JsonFields final : public JsonFieldVisitor {
 public:
  explicit JsonFields(nlohmann::json j) : j_(std::move(j)) {}
  void Value(const char* name, const std::function<void(const nlohmann::json&)>& read) override {
    // A name absent from the object never reaches its reader, so the component keeps the value it
    // already had.
    if (j_.contains(name)) read(j_.at(name));
  }
  void Ref(const char*, ObjectRef&, RefPicker) override {}
  void RefList(const char*, const std::function<std::vector<ObjectRef*>(size_t)>&, const std::vector<ObjectRef*>&,
               RefPicker) override {}

 private:
  nlohmann::json j_;
};

TEST(MeshRenderer, SceneFileFieldsBuildMeshesAndMaterials) {
  Scene s;
  Node* n = s.CreateNode("ring");
  auto* f = n->AddComponent<MeshFilter>();
  auto* r = n->AddComponent<MeshRenderer>();
  JsonFields mesh(nlohmann::json::parse(R"({"mesh": {"primitive": "torus", "radius": 0.5, "tube": 0.2}})"));
  f->Reflect(mesh);
  JsonFields mats(nlohmann::json::parse(R"({"materials": [{"color": [0, 0, 1, 1]}, {"texture": "stripes"}]})"));
  r->Reflect(mats);
  ASSERT_TRUE(f->mesh);
  // The ring reaches radius plus tube from its axis: 0.5 + 0.2 = 0.7.
  EXPECT_NEAR(r->bounds().extents.x, 0.7f, 1e-4);
  ASSERT_EQ(r->sharedMaterials.size(), 2u);
  EXPECT_EQ(r->sharedMaterials[0]->color, Color(0, 0, 1, 1));
  EXPECT_EQ(r->sharedMaterials[1]->texture, "stripes");
}

TEST(SpriteRenderer, BoundsAreTheScaledRectangle) {
  Scene s;
  Node* n = s.CreateNode("gem");
  n->SetLocalPosition({1, 2, 3});
  n->SetLocalScale({2, 2, 2});
  auto* sr = n->AddComponent<SpriteRenderer>();
  sr->size = {0.5f, 1};
  // Extents are half sizes: 0.5 by 1 scaled by 2 is 1 by 2, so half is (0.5, 1), and a sprite has
  // no depth.
  EXPECT_NEAR(glm::distance(sr->bounds().extents, glm::vec3(0.5f, 1, 0)), 0, 1e-6);
  EXPECT_EQ(sr->bounds().center, glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace rp
