#pragma once
// What every drawn UI element shares: a tint and whether it catches the pointer. A graphic is
// hit where its node's UIRect covers the pointer; a graphic on a node without a UIRect is drawn
// nowhere and never hit.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace rp {

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  // Off for decorations that must let touches through to what lies under them.
  bool raycastTarget = true;

 protected:
  void ReflectGraphic(FieldVisitor& v);
};

}  // namespace rp
