#pragma once
// Scene-file forms of render data: a material as {"color": [r, g, b, a], "texture": "name",
// "glossiness": g}, a mesh as a generated primitive {"primitive": "torus", "radius": 1, ...}
// (see primitives.h for each kind and its parameters).
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/json_glm.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace rp {
// Builds the primitive a JSON object names; throws std::invalid_argument on an unknown kind.
std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& j);
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& j);
}  // namespace rp

namespace nlohmann {
template <>
struct adl_serializer<std::shared_ptr<rp::Mesh>> {
  static void from_json(const json& j, std::shared_ptr<rp::Mesh>& m) { m = j.is_null() ? nullptr : rp::MeshFromJson(j); }
};
template <>
struct adl_serializer<std::shared_ptr<rp::Material>> {
  static void from_json(const json& j, std::shared_ptr<rp::Material>& m) {
    m = j.is_null() ? nullptr : rp::MaterialFromJson(j);
  }
};
}  // namespace nlohmann
