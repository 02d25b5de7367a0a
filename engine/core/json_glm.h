#pragma once
// JSON forms of the maths types, as the scene file writes them: vectors and colours as arrays,
// rotations as Euler angles in degrees.
#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace nlohmann {

template <glm::length_t N>
struct adl_serializer<glm::vec<N, float, glm::defaultp>> {
  static void to_json(json& j, const glm::vec<N, float, glm::defaultp>& v) {
    j = json::array();
    for (glm::length_t i = 0; i < N; ++i) j.push_back(v[i]);
  }
  static void from_json(const json& j, glm::vec<N, float, glm::defaultp>& v) {
    if (!j.is_array() || j.size() != static_cast<size_t>(N))
      throw std::invalid_argument("expected an array of " + std::to_string(N) + " numbers");
    for (glm::length_t i = 0; i < N; ++i) v[i] = j.at(i).get<float>();
  }
};

template <>
struct adl_serializer<glm::quat> {
  static void to_json(json& j, const glm::quat& q) { j = rp::QuatToEuler(q); }
  static void from_json(const json& j, glm::quat& q) { q = rp::EulerToQuat(j.get<glm::vec3>()); }
};

}  // namespace nlohmann
