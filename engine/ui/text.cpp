/*
 * Hands a field visitor the label fields by name, after the base's own.
 */
#include "engine/ui/text.h"

namespace rp {

void Label::ReflectLabel(FieldVisitor& v) {
  ReflectGraphic(v);
  v("text", text);
  v("fontSize", fontSize);
  v("alignment", alignment);
  v("bold", bold);
  v("outline", outline);
  v("bestFit", bestFit);
}

}  // namespace rp
