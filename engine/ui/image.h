#pragma once
// A picture on a UI rect: the sprite is an art asset by name, drawn tinted by `color`.
#include <string>

#include "engine/ui/graphic.h"

namespace rp {

class Image : public ComponentT<Image, Graphic> {
 public:
  static constexpr const char* kTypeName = "Image";

  std::string sprite;
  // Fit the sprite inside the rect at its own aspect instead of stretching it.
  bool preserveAspect = false;

  void Reflect(FieldVisitor& v) override;
};

}  // namespace rp
