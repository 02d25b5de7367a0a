#pragma once
// Loads a scene file into a scene. The file is JSON:
//
//   {"nodes": [{"name": "Game", "active": true, "layer": 0,
//               "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//               "components": [{"type": "Game", "field": value, "ref": "/Canvas/game page"}],
//               "children": [ ...nodes... ]}]}
//
// A node may say "copyOf": "/path/of/earlier/node" to start from that node's description (its
// components and children included) and override the keys it gives itself. References to nodes
// or components are absolute node paths; a component reference takes the first component of the
// field's type on that node. Every component is created when its node is, fields are set once
// the whole file is read, and then every component is OnCreated in file order.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/core/result.h"
#include "engine/core/scene.h"

namespace rp {

// Errors name the file, the node path and the field. On an error the scene may hold part of the
// file; the caller should not run it.
Result<void> LoadSceneFile(Scene& scene, const std::filesystem::path& file, const ComponentRegistry& registry);
Result<void> LoadSceneJson(Scene& scene, const nlohmann::json& doc, const ComponentRegistry& registry,
                           const std::string& sourceName);

}  // namespace rp
