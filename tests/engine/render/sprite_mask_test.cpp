#include "engine/render/sprite_mask.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"

namespace rp {
namespace {

// Area of a polygon in the x-y plane, either winding.
float Area(const std::vector<MaskedVertex>& p) {
  float twice = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    glm::vec2 a(p[i].position), b(p[(i + 1) % p.size()].position);
    twice += a.x * b.y - a.y * b.x;
  }
  return std::abs(twice) * 0.5f;
}

// A 2 by 2 sprite at the origin, corners as the renderer lists them, uv (0,0) at the top left.
std::vector<MaskedVertex> Sprite() {
  return {{{-1, -1, 0}, {0, 1}}, {{-1, 1, 0}, {0, 0}}, {{1, 1, 0}, {1, 0}}, {{1, -1, 0}, {1, 1}}};
}

TEST(SpriteMask, ASpriteIsCutToTheInsideOfEveryMask) {
  Scene s;
  auto mask = [&](glm::vec3 at, glm::vec2 size, float degrees, glm::vec3 scale = glm::vec3(1)) {
    Node* n = s.CreateNode("mask");
    n->SetPosition(at);
    n->SetLocalEulerAngles({0, 0, degrees});
    n->SetLocalScale(scale);
    auto* m = n->AddComponent<SpriteMask>();
    m->size = size;
    return static_cast<const SpriteMask*>(m);
  };
  const SpriteMask* all = mask({0, 0, 0}, {10, 10}, 0);
  const SpriteMask* rightHalf = mask({5, 0, 0}, {10, 10}, 0);
  const SpriteMask* diagonal = mask({5, 5, 0}, {10 * std::sqrt(2.0f), 10 * std::sqrt(2.0f)}, 45);
  const SpriteMask* mirrored = mask({5, 0, 0}, {10, 10}, 0, {-1, 1, 1});
  const SpriteMask* away = mask({20, 0, 0}, {2, 2}, 30);

  EXPECT_NEAR(Area(ClipToMasks(Sprite(), {all})), 4, 1e-4);
  EXPECT_NEAR(Area(ClipToMasks(Sprite(), {rightHalf})), 2, 1e-4);
  EXPECT_NEAR(Area(ClipToMasks(Sprite(), {mirrored})), 2, 1e-4);
  // A square turned by 45 degrees whose corner sits at the origin keeps the part above y = -x.
  EXPECT_NEAR(Area(ClipToMasks(Sprite(), {diagonal})), 2, 1e-3);
  EXPECT_NEAR(Area(ClipToMasks(Sprite(), {rightHalf, diagonal})), 1.5f, 1e-3);
  EXPECT_TRUE(ClipToMasks(Sprite(), {away}).empty());
  EXPECT_TRUE(ClipToMasks(Sprite(), {all, away}).empty());

  // Where an edge is cut, the picture is cut with it: x = 0 is the middle of the sprite.
  for (const MaskedVertex& v : ClipToMasks(Sprite(), {rightHalf})) {
    EXPECT_GE(v.position.x, -1e-5f);
    EXPECT_NEAR(v.uv.x, (v.position.x + 1) * 0.5f, 1e-5);
    EXPECT_NEAR(v.uv.y, (1 - v.position.y) * 0.5f, 1e-5);
  }
}

}  // namespace
}  // namespace rp
