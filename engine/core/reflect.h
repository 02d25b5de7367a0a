#pragma once
// Field reflection for components. A component lists its fields once, in Reflect(); the scene
// loader reads them from JSON through it, and cloning remaps its references through it.
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"
#include "engine/core/json_glm.h"

namespace rp {

class Node;
class Component;

// How a reference field accepts a target: given the node a path names, the object to store
// (the node itself, or its first component of the field's type), or nullptr when it has none.
using RefPicker = Object* (*)(Node* node);

template <class T>
Object* PickRef(Node* node);

// A JSON number that is a whole number within T's range (4 and 4.0 alike); throws otherwise, so
// 1e38 or 1e-320 in an integer field is an error of the file rather than a wrapped value.
template <class T>
T ReadWholeNumber(const nlohmann::json& j, long long lowest = std::numeric_limits<T>::min(),
                  long long highest = static_cast<long long>(std::numeric_limits<T>::max())) {
  auto refuse = [&] {
    return std::invalid_argument("expected a whole number from " + std::to_string(lowest) + " to " +
                                 std::to_string(highest) + ", not " + j.dump());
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

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  template <class T>
  void operator()(const char* name, T& value) {
    if constexpr (IsHandle<T>::value) {
      Ref(name, value.ref(), &PickRef<typename T::Type>);
    } else if constexpr (IsHandleList<T>::value) {
      std::vector<ObjectRef*> refs;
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
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      Value(name, [&value](const nlohmann::json& j) { value = ReadWholeNumber<T>(j); });
    } else {
      Value(name, [&value](const nlohmann::json& j) { j.get_to(value); });
    }
  }

  // A plain value: `read` stores a JSON value into the field (throws on a mismatch).
  virtual void Value(const char* name, const std::function<void(const nlohmann::json&)>& read) = 0;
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
