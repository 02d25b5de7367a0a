/*
 * Tests the platform once, in OnCreate, and turns the node off there.
 */
#include "game/components/hide_if_android.h"

#include "game/motion/node_extension.h"
#include "plugins/android/java_bridge.h"

namespace game {

void HideIfAndroid::OnCreate() {
  if (rp::android::Java().IsAndroid()) NodeExtension::Off(node());
}

}  // namespace game
