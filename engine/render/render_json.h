#pragma once
// Scene-file forms of render data: a material as {"color": [r, g, b, a], "texture": "name",
// "glossiness": g}, a mesh as a generated primitive {"primitive": "torus", "radius": 1, ...}
// (see primitives.h for each kind and its parameters). JsonFieldVisitor reads a component's
// fields from a JSON object with these forms.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/json_glm.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"
#include "engine/mesh/mesh.h"

namespace rp {
// A JSON number that is a whole number within T's range (4 and 4.0 alike); throws otherwise, so
// 1e38 or 1e-320 in an integer field is an error of the file rather than a wrapped value.
template <class T>
T ReadWholeNumber(const nlohmann::json& j, long long lowest = std::numeric_limits<T>::min(),
                  long long highest = static_cast<long long>(std::numeric_limits<T>::max())) {
  auto refuse = [&] {
    return std::invalid_argument("expected a whole number from " + std::to_string(lowest) + " to " +
                                 std::to_string(highest) + ", not " + Excerpt(j.dump()));
  };
  if (j.is_number_unsigned()) {
    auto v = j.get<unsigned long long>();
    if (highest < 0 || v > static_cast<unsigned long long>(highest) ||
        (lowest > 0 && v < static_cast<unsigned long long>(lowest)))
      throw refuse();
    return static_cast<T>(v);
  }
  if (j.is_number_integer()) {
    auto v = j.get<long long>();
    if (v < lowest || v > highest) throw refuse();
    return static_cast<T>(v);
  }
  if (j.is_number_float()) {
    double v = j.get<double>();
    if (!(v >= static_cast<double>(lowest) && v <= static_cast<double>(highest)) || std::trunc(v) != v) throw refuse();
    return static_cast<T>(v);
  }
  throw refuse();
}

// A JSON number from `lowest` to `highest` as a float; throws otherwise (1e38 for a radius, a
// negative height, a string).
float ReadNumberIn(const nlohmann::json& j, float lowest, float highest);

// Builds the primitive a JSON object names; throws std::invalid_argument on an unknown kind.
std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& j);
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& j);

// A field visitor that hands every plain value to Value() as a function storing a JSON value
// into the field; the function throws (nlohmann's exceptions, std::invalid_argument) on a value
// of the wrong form. References stay with the derived visitor.
class JsonFieldVisitor : public FieldVisitor {
 public:
  // `read` stores a JSON value into the field named `name` (throws on a mismatch).
  virtual void Value(const char* name, const std::function<void(const nlohmann::json&)>& read) = 0;

  void Field(const char* name, bool& v) override;
  // Whole numbers only (4 and 4.0 alike), within int's range or the field's own bounds.
  void Field(const char* name, int& v) override;
  void Field(const char* name, int& v, int lowest, int highest) override;
  void Field(const char* name, float& v) override;
  void Field(const char* name, float& v, float lowest, float highest) override;
  void Field(const char* name, std::string& v) override;
  void Field(const char* name, glm::vec2& v) override;
  void Field(const char* name, glm::vec3& v) override;
  void Field(const char* name, glm::vec4& v) override;
  void Field(const char* name, glm::quat& v) override;
  void Field(const char* name, std::vector<int>& v) override;
  void Field(const char* name, std::vector<float>& v) override;
  void Field(const char* name, std::vector<std::string>& v) override;
  void Field(const char* name, std::vector<glm::vec4>& v) override;
  void Field(const char* name, std::shared_ptr<Mesh>& v) override;
  void Field(const char* name, std::shared_ptr<Material>& v) override;
  void Field(const char* name, std::vector<std::shared_ptr<Material>>& v) override;
  // A name from the table; anything else (another name, a number) reads as the table's first
  // value.
  void Enum(const char* name, int& v, std::span<const EnumName> names) override;
};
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
