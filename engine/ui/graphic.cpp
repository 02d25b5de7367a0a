/*
 * Visits the fields that graphics share, for a subclass's Reflect to call.
 */
#include "engine/ui/graphic.h"

namespace rp {

void Graphic::ReflectGraphic(FieldVisitor& v) {
  v("color", color);
  v("raycastTarget", raycastTarget);
}

}  // namespace rp
