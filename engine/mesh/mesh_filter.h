#pragma once
// The mesh a node shows. A clone of the node shares the same mesh object.
#include <memory>

#include "engine/core/component.h"
#include "engine/mesh/mesh.h"

namespace rp {

class MeshFilter : public ComponentT<MeshFilter> {
 public:
  static constexpr const char* kTypeName = "MeshFilter";

  std::shared_ptr<Mesh> mesh;

  void Reflect(FieldVisitor& v) override;
};

}  // namespace rp
