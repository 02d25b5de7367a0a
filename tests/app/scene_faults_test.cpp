// Broken copies of the authored scene, each run by the real player of the build under test: every
// one is a clear error naming the file, the node and the field, and exit status 1. The checks are
// the loader's and the game's own, not asserts, so a release build stops the same way.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using rp::testing::Quote;

json AuthoredScene() {
  std::ifstream in(fs::current_path() / "assets" / "scene.json");
  return json::parse(in);
}

// The node at a path of names from a root, e.g. {"post", "obj", "vis"}.
json& NodeAt(json& doc, std::initializer_list<const char*> names) {
  json* list = &doc["nodes"];
  json* node = nullptr;
  for (const char* name : names) {
    node = nullptr;
    if (list)
      for (json& n : *list)
        if (n.value("name", "") == name) node = &n;
    if (!node) throw std::runtime_error(std::string("the authored scene has no node ") + name);
    list = node->contains("children") ? &(*node)["children"] : nullptr;
  }
  return *node;
}

json& ComponentOf(json& node, const char* type) {
  for (json& c : node["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error(std::string("no component ") + type);
}

void RemoveNode(json& list, const char* name) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->value("name", "") == name) {
      list.erase(it);
      return;
    }
  throw std::runtime_error(std::string("no node to remove: ") + name);
}

// The first sphere mesh in the file's first hoop skin made of spheres.
json& SphereMesh(json& doc) { return ComponentOf(NodeAt(doc, {"hoop_sphere", "obj", "bead0"}), "MeshFilter")["mesh"]; }

struct Case {
  const char* what;
  std::function<void(json&)> mutate;
  std::string error;  // a part of the error line
};

TEST(SceneFaults, EachBrokenSceneIsAClearErrorAndExitStatusOne) {
  const std::string bead = "scene.json: node /hoop_sphere/obj/bead0: component MeshFilter: field 'mesh': ";
  const std::string vis = "scene.json: node /post/obj/vis: component RoundedCube: field ";
  const Case cases[] = {
      {"sphere segments negative", [](json& d) { SphereMesh(d)["segments"] = -4; },
       bead + "'segments' of the sphere: expected a whole number from 3 to 1024, not -4"},
      {"sphere segments below 3", [](json& d) { SphereMesh(d)["segments"] = 2; }, bead + "'segments' of the sphere"},
      {"sphere rings below 2", [](json& d) { SphereMesh(d)["rings"] = 1; },
       bead + "'rings' of the sphere: expected a whole number from 2 to 1024, not 1"},
      {"sphere segments 1e38", [](json& d) { SphereMesh(d)["segments"] = 1e38; }, bead + "'segments' of the sphere"},
      {"sphere rings 2^31-1", [](json& d) { SphereMesh(d)["rings"] = 2147483647; }, bead + "'rings' of the sphere"},
      {"rounded cube size below 2", [](json& d) { ComponentOf(NodeAt(d, {"post", "obj", "vis"}), "RoundedCube")["xSize"] = 1; },
       vis + "'xSize': expected a whole number from 2 to 512, not 1"},
      {"float 1e-320 as an integer", [](json& d) { ComponentOf(NodeAt(d, {"post", "obj", "vis"}), "RoundedCube")["roundness"] = 1e-320; },
       vis + "'roundness': expected a whole number"},
      {"negative grid size",
       [](json& d) { d["nodes"].push_back({{"name", "floor grid"}, {"components", {{{"type", "Grid"}, {"xSize", -3}}}}}); },
       "scene.json: node /floor grid: component Grid: field 'xSize': expected a whole number from 1 to 1024, not -3"},
      {"no confettis", [](json& d) { RemoveNode(d["nodes"], "confettis"); }, "scene.json: no active node named \"confettis\""},
      {"a confetti emitter missing", [](json& d) { RemoveNode(NodeAt(d, {"confettis"})["children"], "c1"); },
       "scene.json: node /confettis: no confetti emitter \"c1\""},
      {"post body without components", [](json& d) { NodeAt(d, {"post", "obj", "vis"}).erase("components"); },
       "scene.json: node /post/obj/vis: the post template's body needs a RoundedCube component"},
      {"no post template", [](json& d) { RemoveNode(d["nodes"], "post"); }, "scene.json: no active node named \"post\""},
      {"no hoop template", [](json& d) { RemoveNode(d["nodes"], "hoop_skull"); },
       "scene.json: no active node named \"hoop_skull\" (a hoop template)"},
      {"no Canvas", [](json& d) { NodeAt(d, {"Canvas"})["name"] = "canvas"; }, "scene.json: no active node named \"Canvas\""},
      {"a second Game", [](json& d) { d["nodes"].push_back(NodeAt(d, {"Game"})); },
       "scene.json: node /Game: a second Game component"},
      {"a second Canvas", [](json& d) { d["nodes"].push_back({{"name", "Canvas"}}); },
       "scene.json: node /Canvas: a second node named \"Canvas\""},
      {"no hoopColorValues", [](json& d) { ComponentOf(NodeAt(d, {"Game"}), "Game").erase("hoopColorValues"); },
       "scene.json: node /Game: component Game: field 'hoopColorValues': needs 12 colours"},
      {"nodes nested 100,000 deep",
       // A marker, replaced by the nesting as text when the file is written.
       [](json& d) { d["nodes"].push_back({{"name", "DEEP"}}); },
       "scene.json: node /deep/d/d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rp::testing::TempDir dir;
    json doc = AuthoredScene();
    c.mutate(doc);
    std::string text = doc.dump();
    // Nesting too deep to build as a value here is spliced in as text.
    if (auto at = text.find("{\"name\":\"DEEP\"}"); at != std::string::npos) {
      std::string deep = "{\"name\":\"deep\",\"children\":[";
      for (int i = 0; i < 100000; ++i) deep += "{\"name\":\"d\",\"children\":[";
      for (int i = 0; i < 100000; ++i) deep += "]}";
      deep += "]}";
      text.replace(at, std::string("{\"name\":\"DEEP\"}").size(), deep);
    }
    std::ofstream(dir / "scene.json") << text;
    auto r = rp::testing::RunCommand(Quote(rp::testing::PlayerPath()) + " --headless --frames 30 --scene " +
                                     Quote((dir / "scene.json").string()) + " --data-dir " + Quote((dir / "data").string()));
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output.substr(0, 2000);
  }
}

}  // namespace
}  // namespace app
