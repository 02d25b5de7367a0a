#pragma once
// One post of the board: a clone of the "post" template, the hoops resting on it (bottom first)
// and the hoops flying to it, which already hold their places.
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/node.h"
#include "game/rules/board.h"

namespace game {

class Hoop;
class Post;
// Pools and lists share their records, so a flight that outlives a level restart still holds a
// valid record whose node handle tests as gone.
using HoopRef = std::shared_ptr<Hoop>;
using PostRef = std::shared_ptr<Post>;

class Post {
 public:
  static std::vector<PostRef> pool;
  static rp::Handle<rp::Node> templateNode;  // the scene node "post"

  rp::Handle<rp::Node> go;
  std::vector<HoopRef> hoops;
  std::vector<HoopRef> projectedHoops;
  int capacity = 0;
  int hoopsOutCount = 0;

  // Builds the post at (pos.x, pos.y, 0), stacks `bs` (listed top first) on it and adds it to pool.
  static PostRef Create(glm::vec2 pos, const std::vector<HoopRef>& bs, int capacity);
  static void Reset();
  // Switches the node of every post and then every hoop of the level on or off.
  static void ShowBoard(bool on);
  static PostRef Go(const rp::Node* node);
  // The post whose node is the parent of a hit node; none when that node is gone.
  static PostRef GoParentOf(const rp::Node* hit);

  HoopRef Peek(bool getProjected) const;
  HoopRef Pop();
  void Push(const HoopRef& b);
  void PutBack(const HoopRef& b) { Push(b); }
  void Project(const HoopRef& b) { projectedHoops.push_back(b); }
  // At or over capacity: a post never takes more hoops than it holds, whatever its record says.
  bool Full() const { return !rp::rules::HasRoom(capacity, static_cast<int>(hoops.size() + projectedHoops.size())); }
  bool Empty() const { return hoops.empty() && projectedHoops.empty(); }
  // The rules' test on the resting hoops alone; whether the level is solved also asks that no
  // hoop is lifted or flying (RestingBoard, HoopsInMotion).
  bool Complete() const;
  // The board of every post's resting hoops, in pool order.
  static rp::rules::Board RestingBoard();
  glm::vec3 GetNewHoopPos(const HoopRef& h) const;

  // Finds the template on first use, as every level start does before building.
  static void EnsureInitialized();
  static void ResetStatics();

 private:
  static bool initialized;
};

}  // namespace game
