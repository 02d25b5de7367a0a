#include "game/registration.h"

#include "game/core/util.h"
#include "game/core/utility.h"

namespace game {

void RegisterComponents(rp::ComponentRegistry& registry) { registry.Register<Utility>(); }

void ResetStaticState() {
  Util::utility.Reset();
  Util::touches = std::make_shared<std::vector<rp::Touch>>();
  Util::queuedTouches.clear();
  Util::throttling = false;
}

}  // namespace game
