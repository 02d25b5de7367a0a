#pragma once
// Colour symbols: with the pause page's "symbols" switch on, every hoop carries the shape of its
// colour (circle, triangle, square, star, ...) on the side the camera sees, so colours that look
// alike to a player still read apart. Off unless the player turns them on; kept under "symbols".
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "game/core/level_data.h"

namespace game {

class Hoop;

// Keeps a hoop's symbol on the middle of the band of the ring that the camera sees, square to the
// camera, however the hoop is turned, spun or flown; it sits on the symbol's own node, a child of
// the hoop's. Lengths are in the hoop's units.
class HoopSymbol : public rp::ComponentT<HoopSymbol> {
 public:
  static constexpr const char* kTypeName = "HoopSymbol";
  // From the hoop's axis to the skin's outermost part towards the camera; the picture stands just
  // in front of it, so no skull or spike ever hides it.
  float front = 0.595f;
  // Half the ring's height: a hoop resting on another shows the band between its own lower edge
  // and the upper hoop's.
  float tube = 0.095f;

  void Reflect(rp::FieldVisitor& v) override;
  void OnBegin() override { Place(); }
  void OnFrame() override { Place(); }
  // Places the node for where the hoop and the camera are at this moment.
  void Place();
  // The world point that shows, from `cam`, in the middle of the band of the ring's near side,
  // found on the plane `plane` in front of the hoop's axis.
  glm::vec3 Middle(const rp::Camera& cam, float plane) const;

 private:
  // What the last placement was made for.
  struct Pose {
    glm::vec3 hub{0};
    glm::quat hoopTurn{1, 0, 0, 0};
    float scale = 1;
    glm::vec3 eye{0};
    glm::quat cameraTurn{1, 0, 0, 0};
    bool operator==(const Pose&) const = default;
  };
  Pose placedFor_;
  bool placed_ = false;
  rp::Handle<rp::Camera> camera_;
};

// Where the camera sees the middle of the hoop's near side (and its symbol, when shown), on the
// plane of the skin's front; nothing for a hoop without its node.
std::optional<glm::vec3> VisibleFacePoint(const Hoop& hoop, const rp::Camera& cam);

// The node name, sprite and tint of colour c's symbol: "symbol_3" is Blue's star; the tint is
// white or near black, whichever stands out more against the hoop's colour.
inline constexpr const char* kSymbolNode = "symbol";
std::string SymbolSprite(BallColor c);
rp::Color SymbolTint(rp::Color hoop);
// How wide and tall a symbol's square is, in hoop units: a little over the tube's height; the
// shapes keep to the middle seven eighths of it, so the symbols of a stack never touch.
inline constexpr float kSymbolSize = 0.215f;

// Gives a freshly built hoop its symbol, shown when the player has symbols on; `skin` is the
// template it was cloned from, measured as it stands, unturned.
void AddSymbol(Hoop& hoop, rp::Node* skin, rp::Color colour);

namespace Util {
// Stored under "symbols" (1 on, 0 off; off unless set).
bool SymbolsOn();
// Stores the choice and shows or hides the symbol of every hoop on the board at once.
void SetSymbolsOn(bool on);
}  // namespace Util

}  // namespace game
