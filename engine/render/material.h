#pragma once
// A surface description the renderers share: a tint, a texture by asset name, and how glossy it
// looks. Renderers hold materials by shared pointer; see MeshRenderer::material() for instances.
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace rp {

struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
  std::string texture;  // asset name; empty for none
  float glossiness = 0.5f;
};

}  // namespace rp
