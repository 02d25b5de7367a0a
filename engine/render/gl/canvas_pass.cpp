// The canvases, each walked depth first in sorting order, with models in cells drawn over what came
// before; then the screen overlay.
#include "engine/render/gl/renderer_impl.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include "engine/core/node.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"

namespace rp::gl {

// Draws a node before its children, so later nodes cover earlier ones. meshRun is shared by the
// whole walk and tells whether the GL state is set for models or for quads. Neighbouring models
// stay queued in one run until something flat follows. A Canvas nested in this one is walked as a
// plain node, and its own sortingOrder is not read.
void Renderer::Impl::WalkCanvas(Node* n, const glm::mat4& parent, bool& meshRun) {
  if (!n->activeSelf() || n->destroyed()) return;
  glm::mat4 m = parent * n->localMatrix();
  auto* rect = n->GetComponent<UIRect>();
  if (auto* r = n->GetComponent<MeshRenderer>(); r && r->enabled()) {
    auto* f = n->GetComponent<MeshFilter>();
    if (f && f->mesh && f->mesh->vertexCount() > 0) {
      if (!meshRun) {
        // A model in a cell stands over everything drawn before it, board and canvas alike.
        Flush();
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        UseMeshes(viewProj);
        meshRun = true;
      }
      // QueueMesh reads neither the depth nor the transparent flag, so both are left blank; models
      // in cells are not sorted by distance.
      QueueMesh({m, r, &f->mesh, 0, false});
    }
  }
  bool drawsFlat = false;
  if (rect) {
    auto* image = n->GetComponent<Image>();
    auto* text = n->GetComponent<Text>();
    auto* rich = n->GetComponent<RichText>();
    // Only a node that may draw something flat ends a run; a bare rect or an image with zero alpha
    // between two models leaves them in one batch.
    drawsFlat = (image && image->enabled() && image->color.a > 0) || (text && text->enabled()) || (rich && rich->enabled());
    if (drawsFlat && meshRun) {
      // The queued models need the mesh program and depth state still in force, and must be down
      // before the flat content that covers them.
      FlushMeshes();
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      UseQuads(viewProj);
      meshRun = false;
    }
    const Rect2& r = rect->rect();
    if (image && image->enabled() && image->color.a > 0) {
      const Texture& t = Sprite(image->sprite);
      glm::vec2 min = r.min, size = r.size;
      if (image->preserveAspect && !t.missing && t.size.x > 0 && t.size.y > 0) {
        float aspect = float(t.size.x) / float(t.size.y);
        // A 200x100 picture has aspect 2: in a 100x100 rect it becomes 100x50, moved up 25 to stay
        // centred; in a 300x100 rect it becomes 200x100, moved right 50.
        glm::vec2 fit = size.x / size.y > aspect ? glm::vec2(size.y * aspect, size.y) : glm::vec2(size.x, size.x / aspect);
        min += (size - fit) * 0.5f;
        size = fit;
      }
      glm::vec3 c[4] = {glm::vec3(m * glm::vec4(min.x, min.y, 0, 1)), glm::vec3(m * glm::vec4(min.x, min.y + size.y, 0, 1)),
                        glm::vec3(m * glm::vec4(min.x + size.x, min.y + size.y, 0, 1)),
                        glm::vec3(m * glm::vec4(min.x + size.x, min.y, 0, 1))};
      SpriteRect(t, c, size, image->color);
    }
    for (Label* l : {static_cast<Label*>(text), static_cast<Label*>(rich)}) {
      if (!l || !l->enabled() || l->text.empty() || l->color.a <= 0) continue;
      float size = l->fontSize;
      if (l->bestFit) {
        // Width is measured at size 1 and scaled: 8 wide at font size 30 is 240, so a rect 160
        // wide brings the size down to 20. Text that fits is not enlarged.
        float wide = font.MeasureLine(l->text, 1);
        if (wide * size > r.size.x && wide > 0) size = r.size.x / wide;
      }
      TextQuads(l, l->text, size, r.min, r.size, l->alignment, l->color, l == rich, l->outline, m, !l->bestFit);
    }
  }
  for (Node* ch : n->children()) WalkCanvas(ch, m, meshRun);
}

void Renderer::Impl::DrawCanvases() {
  // WalkBoard lists only nodes that have a Canvas, so the lookups are not null. Equal orders keep
  // the scene's order.
  std::stable_sort(canvases.begin(), canvases.end(), [](Node* a, Node* b) {
    return a->GetComponent<Canvas>()->sortingOrder < b->GetComponent<Canvas>()->sortingOrder;
  });
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  UseQuads(viewProj);
  for (Node* c : canvases) {
    glm::mat4 parent = c->parent() ? c->parent()->localToWorld() : glm::mat4(1);
    bool meshRun = false;
    WalkCanvas(c, parent, meshRun);
    // A canvas that ends on a model has nothing flat to close its run, and the next canvas starts
    // out expecting the quad state.
    if (meshRun) {
      FlushMeshes();
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      UseQuads(viewProj);
    }
  }
  Flush();
}

void Renderer::Impl::DrawOverlay(const ScreenOverlay& overlay, glm::ivec2 px) {
  // One unit is one pixel with the origin at the bottom left: on a 1280x720 screen, (640, 360) is
  // the centre.
  glm::mat4 ortho = glm::ortho(0.0f, float(px.x), 0.0f, float(px.y), -1.0f, 1.0f);
  glDisable(GL_DEPTH_TEST);
  UseQuads(ortho);
  for (size_t i = 0; i < overlay.items.size(); ++i) {
    const OverlayItem& it = overlay.items[i];
    // An item with text draws only that text; its sprite is not looked at.
    if (!it.text.empty()) {
      TextQuads(&it + 0, it.text, it.fontSize, it.min, it.max - it.min, it.alignment, it.color, false, it.outline, glm::mat4(1));
      // Overlay items live for one frame; their layout is not worth keeping.
      texts.erase(&it);
      continue;
    }
    glm::vec3 c[4] = {{it.min, 0}, {it.min.x, it.max.y, 0}, {it.max, 0}, {it.max.x, it.min.y, 0}};
    SpriteRect(Sprite(it.sprite), c, it.max - it.min, it.color);
  }
  Flush();
}

}  // namespace rp::gl
