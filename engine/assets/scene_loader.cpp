/*
 * Builds a scene from a JSON description and also defines the lookup half of the component
 * registry. Loading goes in passes: the depth of the whole document is checked, then nodes are
 * created depth first with their components attached, then component fields are set, then the
 * registered scene checks run, then each OnCreate. The node pass leaves a list of components with
 * pointers to their JSON, and the later passes walk that list in the same order. An error in any
 * pass is thrown and turned into a Result at the outer functions. Nodes created before the error
 * are not removed here.
 */
#include "engine/assets/scene_loader.h"

#include <set>

#include "engine/core/file_read.h"
#include "engine/core/log.h"

#include "engine/render/render_json.h"

namespace rp {

// The map's transparent comparison lets the string_view be looked up without building a string. A
// factory that returns null looks the same to the caller as an unknown name.
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view type) const {
  auto it = factories_.find(type);
  return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [name, f] : factories_) out.push_back(name);
  return out;
}

namespace {

// Far above what any scene of the game needs, and low enough that a file which floods a node
// or the scene with copies cannot take minutes and gigabytes to refuse.
constexpr size_t kMaxComponentsPerNode = 64;
constexpr size_t kMaxComponents = 20000;
constexpr size_t kMaxNodes = 10000;
constexpr size_t kMaxNameBytes = 200;

// A node path in an error line: whole unless names make it long, then its two ends.
std::string ShortPath(const std::string& path) {
  // The cut form is 80 + 5 + 80 = 165 bytes, so paths up to 165 bytes stay whole and cutting never
  // makes one longer.
  constexpr size_t kEnd = 80;
  if (path.size() <= 2 * kEnd + 5) return path;
  return path.substr(0, kEnd) + "/.../" + path.substr(path.size() - kEnd);
}

// Deliberately not derived from std::exception: the handlers inside the loader that add a field
// name to conversion errors let it through, so a finished message is not wrapped a second time.
struct LoadError {
  std::string message;
};

// The component belongs to its node, and fields points into an array held by Loader::storage_, so
// an entry is usable only while the loader lives.
struct PendingComponent {
  Component* component;
  const nlohmann::json* fields;
  std::string nodePath;
};

// Good for one Load: the counters, the pending list and the described nodes are not reset between
// calls.
class Loader {
 public:
  Loader(Scene& scene, const ComponentRegistry& registry, std::string source)
      : scene_(scene), registry_(registry), source_(std::move(source)) {}

  void Load(const nlohmann::json& doc) {
    // The contains test must come before the indexing, because operator[] on a const JSON object
    // with a missing key is undefined behaviour.
    if (!doc.is_object() || !doc.contains("nodes") || !doc["nodes"].is_array())
      Fail("", "the file must be an object with a \"nodes\" array");
    CheckDepth(doc);
    for (const auto& n : doc["nodes"]) BuildNode(n, nullptr, "");
    // Fields wait until every node exists, so a reference may name a node that comes later in the
    // file.
    for (auto& p : pending_) SetFields(p);
    for (const auto& check : registry_.SceneChecks())
      if (auto checked = check(scene_); !checked.ok()) throw LoadError{source_ + ": " + checked.error()};
    // Runs in attach order: a node's components in file order, then its children's. A component
    // destroyed before its turn, for example by an earlier OnCreate, is skipped.
    for (auto& p : pending_)
      if (!p.component->destroyed()) p.component->OnCreate();
  }

  [[noreturn]] void Fail(const std::string& nodePath, const std::string& what) {
    std::string where = source_;
    if (!nodePath.empty()) where += ": node " + ShortPath(nodePath);
    throw LoadError{where + ": " + what};
  }

 private:
  // Node building recurses, and so do copies of JSON values: a file nested deeper than any scene
  // needs is refused up front, walking it with a stack of our own.
  void CheckDepth(const nlohmann::json& doc) {
    // Counts JSON levels, not nodes. The document is 0, the "nodes" array 1, a root node 2, its
    // "children" array 3 and a child 4, so each level of nodes costs two; hence the halving in the
    // message.
    constexpr size_t kMaxDepth = 256;
    struct Item {
      const nlohmann::json* value;
      size_t depth;
      std::string path;
    };
    std::vector<Item> stack{{&doc, 0, ""}};
    while (!stack.empty()) {
      // Moved out before the pop, since the pushes below may reallocate the stack and would
      // invalidate a reference into it.
      Item item = std::move(stack.back());
      stack.pop_back();
      if (item.depth > kMaxDepth) Fail(item.path, "nodes nest deeper than " + std::to_string(kMaxDepth / 2) + " levels");
      const nlohmann::json& v = *item.value;
      if (!v.is_structured()) continue;
      std::string path = item.path;
      if (v.is_object())
        if (auto name = v.find("name"); name != v.end() && name->is_string()) path.append("/").append(name->get<std::string>());
      for (const auto& child : v) stack.push_back({&child, item.depth + 1, path});
    }
  }

  // The effective description of a node: its own keys over those of the node it copies.
  nlohmann::json Resolve(const nlohmann::json& desc, const std::string& path, int depth = 0) {
    if (!desc.is_object()) Fail(path, "a node must be a JSON object");
    if (!desc.contains("copyOf")) return desc;
    if (depth > 16) Fail(path, "\"copyOf\" chains deeper than 16 (a cycle?)");
    const auto& from = desc["copyOf"];
    if (!from.is_string()) Fail(path, "field 'copyOf': expected a node path string");
    auto it = described_.find(from.get<std::string>());
    if (it == described_.end()) Fail(path, "field 'copyOf': no earlier node at '" + Excerpt(from.get<std::string>()) + "'");
    // The merge is one level deep: an own key replaces the copied value whole. If /a has layer 3
    // and two children, {"copyOf": "/a", "name": "b", "layer": 5} gives b with layer 5 and both
    // children, while an own "children" array would replace them, not add to them.
    nlohmann::json merged = Resolve(it->second, path, depth + 1);
    for (auto& [k, v] : desc.items())
      if (k != "copyOf") merged[k] = v;
    return merged;
  }

  void BuildNode(const nlohmann::json& rawDesc, Node* parent, const std::string& parentPath) {
    // Stands in until the name is known, so an unnamed child of /a is reported as /a/?.
    std::string provisional = parentPath + "/?";
    if (!rawDesc.is_object()) Fail(provisional, "a node must be a JSON object");
    if (!rawDesc.contains("name") && !rawDesc.contains("copyOf")) Fail(provisional, "a node needs a \"name\"");
    nlohmann::json desc = Resolve(rawDesc, provisional);
    // Tested after the merge, because a copy without a name of its own takes the name of its
    // source.
    if (!desc.contains("name") || !desc["name"].is_string()) Fail(provisional, "field 'name': expected a string");
    std::string name = desc["name"].get<std::string>();
    if (name.size() > kMaxNameBytes)
      Fail(provisional, "field 'name': \"" + Excerpt(name) + "\" is longer than the limit of " + std::to_string(kMaxNameBytes) +
                            " bytes");
    std::string path = parentPath + "/" + name;
    // The first node at a path stays the one that copies refer to. A copy is stored in merged
    // form, without "copyOf". Children of a copy pass through here too, so if /b copies /a with
    // child x, /b/x can be copied later.
    if (!described_.count(path)) described_[path] = rawDesc.contains("copyOf") ? desc : rawDesc;

    static const std::set<std::string> known = {"name", "active", "layer", "position", "rotation", "scale", "components", "children", "copyOf"};
    for (auto& [k, v] : desc.items())
      if (!known.count(k)) Fail(path, "unknown field '" + Excerpt(k) + "'");

    // Counted before creation, and nodes that come from copied children count as well: the 10000th
    // is made, the 10001st is refused.
    if (++nodes_ > kMaxNodes) Fail(path, "more nodes than the limit of " + std::to_string(kMaxNodes) + " in a scene");
    Node* node = scene_.CreateNode(name, parent);
    try {
      if (desc.contains("active")) node->SetActive(desc["active"].get<bool>());
      if (desc.contains("layer")) {
        int layer = 0;
        // The inner handler names the field; without it a bad layer would get the general
        // placement message below.
        try {
          layer = ReadWholeNumber<int>(desc["layer"], 0, 31);
        } catch (const std::invalid_argument& e) {
          Fail(path, std::string("field 'layer': ") + e.what());
        }
        node->SetLayer(layer);
      }
      if (desc.contains("position")) node->SetLocalPosition(desc["position"].get<glm::vec3>());
      if (desc.contains("rotation")) node->SetLocalRotation(desc["rotation"].get<glm::quat>());
      if (desc.contains("scale")) node->SetLocalScale(desc["scale"].get<glm::vec3>());
    } catch (const nlohmann::json::exception& e) {
      Fail(path, std::string("bad placement value: ") + e.what());
    } catch (const std::invalid_argument& e) {
      Fail(path, std::string("bad placement value: ") + e.what());
    }

    if (desc.contains("components")) {
      const auto& comps = desc["components"];
      if (!comps.is_array()) Fail(path, "field 'components': expected an array");
      if (comps.size() > kMaxComponentsPerNode)
        Fail(path, "field 'components': " + std::to_string(comps.size()) + " components, more than the limit of " +
                       std::to_string(kMaxComponentsPerNode) + " on a node");
      components_ += comps.size();
      if (components_ > kMaxComponents)
        Fail(path, "field 'components': more components than the limit of " + std::to_string(kMaxComponents) + " in a scene");
      // Keep the merged description alive for the field pass.
      storage_.push_back(std::make_unique<nlohmann::json>(comps));
      for (const auto& c : *storage_.back()) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          Fail(path, "a component needs a \"type\" string");
        std::string type = c["type"].get<std::string>();
        auto comp = registry_.Create(type);
        if (!comp) Fail(path, "unknown component type '" + Excerpt(type) + "'");
        Component* attached = node->AttachComponent(std::move(comp), false);
        // Must point into the stored copy, not into desc, which is gone when this call returns
        // while the fields are read only after all nodes are built.
        pending_.push_back({attached, &c, path});
      }
    }
    if (desc.contains("children")) {
      const auto& kids = desc["children"];
      if (!kids.is_array()) Fail(path, "field 'children': expected an array");
      storage_.push_back(std::make_unique<nlohmann::json>(kids));
      // The nested calls push onto storage_ during this loop. That may move the owning pointers
      // but not the arrays they own, so the array being walked stays put.
      for (const auto& k : *storage_.back()) BuildNode(k, node, path);
    }
  }

  // Passed to Component::Reflect, which calls it once per field the component declares. A field
  // absent from the file is left untouched, while an explicit null clears a reference.
  class FieldReader final : public JsonFieldVisitor {
   public:
    FieldReader(Loader& loader, const PendingComponent& p) : loader_(loader), p_(p) {}
    std::set<std::string> seen;

    void Value(const char* name, const std::function<void(const nlohmann::json&)>& read) override {
      const auto* j = Get(name);
      if (!j) return;
      try {
        read(*j);
      } catch (const std::exception& e) {
        Fail(name, Excerpt(e.what(), 240));
      }
    }
    void Ref(const char* name, ObjectRef& ref, RefPicker pick) override {
      const auto* j = Get(name);
      if (!j) return;
      ref.Set(Resolve(name, *j, pick));
    }
    // The resize callback must return at least as many slots as it is asked for, since they are
    // indexed by position. A null entry keeps its place: ["/a", null] gives two slots, the second
    // empty.
    void RefList(const char* name, const std::function<std::vector<ObjectRef*>(size_t)>& resize, const std::vector<ObjectRef*>&,
                 RefPicker pick) override {
      const auto* j = Get(name);
      if (!j) return;
      if (!j->is_array()) Fail(name, "expected an array of node paths");
      auto refs = resize(j->size());
      for (size_t i = 0; i < j->size(); ++i) refs[i]->Set(Resolve(name, (*j)[i], pick));
    }

   private:
    const nlohmann::json* Get(const char* name) {
      // Recorded even when the file lacks the field, so after Reflect the set holds what the
      // component accepts, and SetFields can refuse the rest.
      seen.insert(name);
      auto it = p_.fields->find(name);
      return it == p_.fields->end() ? nullptr : &*it;
    }
    Object* Resolve(const char* name, const nlohmann::json& j, RefPicker pick) {
      if (j.is_null()) return nullptr;
      if (!j.is_string()) Fail(name, "expected a node path string");
      std::string target = j.get<std::string>();
      Node* n = p_.component->scene().FindByPath(target);
      if (!n) Fail(name, "no node at '" + Excerpt(target) + "'");
      Object* o = pick(n);
      if (!o) Fail(name, "node '" + Excerpt(target) + "' has no component of the field's type");
      return o;
    }
    [[noreturn]] void Fail(const char* field, const std::string& what) {
      loader_.Fail(p_.nodePath, std::string("component ") + p_.component->TypeName() + ": field '" + field + "': " + what);
    }
    Loader& loader_;
    const PendingComponent& p_;
  };

  void SetFields(const PendingComponent& p) {
    FieldReader reader(*this, p);
    p.component->Reflect(reader);
    // Handled here for every component type, and added to the seen names so that the check below
    // does not refuse it.
    if (p.fields->contains("enabled")) {
      reader.seen.insert("enabled");
      const auto& e = (*p.fields)["enabled"];
      if (!e.is_boolean()) Fail(p.nodePath, std::string("component ") + p.component->TypeName() + ": field 'enabled': expected true or false");
      p.component->SetEnabled(e.get<bool>());
    }
    // Has to follow Reflect, which fills the seen names; a misspelled field then stops the load
    // instead of silently leaving a default.
    for (auto& [k, v] : p.fields->items())
      if (k != "type" && !reader.seen.count(k))
        Fail(p.nodePath, std::string("component ") + p.component->TypeName() + ": unknown field '" + Excerpt(k) + "'");
  }

  Scene& scene_;
  const ComponentRegistry& registry_;
  std::string source_;
  std::vector<PendingComponent> pending_;
  // Held through unique_ptr so that growth of the vector leaves the JSON values, and the pointers
  // to them in pending_, where they are.
  std::vector<std::unique_ptr<nlohmann::json>> storage_;
  std::map<std::string, nlohmann::json> described_;
  size_t nodes_ = 0;
  size_t components_ = 0;
};

}  // namespace

Result<void> LoadSceneJson(Scene& scene, const nlohmann::json& doc, const ComponentRegistry& registry,
                           const std::string& sourceName) {
  Loader loader(scene, registry, sourceName);
  try {
    loader.Load(doc);
  } catch (const LoadError& e) {
    // The message already begins with the source name, unlike the one from a general exception
    // below.
    return Error{e.message};
  } catch (const std::exception& e) {
    // A component's own OnCreate may find what the file gave it unusable.
    return Error{sourceName + ": " + Excerpt(e.what(), 240)};
  }
  return {};
}

Result<void> LoadSceneFile(Scene& scene, const std::filesystem::path& file, const ComponentRegistry& registry) {
  std::string name = file.filename().string();
  auto bytes = ReadRegularFile(file);
  if (!bytes.ok()) return Error{name + ": " + bytes.error()};
  nlohmann::json doc;
  // The out_of_range handler must come first: it derives from the library's exception class, and
  // the general handler would take it otherwise.
  try {
    doc = nlohmann::json::parse(bytes.value().begin(), bytes.value().end());
  } catch (const nlohmann::json::out_of_range& e) {
    // A number past what a double holds (1e999) is refused by the parser in its own way.
    return Error{name + ": a number out of range: " + Excerpt(e.what(), 240)};
  } catch (const nlohmann::json::exception& e) {
    return Error{name + ": malformed JSON: " + Excerpt(e.what(), 240)};
  }
  return LoadSceneJson(scene, doc, registry, name);
}

}  // namespace rp
