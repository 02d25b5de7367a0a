/*
 * Visits the shared graphic fields first, then the image's own.
 */
#include "engine/ui/image.h"

namespace rp {

void Image::Reflect(FieldVisitor& v) {
  ReflectGraphic(v);
  v("sprite", sprite);
  v("preserveAspect", preserveAspect);
}

}  // namespace rp
