// The board: the walk that collects meshes, sprites and confetti outside the canvases, and their
// drawing through the main camera.
#include "engine/render/gl/renderer_impl.h"

#include <algorithm>
#include "engine/core/node.h"
#include "engine/render/particles.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"

namespace rp::gl {

// Goes depth first, multiplying each local matrix onto its parent's, and fills the lists that
// DrawBoard and DrawCanvases use. An inactive or destroyed node takes its whole subtree with it. A
// node with an enabled Canvas is only noted, and its subtree is left to WalkCanvas.
void Renderer::Impl::WalkBoard(Node* n, const glm::mat4& parent) {
  if (!n->activeSelf() || n->destroyed()) return;
  if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) {
    canvases.push_back(n);
    return;
  }
  glm::mat4 m = parent * n->localMatrix();
  CollectMesh(n, m);
  if (auto* s = n->GetComponent<SpriteRenderer>(); s && s->enabled()) sprites.emplace_back(s, m);
  if (auto* p = n->GetComponent<ParticleBurst>(); p && p->enabled() && !p->particles().empty()) bursts.push_back(p);
  for (Node* ch : n->children()) WalkBoard(ch, m);
}

void Renderer::Impl::DrawBoard() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  UseMeshes(viewProj);
  std::stable_partition(draws.begin(), draws.end(), [](const MeshDraw& d) { return !d.transparent; });
  auto firstClear = std::find_if(draws.begin(), draws.end(), [](const MeshDraw& d) { return d.transparent; });
  // The depth is the clip-space w of the node's origin, so larger is farther: 7, 12, 9 becomes 12,
  // 9, 7. Equal depths keep the walk's order.
  std::stable_sort(firstClear, draws.end(), [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
  // The opaque ones in as few calls as their meshes allow (the depth test orders them); the
  // transparent ones one by one, back to front.
  for (auto it = draws.begin(); it != firstClear; ++it) QueueMesh(*it);
  // QueueMesh only records, so the opaque meshes must be drawn here, while depth writes are still
  // on.
  FlushMeshes();
  glDepthMask(GL_FALSE);
  for (auto it = firstClear; it != draws.end(); ++it) {
    QueueMesh(*it);
    // Queued together, equal meshes would share a group: A, B, A would be drawn as A, A, B and
    // lose the back-to-front order.
    FlushMeshes();
  }
  // A sprite flipped on one axis winds the other way and would be culled.
  glDisable(GL_CULL_FACE);
  UseQuads(viewProj);
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](auto& a, auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });
  for (auto& [s, m] : sprites) {
    const Texture& t = Sprite(s->sprite);
    glm::vec2 h = s->size * 0.5f;
    // Corners keep their uvs, so swapping sides mirrors the picture: half width 1 with flipX gives
    // l = 1, r = -1.
    float l = s->flipX ? h.x : -h.x, r = -l, b = s->flipY ? h.y : -h.y, top = -b;
    glm::vec3 c[4] = {glm::vec3(m * glm::vec4(l, b, 0, 1)), glm::vec3(m * glm::vec4(l, top, 0, 1)),
                      glm::vec3(m * glm::vec4(r, top, 0, 1)), glm::vec3(m * glm::vec4(r, b, 0, 1))};
    if (s->masks.empty()) {
      Quad(t.id, c, {0, 0}, {1, 1}, s->color, 0);
      continue;
    }
    std::vector<const SpriteMask*> masks;
    for (auto& handle : s->masks)
      if (const SpriteMask* mask = handle.get(); mask && mask->enabled() && mask->node()->activeInHierarchy()) masks.push_back(mask);
    // The uvs of Quad: (0,0) is the picture's top left.
    auto piece = ClipToMasks({{c[0], {0, 1}}, {c[1], {0, 0}}, {c[2], {1, 0}}, {c[3], {1, 1}}}, masks);
    // A fan around the first corner: five corners give three triangles, fewer than three give
    // none.
    for (size_t i = 1; i + 1 < piece.size(); ++i) Triangle(t.id, {piece[0], piece[i], piece[i + 1]}, s->color);
  }
  for (ParticleBurst* p : bursts) {
    for (const auto& q : p->particles()) {
      // Normalizing a zero axis would give NaN corners, so such a particle turns about z.
      glm::vec3 axis = glm::length(q.axis) > 1e-5f ? glm::normalize(q.axis) : glm::vec3(0, 0, 1);
      glm::quat rot = glm::angleAxis(glm::radians(q.angle), axis);
      float e = p->size * 0.5f;
      glm::vec3 c[4] = {q.position + rot * glm::vec3(-e, -e, 0), q.position + rot * glm::vec3(-e, e, 0),
                        q.position + rot * glm::vec3(e, e, 0), q.position + rot * glm::vec3(e, -e, 0)};
      // The burst fades its particles' alpha itself.
      Quad(white, c, {0, 0}, {1, 1}, q.color, 0);
    }
  }
  Flush();
}

}  // namespace rp::gl
