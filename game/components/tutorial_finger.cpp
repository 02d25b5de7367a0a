/*
 * Each frame picks a world point on the chosen post, projects it onto the canvas and anchors the
 * finger there, shifted by offset.
 */
#include "game/components/tutorial_finger.h"

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/conversions.h"
#include "engine/ui/rect.h"
#include "game/core/hoop.h"
#include "game/core/post.h"
#include "game/motion/node_extension.h"

namespace game {

void TutorialFinger::Reflect(rp::FieldVisitor& v) {
  v("post", post);
  v("offset", offset);
}

void TutorialFinger::OnBegin() {
  rp::Node* canvasNode = scene().Find("Canvas");
  canvas_ = canvasNode ? canvasNode->GetComponent<rp::Canvas>() : nullptr;
}

void TutorialFinger::OnFrame() { Place(); }

void TutorialFinger::Place() {
  // Looks the canvas up again while the handle is empty, so Place needs no earlier OnBegin.
  if (!canvas_) OnBegin();
  // An index outside the pool leaves the finger where it was.
  if (post < 0 || static_cast<size_t>(post) >= Post::pool.size()) return;
  const PostRef& p = Post::pool[static_cast<size_t>(post)];
  if (!p->go) return;
  rp::Canvas* canvas = canvas_.get();
  auto* rect = node()->GetComponent<rp::UIRect>();
  if (!canvas || !rect) return;
  // Point at the top hoop, or at the post itself once it is empty.
  glm::vec3 target = p->hoops.empty() ? p->go->position() : NodeExtension::Top(p->hoops.back()->go.get());
  // A projected point of (100, 200) with the default offset gives (100, 140).
  if (auto at = rp::WorldToCanvas(*canvas, target)) rect->anchoredPosition = *at + offset;
}

}  // namespace game
