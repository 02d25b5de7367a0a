#pragma once
// Field reflection for components. A component lists its fields once, in Reflect(); the scene
// loader reads them from the scene file through it, and cloning remaps its references through it.
// Each kind of field has its own overload, so a component's Reflect compiles without the JSON
// library: only the visitor that reads the file (JsonFieldVisitor, render/render_json.h) knows it.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace rp {

class Node;
class Component;
// Render data a scene file may describe inline; only the reading visitor needs them complete.
class Mesh;
struct Material;

// How a reference field accepts a target: given the node a path names, the object to store
// (the node itself, or its first component of the field's type), or nullptr when it has none.
using RefPicker = Object* (*)(Node* node);

template <class T>
Object* PickRef(Node* node);

// One value of an enum as the scene file names it. An enum field is reflected through a table
// of these, found by argument-dependent lookup: `std::span<const EnumName> EnumNames(MyEnum)`
// declared beside the enum.
struct EnumName {
  int value;
  const char* name;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  template <class T>
  void operator()(const char* name, T& value) {
    if constexpr (IsHandle<T>::value) {
      Ref(name, value.ref(), &PickRef<typename T::Type>);
    } else if constexpr (IsHandleList<T>::value) {
      RefList(name, [&](size_t n) {
        value.resize(n);
        std::vector<ObjectRef*> out;
        for (auto& h : value) out.push_back(&h.ref());
        return out;
      }, [&] {
        std::vector<ObjectRef*> out;
        for (auto& h : value) out.push_back(&h.ref());
        return out;
      }(), &PickRef<typename T::value_type::Type>);
    } else if constexpr (std::is_enum_v<T>) {
      static_assert(requires(T e) { EnumNames(e); },
                    "an enum field needs its names: declare std::span<const EnumName> EnumNames(TheEnum) beside the "
                    "enum (see engine/ui/text.h)");
      int i = static_cast<int>(value);
      Enum(name, i, EnumNames(value));
      value = static_cast<T>(i);
    } else {
      static_assert(requires(FieldVisitor& v, T& field) { v.Field(name, field); },
                    "no FieldVisitor::Field for this field's type: add an overload here and read it in "
                    "JsonFieldVisitor (engine/render/render_json.h)");
      Field(name, value);
    }
  }

  // A whole number from `lowest` to `highest`: counts and sizes that a file must keep in bounds.
  void operator()(const char* name, int& value, int lowest, int highest) { Field(name, value, lowest, highest); }
  // A number from `lowest` to `highest`: lengths that must stay positive and finite.
  void operator()(const char* name, float& value, float lowest, float highest) { Field(name, value, lowest, highest); }

  // Plain values, one overload per kind a component may hold. A visitor that reads or writes
  // values overrides every one; one that only walks references (cloning) leaves them be.
  virtual void Field(const char*, bool&) {}
  virtual void Field(const char*, int&) {}
  virtual void Field(const char*, int&, int /*lowest*/, int /*highest*/) {}
  virtual void Field(const char*, float&) {}
  // A visitor that does not check bounds sees a bounded number as a plain one.
  virtual void Field(const char* name, float& value, float /*lowest*/, float /*highest*/) { Field(name, value); }
  virtual void Field(const char*, std::string&) {}
  virtual void Field(const char*, glm::vec2&) {}
  virtual void Field(const char*, glm::vec3&) {}
  virtual void Field(const char*, glm::vec4&) {}
  virtual void Field(const char*, glm::quat&) {}
  virtual void Field(const char*, std::vector<int>&) {}
  virtual void Field(const char*, std::vector<float>&) {}
  virtual void Field(const char*, std::vector<std::string>&) {}
  virtual void Field(const char*, std::vector<glm::vec4>&) {}
  virtual void Field(const char*, std::shared_ptr<Mesh>&) {}
  virtual void Field(const char*, std::shared_ptr<Material>&) {}
  virtual void Field(const char*, std::vector<std::shared_ptr<Material>>&) {}
  // An enum field, as its integer value; `names` gives each value's name in the file.
  virtual void Enum(const char*, int&, std::span<const EnumName>) {}

  // A reference to a node or component.
  virtual void Ref(const char* name, ObjectRef& ref, RefPicker pick) = 0;
  // A list of references: `resize` makes room for n entries and returns them; `current` holds
  // the entries as they are.
  virtual void RefList(const char* name, const std::function<std::vector<ObjectRef*>(size_t)>& resize,
                       const std::vector<ObjectRef*>& current, RefPicker pick) = 0;

 private:
  template <class T>
  struct IsHandleList : std::false_type {};
  template <class T>
  struct IsHandleList<std::vector<Handle<T>>> : std::true_type {};
};

}  // namespace rp
