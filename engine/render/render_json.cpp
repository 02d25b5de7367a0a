/*
 * Builds meshes and materials from JSON and fills reflected fields from it. MeshFromJson picks a
 * generator by the "primitive" key and passes it the sizes and counts given, with defaults for
 * absent keys. Each JsonFieldVisitor overload hands Value a small function that converts the JSON
 * and stores the result in the caller's field. Input that does not fit mostly ends in an
 * exception; Enum instead falls back to its first name.
 */
#include "engine/render/render_json.h"

#include <stdexcept>

#include "engine/core/reflect.h"
#include "engine/render/primitives.h"

namespace rp {

std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("primitive")) throw std::invalid_argument("a mesh needs a \"primitive\" kind");
  std::string kind = j.at("primitive").get<std::string>();
  // An absent key gives the fallback, while a present one of the wrong type throws from the JSON
  // library.
  auto f = [&](const char* key, float fallback) { return j.contains(key) ? j.at(key).get<float>() : fallback; };
  // Counts a mesh can be built from: few enough to stay a mesh, many enough to close its shape.
  auto i = [&](const char* key, int fallback, int lowest = 3) {
    if (!j.contains(key)) return fallback;
    try {
      // The lower limits match the generators' asserts, which vanish in builds with NDEBUG: 3 by
      // default, 2 for a sphere's rings and 1 for a capsule's.
      return ReadWholeNumber<int>(j.at(key), lowest, 1024);
    } catch (const std::invalid_argument& e) {
      // Adds the key and the kind to the message, so the author of the data can find the number at
      // fault.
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
  // Replaces the name set by the generator, such as "Torus".
  if (j.contains("name")) m->name = j.at("name").get<std::string>();
  return m;
}

// Absent keys keep the defaults of Material: white, no texture, glossiness 0.5.
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a material is an object");
  auto m = std::make_shared<Material>();
  if (j.contains("name")) m->name = j.at("name").get<std::string>();
  if (j.contains("color")) m->color = j.at("color").get<Color>();
  if (j.contains("texture")) m->texture = j.at("texture").get<std::string>();
  if (j.contains("glossiness")) m->glossiness = j.at("glossiness").get<float>();
  return m;
}

namespace {
template <class T>
void ReadInto(JsonFieldVisitor& v, const char* name, T& field) {
  // The lambda holds a reference to the field, so the field must still exist whenever Value runs
  // it.
  v.Value(name, [&field](const nlohmann::json& j) { j.get_to(field); });
}
}  // namespace

void JsonFieldVisitor::Field(const char* name, bool& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, int& v) {
  // Integers do not go through get_to, which would turn 2.7 into 2 without complaint.
  Value(name, [&v](const nlohmann::json& j) { v = ReadWholeNumber<int>(j); });
}
void JsonFieldVisitor::Field(const char* name, int& v, int lowest, int highest) {
  Value(name, [&v, lowest, highest](const nlohmann::json& j) { v = ReadWholeNumber<int>(j, lowest, highest); });
}
void JsonFieldVisitor::Field(const char* name, float& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::string& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, glm::vec2& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, glm::vec3& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, glm::vec4& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, glm::quat& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::vector<int>& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::vector<float>& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::vector<std::string>& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::vector<glm::vec4>& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::shared_ptr<Mesh>& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::shared_ptr<Material>& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, std::vector<std::shared_ptr<Material>>& v) { ReadInto(*this, name, v); }

// The match is exact, including case. An unknown name or a value that is not a string stores the
// first entry's value without an error, so the order of `names` decides the default, and the list
// must not be empty.
void JsonFieldVisitor::Enum(const char* name, int& v, std::span<const EnumName> names) {
  Value(name, [&v, names](const nlohmann::json& j) {
    for (const EnumName& n : names)
      if (j.is_string() && j.get_ref<const std::string&>() == n.name) {
        v = n.value;
        return;
      }
    v = names.front().value;
  });
}

}  // namespace rp
