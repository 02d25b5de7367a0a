#pragma once
// Component types by name, so a scene file can say {"type": "Pulsar"}. The program registers
// every component type it has before it loads a scene.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/result.h"

namespace rp {

class Scene;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  void Register() {
    factories_[T::kTypeName] = [] { return std::make_unique<T>(); };
  }
  void Register(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

  // nullptr for a name nobody registered.
  std::unique_ptr<Component> Create(std::string_view type) const;
  bool Has(std::string_view type) const { return factories_.find(std::string(type)) != factories_.end(); }
  std::vector<std::string> Names() const;

  // A check of a loaded scene as a whole: the nodes and fields the program will look up. It runs
  // once the file's fields are set, before any OnCreate; an error ("node /a/b: ...") stops the load.
  using SceneCheck = std::function<Result<void>(Scene&)>;
  void AddSceneCheck(SceneCheck check) { checks_.push_back(std::move(check)); }
  const std::vector<SceneCheck>& SceneChecks() const { return checks_; }

 private:
  std::map<std::string, Factory, std::less<>> factories_;
  std::vector<SceneCheck> checks_;
};

}  // namespace rp
