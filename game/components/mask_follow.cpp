/*
 * Works out the fold afresh each frame: where the back sheet rests for each edge, which edge is
 * folded, how far the finger has carried the sheet, and last the mask's place and angle, which
 * depend on the sheet's new position. touchPos and foldPos carry over between frames, so a fold
 * keeps its edge and start point until the pointer's down flag is set again.
 */
#include "game/components/mask_follow.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/sprite_mask.h"

namespace game {

namespace {
// Half the sprite's size in its own units, before the node's scale.
glm::vec2 Extents(const rp::SpriteRenderer& r) { return r.size * 0.5f; }
glm::vec3 Scale(const rp::SpriteRenderer& r) { return r.node()->localScale(); }
}  // namespace

void MaskFollow::Reflect(rp::FieldVisitor& v) {
  v("frontside", frontside);
  v("backside", backside);
  v("originDot", originDot);
  v("fingerDot", fingerDot);
  v("cam", cam);
  v("buf", buf);
}

glm::vec2 MaskFollow::ScreenToSceneSpace(glm::vec2 pos) const {
  glm::vec3 w = cam->ScreenToWorldPoint({pos.x, pos.y, 0});
  return {w.x, w.y};
}

glm::vec2 MaskFollow::GetOrigin(FoldPos fold) const {
  switch (fold) {
    case FoldPos::Bottom: return bottomBacksideOrigin;
    case FoldPos::Left: return leftBacksideOrigin;
    case FoldPos::Right: return rightBacksideOrigin;
    default: return topBacksideOrigin;
  }
}

void MaskFollow::OnFrame() {
  if (!frontside || !backside || !cam) return;
  const rp::SpriteRenderer& front = *frontside;
  glm::vec3 fp = front.node()->position();
  glm::vec2 c{fp.x, fp.y};
  float w = 2 * Extents(front).x * Scale(front).x;
  float h = 2 * Extents(front).y * Scale(front).y;
  // Each rest centre lies one full sheet away from the front's: a 4 by 6 front at (0, 0) gives (0,
  // 6) for the top and (4, 0) for the right.
  topBacksideOrigin = c + glm::vec2(0, h);
  bottomBacksideOrigin = c - glm::vec2(0, h);
  leftBacksideOrigin = c - glm::vec2(w, 0);
  rightBacksideOrigin = c + glm::vec2(w, 0);

  const rp::PointerState& pointer = scene().Service<rp::Input>().pointer();
  if (pointer.down) {
    touchPos = ScreenToSceneSpace(pointer.position);
    if (originDot) originDot->node()->SetPosition({touchPos, 0});
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f)", touchPos.x, touchPos.y);
    rp::Log(std::string("touch pos: ") + text);
    float dT = glm::distance(touchPos, topBacksideOrigin);
    float dB = glm::distance(touchPos, bottomBacksideOrigin);
    float dL = glm::distance(touchPos, leftBacksideOrigin);
    float dR = glm::distance(touchPos, rightBacksideOrigin);
    // Ties go to the earlier test, so a touch at the exact centre of a square sheet folds Top.
    if (dT <= dB && dT <= dL && dT <= dR)
      foldPos = FoldPos::Top;
    else if (dB <= dT && dB <= dL && dB <= dR)
      foldPos = FoldPos::Bottom;
    else if (dL <= dR && dL <= dT && dL <= dB)
      foldPos = FoldPos::Left;
    else
      foldPos = FoldPos::Right;
  }

  fingerPos = ScreenToSceneSpace(pointer.position);
  if (fingerDot) fingerDot->node()->SetPosition({fingerPos, 0});
  rp::Node* back = backside->node();
  // A sheet resting at (0, 6), touched at (0, 2) with the finger now at (0, -1), moves by -3 to
  // (0, 3).
  back->SetPosition({GetOrigin(foldPos) + (fingerPos - touchPos), 0});

  const rp::SpriteRenderer& bs = *backside;
  // r is the back sheet's lower left corner and u the front's upper right; the line between them
  // sets the mask's angle.
  glm::vec3 r = back->position() - back->right() * Extents(bs).x * Scale(bs).x - back->up() * Extents(bs).y * Scale(bs).y;
  rp::Node* fn = front.node();
  glm::vec3 u = fn->position() + fn->right() * Extents(front).x * Scale(front).x + fn->up() * Extents(front).y * Scale(front).y;
  glm::vec3 d = u - r;

  rp::Node* m = node();
  float maskEy = 0, maskSy = m->localScale().y;
  // The mask is a real one (it cuts the back sheet) or, in older scenes, a sprite drawn on top.
  if (auto* mask = m->GetComponent<rp::SpriteMask>())
    maskEy = mask->size.y * 0.5f;
  else if (auto* sprite = m->GetComponent<rp::SpriteRenderer>())
    maskEy = Extents(*sprite).y;
  glm::vec3 up = m->up();
  // Moves the mask half its height along its up axis from the back sheet's centre, with buf as a
  // further gap; up was read before this frame's turn.
  m->SetPosition(back->position() + up * maskEy * maskSy + up * buf);
  glm::vec3 e = m->localEulerAngles();
  // Radians to degrees with the sign flipped: d = (1, 1) gives -45.
  m->SetLocalEulerAngles({e.x, e.y, std::atan2(d.y, d.x) * -57.29578f});
}

}  // namespace game
