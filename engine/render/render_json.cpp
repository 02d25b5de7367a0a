/*
 * Turns JSON values into meshes, materials and component fields, refusing numbers outside their
 * allowed range before any geometry is generated. MeshFromJson reads the kind first, then passes
 * each parameter through a range-checking helper to the matching primitive generator. The
 * visitor's Field overloads do no reading themselves: they wrap the conversion in a function and
 * hand it to Value(), so the derived visitor decides whether and with what JSON it runs. Mesh and
 * material fields come back to MeshFromJson and MaterialFromJson through the serializers in the
 * header, where a JSON null becomes an empty pointer.
 */
#include "engine/render/render_json.h"

#include <cstdio>
#include <stdexcept>

#include "engine/core/reflect.h"
#include "engine/render/primitives.h"

namespace rp {

namespace {
constexpr float kSmallestLength = 1e-4f;
constexpr float kLargestLength = 1000.0f;

// %g keeps the limits short in messages: 0.0001 and 1000 rather than 0.000100 and 1000.000000.
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}
}  // namespace

float ReadNumberIn(const nlohmann::json& j, float lowest, float highest) {
  auto refuse = [&] {
    return std::invalid_argument("expected a number from " + Number(lowest) + " to " + Number(highest) + ", not " +
                                 Excerpt(j.dump()));
  };
  if (!j.is_number()) throw refuse();
  double v = j.get<double>();
  // Tested as a double, before narrowing: 1000.00001 would round to 1000 as a float and slip under
  // a limit of 1000. The negated form also refuses NaN, which fails every comparison.
  if (!(v >= lowest && v <= highest)) throw refuse();
  return static_cast<float>(v);
}

std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& j) {
  if (!j.is_object() || !j.contains("primitive")) throw std::invalid_argument("a mesh needs a \"primitive\" kind");
  // A kind that is not a string throws nlohmann's type error, not std::invalid_argument, so
  // callers need to expect both.
  std::string kind = j.at("primitive").get<std::string>();
  // Lengths a mesh can be drawn and collided at: positive (or, where zero makes sense, not
  // negative) and no larger than a world of this size.
  auto f = [&](const char* key, float fallback, float lowest = kSmallestLength) {
    // A fallback is returned unchecked, so a default given below has to be within range already.
    if (!j.contains(key)) return fallback;
    try {
      return ReadNumberIn(j.at(key), lowest, kLargestLength);
    } catch (const std::invalid_argument& e) {
      // Rethrown with the key and the kind in front, since ReadNumberIn knows neither.
      throw std::invalid_argument("'" + std::string(key) + "' of the " + kind + ": " + e.what());
    }
  };
  auto size = [&](const char* key, auto fallback) {
    if (!j.contains(key)) return fallback;
    auto v = j.at(key).get<decltype(fallback)>();
    // glm's length() is the number of components, not the magnitude: three passes for a box, two
    // for a quad.
    for (int axis = 0; axis < v.length(); ++axis)
      if (!(v[axis] >= kSmallestLength && v[axis] <= kLargestLength))
        throw std::invalid_argument("'" + std::string(key) + "' of the " + kind + ": expected sizes from " +
                                    Number(kSmallestLength) + " to " + Number(kLargestLength) + ", not " +
                                    Excerpt(j.at(key).dump()));
    return v;
  };
  // Counts a mesh can be built from: few enough to stay a mesh, many enough to close its shape.
  auto i = [&](const char* key, int fallback, int lowest = 3) {
    if (!j.contains(key)) return fallback;
    try {
      // With the default lowest of 3, 24 and 24.0 pass, while 2, 24.5 and 1025 are refused.
      return ReadWholeNumber<int>(j.at(key), lowest, 1024);
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument("'" + std::string(key) + "' of the " + kind + ": " + e.what());
    }
  };
  // Keys the chosen kind doesn't use are never looked at. Two kinds loosen the limits: a capsule's
  // height may be 0 and its rings 1, and a sphere's rings may be 2.
  std::shared_ptr<Mesh> m;
  if (kind == "torus")
    m = primitives::Torus(f("radius", 0.5f), f("tube", 0.15f), i("segments", 32), i("sides", 12));
  else if (kind == "sphere")
    m = primitives::Sphere(f("radius", 0.5f), i("segments", 24), i("rings", 16, 2));
  else if (kind == "box")
    m = primitives::Box(size("size", glm::vec3(1)));
  else if (kind == "cylinder")
    m = primitives::Cylinder(f("radius", 0.5f), f("height", 2), i("segments", 24));
  else if (kind == "cone")
    m = primitives::Cone(f("radius", 0.5f), f("height", 1), i("segments", 24));
  else if (kind == "quad")
    m = primitives::Quad(size("size", glm::vec2(1)));
  else if (kind == "capsule")
    m = primitives::Capsule(f("radius", 0.5f), f("height", 2, 0), i("segments", 24), i("rings", 8, 1));
  else
    throw std::invalid_argument("unknown mesh primitive \"" + kind + "\"");
  if (j.contains("name")) m->name = j.at("name").get<std::string>();
  return m;
}

std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a material is an object");
  // Each call makes a new material, so equal JSON in two places gives two separate objects. Absent
  // keys keep Material's own defaults.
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
  // The function holds the field by reference, so it must not be run after the field is gone.
  v.Value(name, [&field](const nlohmann::json& j) { j.get_to(field); });
}
}  // namespace

void JsonFieldVisitor::Field(const char* name, bool& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, int& v) {
  // Not ReadInto: nlohmann's plain conversion to int would quietly cut 4.5 down to 4.
  Value(name, [&v](const nlohmann::json& j) { v = ReadWholeNumber<int>(j); });
}
void JsonFieldVisitor::Field(const char* name, int& v, int lowest, int highest) {
  Value(name, [&v, lowest, highest](const nlohmann::json& j) { v = ReadWholeNumber<int>(j, lowest, highest); });
}
void JsonFieldVisitor::Field(const char* name, float& v) { ReadInto(*this, name, v); }
void JsonFieldVisitor::Field(const char* name, float& v, float lowest, float highest) {
  Value(name, [&v, lowest, highest](const nlohmann::json& j) { v = ReadNumberIn(j, lowest, highest); });
}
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

void JsonFieldVisitor::Enum(const char* name, int& v, std::span<const EnumName> names) {
  // The table must have at least one entry, because front() of an empty span is undefined.
  // Capturing the span copies only the view, not the entries.
  Value(name, [&v, names](const nlohmann::json& j) {
    for (const EnumName& n : names)
      if (j.is_string() && j.get_ref<const std::string&>() == n.name) {
        v = n.value;
        return;
      }
    // Reached without a match; this overwrites the value the field held before instead of
    // throwing.
    v = names.front().value;
  });
}

}  // namespace rp
