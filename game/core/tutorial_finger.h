#pragma once
// Keeps the tutorial finger over the post the tutorial's first move starts from. The canvas maps
// the board differently on every screen shape, so a fixed canvas position would miss it. It reads
// the board's posts, so it stands in core beside them rather than among the animated components.
#include "engine/core/component.h"

namespace rp {
class Canvas;
}

namespace game {

class TutorialFinger : public rp::ComponentT<TutorialFinger> {
 public:
  static constexpr const char* kTypeName = "TutorialFinger";
  int post = 0;                 // index in the level's posts
  glm::vec2 offset{0, -60};     // canvas units from the post's top hoop to the finger's centre
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;

 private:
  rp::Handle<rp::Canvas> canvas_;
};

}  // namespace game
