#pragma once
// A paper-fold effect: the edge of a sheet nearest to where a touch begins folds over with the
// finger. The back sheet travels with the finger from that edge's rest position; the mask (a
// SpriteMask on this node, or in older scenes a sprite) lies along the back sheet, turned to
// follow the fold; the back sheet is drawn only inside it and inside the front sheet.
#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace game {

enum class FoldPos : int { Top = 0, Bottom = 1, Left = 2, Right = 3 };

class MaskFollow : public rp::ComponentT<MaskFollow> {
 public:
  static constexpr const char* kTypeName = "MaskFollow";

  rp::Handle<rp::SpriteRenderer> frontside;
  rp::Handle<rp::SpriteRenderer> backside;
  rp::Handle<rp::SpriteRenderer> originDot;
  rp::Handle<rp::SpriteRenderer> fingerDot;
  rp::Handle<rp::Camera> cam;
  glm::vec2 touchPos{0};
  glm::vec2 fingerPos{0};
  FoldPos foldPos = FoldPos::Top;
  glm::vec2 topBacksideOrigin{0};
  glm::vec2 bottomBacksideOrigin{0};
  glm::vec2 leftBacksideOrigin{0};
  glm::vec2 rightBacksideOrigin{0};
  float buf = 0;

  void Reflect(rp::FieldVisitor& v) override;
  void OnFrame() override;
  glm::vec2 ScreenToSceneSpace(glm::vec2 pos) const;
  glm::vec2 GetOrigin(FoldPos fold) const;
};

}  // namespace game
