/*
 * Maps the stored text size to a scale factor and hands it to the scene's canvas. The setting is
 * the single source: a change is stored first, then applied by reading it back.
 */
#include "game/display/text_size.h"

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "game/core/util.h"
#include "game/progress/keys.h"
#include "game/progress/scene_names.h"

namespace game {

float TextScale(TextSize size) {
  switch (size) {
    case TextSize::Large: return 1.25f;
    case TextSize::Largest: return 1.5f;
    case TextSize::Normal: break;
  }
  return 1;
}

const char* TextSizeName(TextSize size) {
  switch (size) {
    case TextSize::Large: return "large";
    case TextSize::Largest: return "largest";
    case TextSize::Normal: break;
  }
  return "normal";
}

// Does nothing when the scene has no canvas node or the node lacks the component.
void ApplyTextSize(rp::Scene& scene) {
  rp::Node* n = scene.Find(names::nodes::kCanvas);
  if (auto* canvas = n ? n->GetComponent<rp::Canvas>() : nullptr) canvas->textScale = TextScale(Util::GetTextSize());
}

namespace Util {

TextSize GetTextSize() {
  int v = GInt(keys::kTextSize, 0);
  return v == 1 ? TextSize::Large : v == 2 ? TextSize::Largest : TextSize::Normal;
}

void SetTextSize(rp::Scene& scene, TextSize size) {
  // Must come before ApplyTextSize, which would otherwise apply the old size.
  Int(keys::kTextSize, static_cast<int>(size));
  ApplyTextSize(scene);
}

}  // namespace Util
}  // namespace game
