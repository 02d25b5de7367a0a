#pragma once
// Keeps the tutorial finger over the post the tutorial names (the game sets `post` as the level's
// shortest solution goes on). The canvas maps the board differently on every screen shape, so a
// fixed canvas position would miss it.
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
  // Places the finger now: the game names a new post after the finger's own frame may have run.
  void Place();

 private:
  rp::Handle<rp::Canvas> canvas_;
};

}  // namespace game
