/*
 * Publishes each frame's touches as a new list. While throttled, the published list is emptied and
 * only the first touch of each frame is queued; the first frame after release drops that queue.
 */
#include "game/core/utility.h"

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/core/util.h"

namespace game {

void Utility::OnCreate() {
  scene().time().targetFrameRate = 60;
  Util::Init(this);
}

void Utility::OnFrame() {
  auto fresh = std::make_shared<std::vector<rp::Touch>>(scene().Service<rp::Input>().touches());
  if (!Util::throttling) {
    Util::queuedTouches.clear();
    Util::touches = std::move(fresh);
  } else {
    Util::touches->clear();
    if (!fresh->empty()) Util::queuedTouches.push_back(fresh->front());
  }
}

namespace Util {
void Init(Utility* u) { utility = u; }
void Throttle() { throttling = true; }
void Release() { throttling = false; }
}  // namespace Util

}  // namespace game
