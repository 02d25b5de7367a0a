#pragma once
// An empty marker: it has no fields and no behaviour; a scene file may still name it on a node.
#include "engine/core/component.h"

namespace game {

class Animato : public rp::ComponentT<Animato> {
 public:
  static constexpr const char* kTypeName = "Animato";
};

}  // namespace game
