// Broken copies of the authored scene, each run by the real player of the build under test, in
// each of its ways of running: every one is a clear error naming the file, the node and the
// field, and exit status 1. The checks are the loader's and the game's own, not asserts, so a
// release build stops the same way. Every run has its own processor-time and memory bounds, so
// a file that floods the loader fails its case instead of filling the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#ifdef RINGPEG_WINDOW_TESTS
#include "support/xvfb.h"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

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

// Text no JSON value can hold, spliced in for a string marker once the file is written: a number
// past a double's range, 100,000 levels of nesting, a 7 MB string.
std::string Spliced(std::string text) {
  auto splice = [&text](const std::string& marker, const std::string& with) {
    for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, marker.size(), with);
  };
  splice("\"@1e999\"", "1e999");
  splice("\"@-1e999\"", "-1e999");
  splice("\"@7MB\"", "\"" + std::string(7 << 20, 'x') + "\"");
  std::string deep = "{\"name\":\"deep\",\"children\":[";
  for (int i = 0; i < 100000; ++i) deep += "{\"name\":\"d\",\"children\":[";
  for (int i = 0; i < 100000; ++i) deep += "]}";
  deep += "]}";
  splice("{\"name\":\"DEEP\"}", deep);
  return text;
}

// The window's driver reserves address space by the gigabyte for its threads, unused.
const rp::testing::ChildLimits kHeadlessLimits{60, 1024, 120}, kWindowLimits{60, 4096, 120};

// The player's arguments for a mode, past the scene and the data folder.
std::vector<std::string> ModeArgs(const std::string& mode) {
  if (mode == "--autoplay") return {"--headless", "--autoplay", "--levels", "1"};
  if (mode == "--frames") return {"--headless", "--frames", "30"};
  return {"--frames", "30"};  // the window
}

rp::testing::ProcessResult RunPlayer(const std::string& mode, const fs::path& scene, const fs::path& data,
                                     std::vector<std::string> extra = {}) {
  std::vector<std::string> argv{rp::testing::PlayerPath()};
  for (auto& a : ModeArgs(mode)) argv.push_back(a);
  for (auto& a : extra) argv.push_back(a);
  for (std::string a : {std::string("--scene"), scene.string(), std::string("--data-dir"), data.string()}) argv.push_back(a);
  return rp::testing::RunLimited(argv, mode == "window" ? kWindowLimits : kHeadlessLimits);
}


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
      {"a camera's field of view past a double", [](json& d) { ComponentOf(NodeAt(d, {"Main Camera"}), "Camera")["fieldOfView"] = "@1e999"; },
       "scene.json: a number out of range: "},
      {"a position past a double", [](json& d) { NodeAt(d, {"post"})["position"] = {0, "@-1e999", 0}; },
       "scene.json: a number out of range: "},
      {"10,000 components on a hoop template",
       [](json& d) {
         for (int i = 0; i < 10000; ++i) NodeAt(d, {"hoop_skull"})["components"].push_back({{"type", "Pulsar"}});
       },
       "scene.json: node /hoop_skull: field 'components': 10006 components, more than the limit of 64 on a node"},
      {"12,000 nodes",
       [](json& d) {
         json& kids = d["nodes"].emplace_back(json{{"name", "crowd"}})["children"];
         for (int i = 0; i < 12000; ++i) kids.push_back({{"name", "n"}});
       },
       "scene.json: node /crowd/n: more nodes than the limit of 10000 in a scene"},
      {"60 components on each of 400 nodes",
       [](json& d) {
         json& kids = d["nodes"].emplace_back(json{{"name", "crowd"}})["children"];
         json comps = json::array();
         for (int i = 0; i < 60; ++i) comps.push_back({{"type", "Pulsar"}});
         for (int i = 0; i < 400; ++i) kids.push_back({{"name", "n"}, {"components", comps}});
       },
       "field 'components': more components than the limit of 20000 in a scene"},
      {"a sphere of radius -1", [](json& d) { SphereMesh(d)["radius"] = -1; },
       bead + "'radius' of the sphere: expected a number from 0.0001 to 1000, not -1"},
      {"a sphere of radius 1e38", [](json& d) { SphereMesh(d)["radius"] = 1e38; },
       bead + "'radius' of the sphere: expected a number from 0.0001 to 1000, not 1e+38"},
      {"a capsule collider of height -2",
       [](json& d) { NodeAt(d, {"hoop_skull"})["components"].push_back({{"type", "CapsuleCollider"}, {"height", -2}}); },
       "scene.json: node /hoop_skull: component CapsuleCollider: field 'height': expected a number from 0 to 1000, not -2"},
      {"a 7 MB component type", [](json& d) { NodeAt(d, {"hoop_skull"})["components"].push_back({{"type", "@7MB"}}); },
       "scene.json: node /hoop_skull: unknown component type 'xxxxxxxx"},
      {"a 7 MB field name", [](json& d) { ComponentOf(NodeAt(d, {"Game"}), "Game")["@7MB"] = 1; },
       "scene.json: node /Game: component Game: unknown field 'xxxxxxxx"},
      {"the post's pick box without its layer", [](json& d) { NodeAt(d, {"post", "box"}).erase("layer"); },
       "scene.json: node /post/box: the post's pick box must be on layer 10, not 0"},
      {"a post child renamed to its sibling's name", [](json& d) { NodeAt(d, {"post", "obj", "rod2"})["name"] = "rod1"; },
       "scene.json: node /post/obj: two children named \"rod1\""},
      {"the tutorial button without its components",
       [](json& d) { NodeAt(d, {"Canvas", "tutorial page", "tutorial"}).erase("components"); },
       "scene.json: node /Canvas: no button \"tutorial\" (a node of that name with a Button)"},
  };
  // A load error stops every way of running alike; each headless mode runs each case.
  for (const std::string mode : {"--frames", "--autoplay"})
    for (const Case& c : cases) {
      SCOPED_TRACE(mode + ": " + c.what);
      rp::testing::TempDir dir;
      json doc = AuthoredScene();
      c.mutate(doc);
      std::ofstream(dir / "scene.json") << Spliced(doc.dump());
      auto r = RunPlayer(mode, dir / "scene.json", dir / "data");
      EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
      EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output.substr(0, 2000);
      // One line, and one that quotes a value only in part.
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output.substr(0, 2000);
      EXPECT_LT(r.output.size(), 1000u) << r.output.substr(0, 2000);
    }
}

// A scene that loads but lacks what a mode needs: the demo has no game to play headless, and a
// scene with nothing to look through cannot be shown in the window.
TEST(SceneFaults, EachModeSaysWhatItNeedsOfTheSceneAndExitsWithOne) {
  const fs::path demo = fs::current_path() / "assets" / "demo" / "paper_fold.json";
  rp::testing::TempDir dir;
  for (const auto& [mode, line] : {std::pair<std::string, std::string>{"--frames", "paper_fold.json: a headless run plays the game"},
                                   {"--autoplay", "paper_fold.json: --autoplay plays the game"}}) {
    SCOPED_TRACE(mode);
    auto r = RunPlayer(mode, demo, dir / "data");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
  // The game itself runs in both.
  for (const std::string mode : {"--frames", "--autoplay"}) {
    SCOPED_TRACE(mode + " on the game's scene");
    EXPECT_EQ(RunPlayer(mode, fs::current_path() / "assets" / "scene.json", dir / "game").status, 0);
  }
}

#ifdef RINGPEG_WINDOW_TESTS
TEST(SceneFaults, TheWindowChecksItsSceneToo) {
  rp::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << "Xvfb did not start";
  rp::testing::KeepGlDriverLoadedInChildren();
  rp::testing::TempDir dir;
  std::ifstream in(fs::current_path() / "assets" / "demo" / "paper_fold.json");
  const json demo = json::parse(in);
  json blind = demo;
  ASSERT_EQ(blind["nodes"][0]["name"], "Main Camera");
  blind["nodes"][0]["active"] = false;
  std::ofstream(dir / "blind.json") << blind.dump();
  json big = AuthoredScene();
  ComponentOf(NodeAt(big, {"Main Camera"}), "Camera")["fieldOfView"] = "@1e999";
  std::ofstream(dir / "big.json") << Spliced(big.dump());
  json flood = AuthoredScene();
  for (int i = 0; i < 10000; ++i) NodeAt(flood, {"hoop"})["components"].push_back({{"type", "Rotato"}});
  std::ofstream(dir / "flood.json") << flood.dump();
  std::ofstream(dir / "demo.json") << demo.dump();
  struct WindowCase {
    const char* scene;
    std::vector<std::string> extra;
    std::string line;
  };
  const WindowCase cases[] = {
      {"blind.json", {}, "blind.json: the window draws through a camera, and the scene has no active node with a Camera"},
      {"demo.json", {"--visit", "1"}, "demo.json: --visit starts levels and presses the game's buttons, and the scene has no"},
      {"demo.json", {"--dump-board"}, "demo.json: --dump-board reports the game's board, and the scene has no"},
      {"big.json", {}, "big.json: a number out of range: "},
      {"flood.json", {}, "flood.json: node /hoop: field 'components': "},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.scene + (c.extra.empty() ? "" : " " + c.extra[0]));
    auto r = RunPlayer("window", dir / c.scene, dir / "data", c.extra);
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output.substr(0, 2000);
  }
  // The demo itself opens, draws its frames and ends well.
  auto shown = RunPlayer("window", dir / "demo.json", dir / "data");
  EXPECT_EQ(shown.status, 0) << shown.output;
}
#endif

}  // namespace
}  // namespace app
