#include "engine/render/render_json.h"

#include <stdexcept>

#include "engine/core/reflect.h"
#include "engine/render/primitives.h"

namespace rp {

std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("primitive")) throw std::invalid_argument("a mesh needs a \"primitive\" kind");
  std::string kind = j.at("primitive").get<std::string>();
  auto f = [&](const char* key, float fallback) { return j.contains(key) ? j.at(key).get<float>() : fallback; };
  // Counts a mesh can be built from: few enough to stay a mesh, many enough to close its shape.
  auto i = [&](const char* key, int fallback, int lowest = 3) {
    if (!j.contains(key)) return fallback;
    try {
      return ReadWholeNumber<int>(j.at(key), lowest, 1024);
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument("'" + std::string(key) + "' of the " + kind + ": " + e.what());
    }
  };
  std::shared_ptr<Mesh> m;
  if (kind == "torus")
    m = primitives::Torus(f("radius", 0.5f), f("tube", 0.15f), i("segments", 32), i("sides", 12));
  else if (kind == "sphere")
    m = primitives::Sphere(f("radius", 0.5f), i("segments", 24), i("rings", 16, 2));
  else if (kind == "box")
    m = primitives::Box(j.contains("size") ? j.at("size").get<glm::vec3>() : glm::vec3(1));
  else if (kind == "cylinder")
    m = primitives::Cylinder(f("radius", 0.5f), f("height", 2), i("segments", 24));
  else if (kind == "cone")
    m = primitives::Cone(f("radius", 0.5f), f("height", 1), i("segments", 24));
  else if (kind == "quad")
    m = primitives::Quad(j.contains("size") ? j.at("size").get<glm::vec2>() : glm::vec2(1));
  else if (kind == "capsule")
    m = primitives::Capsule(f("radius", 0.5f), f("height", 2), i("segments", 24), i("rings", 8, 1));
  else
    throw std::invalid_argument("unknown mesh primitive \"" + kind + "\"");
  if (j.contains("name")) m->name = j.at("name").get<std::string>();
  return m;
}

std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a material is an object");
  auto m = std::make_shared<Material>();
  if (j.contains("name")) m->name = j.at("name").get<std::string>();
  if (j.contains("color")) m->color = j.at("color").get<Color>();
  if (j.contains("texture")) m->texture = j.at("texture").get<std::string>();
  if (j.contains("glossiness")) m->glossiness = j.at("glossiness").get<float>();
  return m;
}

}  // namespace rp
