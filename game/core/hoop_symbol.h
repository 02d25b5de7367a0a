#pragma once
// Colour symbols: with the pause page's "symbols" switch on, every hoop carries the shape of its
// colour (circle, triangle, square, star, ...) on the side the camera sees, so colours that look
// alike to a player still read apart. Off unless the player turns them on; kept under "symbols".
// While they are off no hoop has a symbol node, so they cost nothing.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "game/core/level_data.h"

namespace rp {
class Scene;
}

namespace game {

class Hoop;

// The node name, sprite and tint of colour c's symbol: "symbol_3" is Blue's star; the tint is
// white or near black, whichever stands out more against the hoop's colour.
inline constexpr const char* kSymbolNode = "symbol";
std::string SymbolSprite(BallColor c);
rp::Color SymbolTint(rp::Color hoop);
// How wide and tall a symbol's square is, in hoop units: a little over the tube's height; the
// shapes keep to the middle seven eighths of it, so the symbols of a stack never touch.
inline constexpr float kSymbolSize = 0.215f;
// Where hoops are small on the screen (a board of 14 posts on a phone) the band is only a few
// pixels high: a symbol is then drawn larger than the band, at least this many points across
// (window pixels on the desktop, CSS pixels in the page), up to kLargestSymbolSize hoop units, and the symbols of a stack stand left and right of the middle by
// turns, so those of neighbouring hoops never cover each other.
inline constexpr float kSmallestSymbolPixels = 13;
inline constexpr float kLargestSymbolSize = 0.46f;
inline constexpr float kSymbolStagger = 0.26f;

// Keeps every symbol on the middle of the band of its ring that the camera sees, square to the
// camera, however the hoop is turned, spun or flown: a hook at the end of each frame's update,
// after every move, spin and flight of the frame and before it is drawn. A resting board costs a
// comparison per hoop.
class SymbolPlacer {
 public:
  explicit SymbolPlacer(rp::Scene& scene);
  ~SymbolPlacer();
  SymbolPlacer(const SymbolPlacer&) = delete;
  SymbolPlacer& operator=(const SymbolPlacer&) = delete;

  // Places `symbol`, a child of a hoop's node, now and every frame while it and its hoop show.
  // Lengths in the hoop's units: `front` from the hoop's axis to the skin's outermost part towards
  // the camera, `tube` half the ring's height.
  void Add(rp::Node* symbol, float front, float tube);
  void PlaceAll();

 private:
  // What a placement was made for; most frames it has not changed.
  struct Pose {
    glm::vec3 hub{0};
    glm::quat hoopTurn{1, 0, 0, 0};
    float scale = 1;
    glm::vec3 eye{0};
    glm::quat cameraTurn{1, 0, 0, 0};
    glm::vec2 screen{0};
    int slot = 0;
    bool operator==(const Pose&) const = default;
  };
  struct Entry {
    rp::Handle<rp::Node> node;
    float front = 0.595f, tube = 0.095f;
    std::optional<Pose> placedFor;
  };
  void Place(Entry& e, rp::Camera* cam);

  rp::Scene& scene_;
  int hook_;
  rp::Handle<rp::Camera> camera_;
  std::vector<Entry> entries_;
};

// Where the camera sees the middle of the hoop's near side (and its symbol, when shown); nothing
// for a hoop without its node.
std::optional<glm::vec3> VisibleFacePoint(const Hoop& hoop, const rp::Camera& cam);

// Gives a freshly built hoop its symbol when the player has symbols on.
void AddSymbol(Hoop& hoop);

namespace Util {
// Stored under "symbols" (1 on, 0 off; off unless set).
bool SymbolsOn();
// Stores the choice and gives every hoop on the board its symbol, or takes them away, at once.
void SetSymbolsOn(bool on);
}  // namespace Util

}  // namespace game
