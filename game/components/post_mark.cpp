/*
 * Each frame projects the top of the chosen post into canvas coordinates and anchors the mark
 * there, shifted by offset.
 */
#include "game/components/post_mark.h"

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "engine/ui/rect.h"
#include "game/core/post.h"
#include "game/motion/node_extension.h"

namespace game {

void PostMark::Reflect(rp::FieldVisitor& v) {
  v("post", post);
  v("offset", offset);
}

void PostMark::OnBegin() {
  rp::Node* canvasNode = scene().Find("Canvas");
  canvas_ = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
}

void PostMark::OnFrame() { Place(); }

void PostMark::Place() {
  // Retries the lookup while the handle is empty, so Place also works before OnBegin has run.
  if (!canvas_) OnBegin();
  if (post < 0 || static_cast<size_t>(post) >= Post::pool.size()) return;
  const PostRef& p = Post::pool[static_cast<size_t>(post)];
  rp::Canvas* canvas = canvas_.get();
  auto* rect = node()->GetComponent<rp::UIRect>();
  if (!p->go || !canvas || !rect) return;
  glm::vec3 top = NodeExtension::Top(p->go.get());
  // When the projection yields no point, the mark keeps its last position.
  if (auto at = rp::WorldToCanvas(*canvas, top)) rect->anchoredPosition = *at + offset;
}

}  // namespace game
