#pragma once
// Frames the board: at every level start and whenever the screen changes shape, the camera on
// this component's node moves so that the whole board, the room a lifted hoop needs above its
// post included, fills the free space between the top bar and the bottom buttons as far as it
// fits. The camera keeps the scene's rotation and field of view; the scene's position is where
// it starts from and where it goes back to when there is no board. The backing plane "platform"
// is moved and stretched to cover the whole view, so no corner of the window shows past it, and
// the confetti bursts are set out in front of the camera across the screen's width.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace rp {
class Camera;
}

namespace game {

class Post;
class Hoop;

// How far above its post's top a lifted hoop's bottom floats, and how far it comes forward.
inline constexpr float kLiftGap = 0.3f;
inline constexpr float kLiftForward = 0.4f;
// The room above a post's top that a lifted hoop takes: the gap and a hoop lying flat.
inline constexpr float kLiftRoom = kLiftGap + 0.25f;

// Where a hoop lifted off `post` floats: straight above the post, clear of its top.
glm::vec3 LiftTarget(rp::Node* post, rp::Node* hoop);
// The same for a hoop that was at `from` (on the post) when it was lifted.
glm::vec3 LiftTarget(rp::Node* post, rp::Node* hoop, glm::vec3 from);

// How far each post of the board just built must move up (world units, in the order of
// Post::pool) so that, seen along the camera's `up`, a hoop lifted off any post floats clear of the
// column of every post in a row above it: rows built so tight that a lifted hoop would be drawn
// over the next row's stack are spread apart. All zero for a board with room.
std::vector<float> RoomToLift(glm::vec3 up);

class BoardCamera : public rp::ComponentT<BoardCamera> {
 public:
  static constexpr const char* kTypeName = "BoardCamera";

  // Share of the free space left empty on each side of the board.
  float margin = 0.04f;
  // How far the outermost post's column may lean on the screen, in degrees: the view narrows
  // (and the camera stands back) until the perspective leans no column further.
  float maxLean = 2.5f;

  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override;
  void OnFrame() override;

  // Frames the current board now (level setup calls it, so a new board is never drawn unframed).
  void Fit();
  // The free space for the board, in screen pixels (origin bottom left).
  rp::Rect2 PlayArea() const;
  // Points whose screen images bound the board: posts, hoops and the room above each post for a
  // lifted hoop. Empty when there is no board or it is hidden.
  static std::vector<glm::vec3> BoardPoints();
  // Eight points on the outline of a round body that fills the box `b` (posts and hoops are
  // round): its corners would stand out past the drawn body and make the board look smaller.
  static void Outline(const rp::Bounds& b, glm::vec3 out[8]);
  // The box of every renderer under `n` that shows.
  static bool NodeBounds(rp::Node* n, rp::Bounds& out);

  // The scene's board camera, if there is one.
  static BoardCamera* Find(rp::Scene& scene);
  // How much narrower the view is now than the scene's (tan of half the field of view, now over the
  // scene's): things sized in the world at the canvas's depth shrink on it by as much.
  float Narrowing() const;

 private:
  void CoverWithPlatform();
  void SpreadConfetti();

  bool captured_ = false;
  glm::vec3 homePosition_{0};
  glm::quat homeRotation_{1, 0, 0, 0};
  float homeFieldOfView_ = 60, homeFarClip_ = 100;
  rp::Handle<rp::Node> area_, hint_, platform_;
  glm::vec3 platformScale_{1};
  glm::vec2 platformSize_{0};
  // What the last framing was made for.
  glm::vec2 screen_{0};
  rp::Handle<rp::Node> board_;
  size_t posts_ = 0;
  bool hintShown_ = false;
  bool boardShown_ = false;
};

}  // namespace game
