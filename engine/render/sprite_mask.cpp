/*
 * Clips a sprite's polygon to the rectangles of its masks, one mask after another and one edge at
 * a time. Each cut works on what the previous one left, so the result is the area common to the
 * polygon and the masks. A polygon with fewer than three corners comes back empty.
 */
#include "engine/render/sprite_mask.h"

#include "engine/core/node.h"

namespace rp {

void SpriteMask::Reflect(FieldVisitor& v) { v("size", size); }

namespace {

// Keeps the part of the polygon where side(p) >= 0 (one step of Sutherland-Hodgman).
template <class Side>
std::vector<MaskedVertex> Cut(const std::vector<MaskedVertex>& in, Side side) {
  std::vector<MaskedVertex> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const MaskedVertex& a = in[i];
    const MaskedVertex& b = in[(i + 1) % in.size()];
    float sa = side(a.position), sb = side(b.position);
    if (sa >= 0) out.push_back(a);
    if ((sa >= 0) != (sb >= 0)) {
      // The signs differ here, so sa - sb cannot be zero: distances 1 and -3 give t = 0.25, a
      // quarter of the way from a to b.
      float t = sa / (sa - sb);
      out.push_back({glm::mix(a.position, b.position, t), glm::mix(a.uv, b.uv, t)});
    }
  }
  return out;
}

}  // namespace

std::vector<MaskedVertex> ClipToMasks(std::vector<MaskedVertex> polygon, const std::vector<const SpriteMask*>& masks) {
  for (const SpriteMask* mask : masks) {
    if (polygon.size() < 3) break;
    glm::mat4 m = mask->node()->localToWorld();
    glm::vec2 h = mask->size * 0.5f;
    glm::vec2 corners[4];
    const glm::vec2 local[4] = {{-h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}};
    for (int i = 0; i < 4; ++i) corners[i] = glm::vec2(m * glm::vec4(local[i], 0, 1));
    // The mask's own winding decides which side of each edge is inside; a mirrored node turns it.
    glm::vec2 e0 = corners[1] - corners[0], e1 = corners[2] - corners[1];
    float winding = e0.x * e1.y - e0.y * e1.x;
    // A zero size, or a node turned edge-on to the x-y plane, leaves no area to be inside of.
    if (winding == 0) return {};
    for (int i = 0; i < 4; ++i) {
      glm::vec2 a = corners[i], b = corners[(i + 1) % 4];
      polygon = Cut(polygon, [&](glm::vec3 p) {
        glm::vec2 e = b - a, q = glm::vec2(p) - a;
        return (e.x * q.y - e.y * q.x) * (winding > 0 ? 1.0f : -1.0f);
      });
      if (polygon.size() < 3) return {};
    }
  }
  return polygon.size() < 3 ? std::vector<MaskedVertex>{} : polygon;
}

}  // namespace rp
