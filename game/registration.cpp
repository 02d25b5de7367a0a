#include "game/registration.h"

#include "game/ads/ad_broker.h"
#include "game/ads/ads.h"
#include "game/ads/ads_manager.h"
#include "game/core/util.h"
#include "game/core/utility.h"
#include "game/devtools/level_bridge.h"
#include "game/feedback/vibration.h"

namespace game {

void RegisterComponents(rp::ComponentRegistry& registry) {
  registry.Register<Utility>();
  registry.Register<Ads>();
}

void ResetStaticState() {
  Util::utility.Reset();
  Util::touches = std::make_shared<std::vector<rp::Touch>>();
  Util::queuedTouches.clear();
  Util::throttling = false;
  AdBroker::Reset();
  AdsManager::mdone = nullptr;
  Vibration::Reset();
  LevelBridge::Reset();
}

}  // namespace game
