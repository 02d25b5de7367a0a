#pragma once
// Keeps a mark of the UI (the hint's arrows) over a post of the board, above everything standing
// on it, wherever the camera frames the board. `post` is set by the game; -1 leaves it where it is.
#include "engine/core/component.h"

namespace rp {
class Canvas;
}

namespace game {

class PostMark : public rp::ComponentT<PostMark> {
 public:
  static constexpr const char* kTypeName = "PostMark";
  int post = -1;               // index in the level's posts
  glm::vec2 offset{0, 70};     // canvas units from the top of the post (and its hoops)
  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;
  // Places the mark now, so it never shows a frame at its old place.
  void Place();

 private:
  rp::Handle<rp::Canvas> canvas_;
};

}  // namespace game
