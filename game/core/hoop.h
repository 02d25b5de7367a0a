#pragma once
// One hoop: a clone of one of the nine skin templates, its colour and the move bookkeeping.
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "game/core/level_data.h"
#include "game/core/post.h"

namespace game {

class Hoop {
 public:
  static std::vector<HoopRef> pool;
  static std::vector<rp::Handle<rp::Node>> templates;
  static const std::vector<rp::Color>* hoopColorValues;
  static const std::vector<std::string>* hoopTextureValues;

  rp::Handle<rp::Node> go;
  BallColor color = BallColor::Null;
  bool rising = false;
  bool transfering = false;
  bool hasMoved = false;
  glm::vec3 startingPostPosition{0};
  glm::vec3 startingPointPosition{0};
  std::weak_ptr<Post> originPost;
  // Game time at which the flight under way sets the hoop on its post.
  double landsAt = 0;

  // Builds the hoop's node from skin `skinIndex` in colour `c` and adds it to pool.
  static HoopRef Create(BallColor c, int skinIndex);
  static void Reset();
  // Gives every active renderer of a hoop-shaped model its own material in colour `c`, in all
  // three slots; parts named "no" keep the template's.
  static void Paint(rp::Node* model, rp::Color c);

  static void EnsureInitialized();
  static void ResetStatics();
  static const char* const kTemplateNames[9];

 private:
  static bool initialized;
};

}  // namespace game
