// The tree's layers, read from the include lines of every source file. One table names each
// layer, the folders it holds and the layers right below it; a layer may include itself and
// everything below it, and nothing else. A file belongs to the layer with the longest folder
// that holds it (engine/render/gl/ before engine/render/), and so does an included path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string name;
  std::vector<std::string> folders;  // none: a name for the group of layers it uses
  std::vector<std::string> below;
};

// Bottom first, and no wider than the code: every edge is used by an include or a link (checked
// below). The engine's order: core; input, mesh, prefs, audio, text (font atlas and layout, no
// GL) on core; render on mesh; physics on mesh (not on render); assets and ui on render;
// render/gl, which draws the UI canvas, on ui and text; the platforms on what they run. Formats
// and the plugins stand on the engine's core alone; the game on the rules, the plugins and the
// engine; the rules under the game and the level tool alike; tools and benchmarks on top, and the
// tests over all of it. Inside the game: the two name tables (stored keys, scene names) and the
// touch feed with the progress accessors and the mending of stored progress at the bottom, then the self-contained pieces (ads,
// meshes, feedback, tweens), the board's types (posts, hoops, the level record), the components
// (some follow a post), the made levels' pieces, the text tables of the six languages, the level map (which speaks them) and
// the pages' turn with the screen, then core (Game, posts, hoops),
// which names the parts but includes none of them, then the parts on core (score; hint on score;
// the roads on the hint and the map; the level run; moves; undo; store; UI registry and dispatch;
// devtools, which read the moves), and game/'s own files, which make and register everything, on
// top. The web player reads the map.
const std::vector<Layer> kLayers = {
    {"core", {"engine/core/"}, {}},
    {"input", {"engine/input/"}, {"core"}},
    {"mesh", {"engine/mesh/"}, {"core"}},
    {"prefs", {"engine/prefs/"}, {"core"}},
    {"audio", {"engine/audio/"}, {"core"}},
    {"text", {"engine/text/"}, {"core"}},
    {"render", {"engine/render/"}, {"mesh"}},
    {"physics", {"engine/physics/"}, {"mesh"}},
    {"assets", {"engine/assets/"}, {"render"}},
    {"ui", {"engine/ui/"}, {"render", "input"}},
    {"render/gl", {"engine/render/gl/"}, {"ui", "text"}},
    {"platform", {"engine/platform/"}, {"render/gl", "assets", "prefs", "audio"}},
    {"platform/web", {"engine/platform/web/"}, {"platform"}},
    {"engine", {}, {"platform/web", "physics"}},
    {"formats", {"formats/"}, {"core"}},
    {"ads", {"plugins/ads/"}, {"core"}},
    {"http", {"plugins/http/"}, {"core"}},
    {"android", {"plugins/android/"}, {}},
    {"page vibrator", {"plugins/web/"}, {}},
    {"plugins", {}, {"ads", "http", "android", "page vibrator"}},
    {"rules", {"game/rules/"}, {"formats"}},
    {"game/names", {"game/progress/keys.h", "game/progress/scene_names.h"}, {}},
    {"game/util", {"game/core/util.h", "game/core/utility.h", "game/progress/stored_progress.h", "game/progress/stored_progress.cpp"},
     {"game/names", "engine"}},
    {"game/ads", {"game/ads/"}, {"plugins", "engine"}},
    {"game/geometry", {"game/geometry/"}, {"engine"}},
    {"game/feedback", {"game/feedback/"}, {"game/names", "plugins", "engine"}},
    {"game/motion", {"game/motion/"}, {"game/util"}},
    {"game/board", {"game/core/post.h", "game/core/hoop.h", "game/core/level_data.h"}, {"rules"}},
    {"game/components", {"game/components/"}, {"game/motion", "game/names", "game/board", "plugins"}},
    {"game/made", {"game/made/"}, {"game/names", "rules", "engine"}},
    {"game/lang", {"game/lang/"}, {"game/util"}},
    {"game/levelmap", {"game/levelmap/"}, {"game/lang"}},
    {"game/layout", {"game/ui/orientation_layout.h", "game/ui/orientation_layout.cpp"}, {"game/motion", "engine"}},
    {"game/display", {"game/display/"}, {"game/util", "engine"}},
    {"game/core", {"game/core/"}, {"game/components", "game/feedback", "game/geometry", "game/made", "rules"}},
    {"game/score", {"game/score/"}, {"game/core", "game/lang"}},
    {"game/hint", {"game/hint/"}, {"game/score"}},
    {"game/roads", {"game/made/roads.cpp", "game/made/links.cpp"}, {"game/hint", "game/levelmap"}},
    {"game/progress", {"game/progress/"}, {"game/core", "game/ads"}},
    {"game/store", {"game/store/"}, {"game/core", "game/ads"}},
    {"game/undo", {"game/undo/"}, {"game/core"}},
    {"game/run", {"game/run/"}, {"game/core", "game/layout", "game/lang", "game/display"}},
    {"game/moves", {"game/moves/"}, {"game/core"}},
    {"game/ui", {"game/ui/"}, {"game/core", "game/ads", "game/lang", "game/display"}},
    {"game/devtools", {"game/devtools/"}, {"game/moves"}},
    {"game/access", {"game/access/"}, {"game/ui"}},
    {"game", {"game/"}, {"game/access", "game/store", "game/undo", "game/run", "game/moves", "game/hint", "game/devtools", "rules", "plugins", "engine"}},
    {"app", {"app/"}, {"game", "game/levelmap"}},
    {"tools", {"tools/"}, {"rules"}},
    {"support", {"support/"}, {"physics", "render"}},
    {"bench", {"bench/"}, {"app", "support"}},
    {"tests", {"tests/"}, {"app", "tools", "support", "game/made"}},
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The layer of a path from the repository root, or nullptr when no layer holds it.
const Layer* LayerOf(const std::string& path) {
  const Layer* best = nullptr;
  size_t bestLength = 0;
  for (const Layer& l : kLayers)
    for (const auto& f : l.folders)
      if (StartsWith(path, f) && f.size() > bestLength) best = &l, bestLength = f.size();
  return best;
}

// Every layer `name` may include: itself and, through the table, everything below it.
std::set<std::string> Reach(const std::string& name) {
  std::set<std::string> seen;
  std::vector<std::string> todo{name};
  while (!todo.empty()) {
    std::string n = todo.back();
    todo.pop_back();
    if (!seen.insert(n).second) continue;
    for (const Layer& l : kLayers)
      if (l.name == n) todo.insert(todo.end(), l.below.begin(), l.below.end());
  }
  return seen;
}

// One project include line: the file, its line, its layer and the included path with its layer.
struct Include {
  std::string file;
  int line = 0;
  const Layer* owner = nullptr;
  std::string target;
  const Layer* used = nullptr;  // none: a header beside the file, or a library's
};

// Every include line of every source file a layer holds, files in order.
std::vector<Include> Includes(const fs::path& root) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::set<std::string> tops;
  for (const Layer& l : kLayers)
    for (const auto& f : l.folders) tops.insert(f.substr(0, f.find('/')));
  std::vector<Include> out;
  for (const auto& top : tops) {
    if (!fs::exists(root / top)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".c" || ext == ".cc" || ext == ".cpp"))
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      std::string file = fs::relative(path, root).generic_string();
      const Layer* owner = LayerOf(file);
      if (!owner) continue;
      std::ifstream in(path);
      std::string line;
      std::smatch m;
      for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, m, include)) out.push_back({file, n, owner, m[1], LayerOf(m[1])});
    }
  }
  return out;
}

// "file:line: layer a includes path (layer b)" for every project include its layer may not use.
std::vector<std::string> Violations(const fs::path& root) {
  std::vector<std::string> out;
  for (const Include& i : Includes(root)) {
    if (!i.used || Reach(i.owner->name).count(i.used->name)) continue;
    out.push_back(i.file + ":" + std::to_string(i.line) + ": " + i.owner->name + " includes " + i.target + " (" + i.used->name + ")");
  }
  return out;
}

// A part of the game keeps its state to itself: a header game/PART/NAME_state.h is included only
// by files of game/PART/, by game/parts.cpp, which makes the parts Game owns and so must see what
// they hold, and by tests, which may look at anything. "file includes header" for every other
// include of one.
std::vector<std::string> StateViolations(const std::vector<Include>& includes) {
  static const std::regex state(R"(^(game/[a-z_]+/)[a-z_]+_state\.h$)");
  std::vector<std::string> out;
  std::smatch m;
  for (const Include& i : includes)
    if (std::regex_match(i.target, m, state) && !StartsWith(i.file, m[1].str()) && i.file != "game/parts.cpp" &&
        !StartsWith(i.file, "tests/"))
      out.push_back(i.file + " includes " + i.target);
  return out;
}

// The libraries the build files declare (ringpeg_library), with the folder of each from its
// first source and the project libraries (rp_...) it links. Variables set or appended anywhere in
// the same file are read as the union of their values, so every platform's choice is checked.
struct Library {
  std::string name;
  std::string file;  // the CMakeLists.txt, from the root
  std::string firstSource;
  std::vector<std::string> deps;
};

std::vector<Library> Libraries(const fs::path& root) {
  static const std::regex call(R"((ringpeg_library|set|list)\s*\(([^)]*)\))");
  static const std::regex token(R"([^\s]+)");
  std::vector<Library> out;
  std::vector<fs::path> lists;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).generic_string();
    // Build trees and hidden folders hold no build file of ours.
    if (it->is_directory() && (StartsWith(rel, "build") || StartsWith(rel, "."))) it.disable_recursion_pending();
    else if (it->is_regular_file() && it->path().filename() == "CMakeLists.txt") lists.push_back(it->path());
  }
  std::sort(lists.begin(), lists.end());
  for (const auto& path : lists) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string dir = fs::relative(path.parent_path(), root).generic_string();
    dir = dir == "." ? "" : dir + "/";
    std::map<std::string, std::vector<std::string>> vars;
    std::vector<std::vector<std::string>> calls;
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
      std::string args = (*it)[2];
      std::vector<std::string> words;
      for (std::sregex_iterator w(args.begin(), args.end(), token); w != end; ++w) words.push_back(w->str());
      if (words.empty()) continue;
      if ((*it)[1] == "set") vars[words[0]].insert(vars[words[0]].end(), words.begin() + 1, words.end());
      else if ((*it)[1] == "list" && words.size() > 1 && words[0] == "APPEND") vars[words[1]].insert(vars[words[1]].end(), words.begin() + 2, words.end());
      else if ((*it)[1] == "ringpeg_library") calls.push_back(words);
    }
    for (const auto& words : calls) {
      Library lib{words[0], dir + "CMakeLists.txt", "", {}};
      std::string part;
      for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "SOURCES" || words[i] == "DEPS") {
          part = words[i];
          continue;
        }
        std::vector<std::string> values{words[i]};
        if (StartsWith(words[i], "${") && vars.count(words[i].substr(2, words[i].size() - 3))) values = vars[words[i].substr(2, words[i].size() - 3)];
        for (const auto& v : values) {
          if (part == "SOURCES" && lib.firstSource.empty() && !StartsWith(v, "${")) lib.firstSource = dir + v;
          if (part == "DEPS" && StartsWith(v, "rp_")) lib.deps.push_back(v);
        }
      }
      out.push_back(lib);
    }
  }
  return out;
}

// "library (layer a) links rp_x (layer b)" for every link its layer may not use, and a line for
// every library whose folder no layer holds.
std::vector<std::string> LinkViolations(const std::vector<Library>& libs) {
  std::map<std::string, const Layer*> layerOf;
  std::vector<std::string> out;
  for (const auto& lib : libs) {
    layerOf[lib.name] = LayerOf(lib.firstSource);
    if (!layerOf[lib.name]) out.push_back(lib.file + ": " + lib.name + " is built from " + lib.firstSource + ", which no layer holds");
  }
  for (const auto& lib : libs) {
    const Layer* own = layerOf[lib.name];
    if (!own) continue;
    std::set<std::string> reach = Reach(own->name);
    for (const auto& dep : lib.deps) {
      const Layer* used = layerOf.count(dep) ? layerOf[dep] : nullptr;
      if (used && !reach.count(used->name))
        out.push_back(lib.file + ": " + lib.name + " (" + own->name + ") links " + dep + " (" + used->name + ")");
    }
  }
  return out;
}

const Layer* Named(const std::string& name) {
  for (const Layer& l : kLayers)
    if (l.name == name) return &l;
  return nullptr;
}

// "layer a names b, which none of its includes or links uses" for every edge of the table wider
// than the code. An edge to a layer with folders is used when a file of the layer includes that
// layer's headers or one of its libraries links that layer's; an edge to a group (a layer
// without folders) when they use any layer the group reaches.
std::vector<std::string> UnusedEdges(const std::vector<Include>& includes, const std::vector<Library>& libs) {
  std::map<std::string, std::set<std::string>> uses;
  for (const Include& i : includes)
    if (i.used && i.used != i.owner) uses[i.owner->name].insert(i.used->name);
  std::map<std::string, const Layer*> layerOfLib;
  for (const auto& lib : libs) layerOfLib[lib.name] = LayerOf(lib.firstSource);
  for (const auto& lib : libs)
    for (const auto& dep : lib.deps)
      if (layerOfLib[lib.name] && layerOfLib.count(dep) && layerOfLib[dep] && layerOfLib[dep] != layerOfLib[lib.name])
        uses[layerOfLib[lib.name]->name].insert(layerOfLib[dep]->name);
  std::vector<std::string> out;
  for (const Layer& l : kLayers) {
    if (l.folders.empty()) continue;
    const auto& used = uses[l.name];
    for (const auto& b : l.below) {
      const Layer* group = Named(b);
      bool needed = used.count(b) > 0;
      if (!needed && group && group->folders.empty()) {
        std::set<std::string> reach = Reach(b);
        needed = std::any_of(used.begin(), used.end(), [&](const std::string& u) { return reach.count(u) > 0; });
      }
      if (!needed) out.push_back(l.name + " names " + b + ", which none of its includes or links uses");
    }
  }
  return out;
}

TEST(Layering, EveryLayerTheTableNamesIsDefinedAndTheTableRunsOneWay) {
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < kLayers.size(); ++i) EXPECT_TRUE(index.emplace(kLayers[i].name, i).second) << kLayers[i].name;
  // Listed bottom first, each layer names only layers above it in the list: no cycle can form.
  for (size_t i = 0; i < kLayers.size(); ++i)
    for (const auto& b : kLayers[i].below) {
      ASSERT_TRUE(index.count(b)) << kLayers[i].name << " names " << b;
      EXPECT_LT(index[b], i) << kLayers[i].name << " names " << b << ", which is listed after it";
    }
}

TEST(Layering, TheCheckFindsIncludesThatRunUpwardsOrSideways) {
  rp::testing::TempDir tree;
  struct File {
    const char* path;
    const char* text;
  };
  const File files[] = {
      {"engine/physics/collider.h", "#include <vector>\n#include \"engine/mesh/mesh.h\"\n#include \"engine/render/camera.h\"\n"},
      // engine/render/ holds engine/render/gl/ by name only: ui sits between them.
      {"engine/ui/canvas.h", "#include \"engine/render/camera.h\"\n#include \"engine/render/gl/renderer.h\"\n"},
      {"engine/render/gl/renderer.cpp", "#include \"engine/ui/canvas.h\"\n#include \"engine/text/font_atlas.h\"\n"},
      {"engine/core/scene.cpp", "  #  include \"game/core/game.h\"\n#include \"scene.h\"\n"},
      {"game/devtools/autoplay.cpp", "#include \"game/rules/solver.h\"\n#include \"tools/levelkit/solver.h\"\n"},
      {"game/rules/board.h", "#include \"formats/nrbf/level.h\"\n#include \"game/core/post.h\"\n"},
      {"plugins/ads/ad_sdk.cpp", "#include \"engine/core/log.h\"\n#include \"plugins/http/http_client.h\"\n#include \"formats/nrbf/level.h\"\n"},
      // Text layout stands below the UI: the alignment it obeys is core's.
      {"engine/text/font_atlas.h", "#include \"engine/core/text_alignment.h\"\n#include \"engine/ui/text.h\"\n"},
      {"bench/physics_bench.cpp", "#include \"support/ring_board.h\"\n#include \"tests/support/temp_dir.h\"\n"},
      {"tests/app/play_test.cpp", "#include \"app/play.h\"\n#include \"tools/levelkit/generator.h\"\n#include \"support/xvfb.h\"\n"},
  };
  for (const File& f : files) {
    fs::create_directories((tree.Path() / f.path).parent_path());
    std::ofstream(tree.Path() / f.path) << f.text;
  }
  EXPECT_EQ(Violations(tree.Path()), (std::vector<std::string>{
                                         "bench/physics_bench.cpp:2: bench includes tests/support/temp_dir.h (tests)",
                                         "engine/core/scene.cpp:1: core includes game/core/game.h (game/core)",
                                         "engine/physics/collider.h:3: physics includes engine/render/camera.h (render)",
                                         "engine/text/font_atlas.h:2: text includes engine/ui/text.h (ui)",
                                         "engine/ui/canvas.h:2: ui includes engine/render/gl/renderer.h (render/gl)",
                                         "game/devtools/autoplay.cpp:2: game/devtools includes tools/levelkit/solver.h (tools)",
                                         "game/rules/board.h:2: rules includes game/core/post.h (game/board)",
                                         "plugins/ads/ad_sdk.cpp:2: ads includes plugins/http/http_client.h (http)",
                                         "plugins/ads/ad_sdk.cpp:3: ads includes formats/nrbf/level.h (formats)",
                                     }));
}

void Plant(const fs::path& root, const std::string& path, const std::string& text) {
  fs::create_directories((root / path).parent_path());
  std::ofstream(root / path) << text;
}

TEST(Layering, TheCheckKeepsTheGamesPartsApartAndCoreBelowThem) {
  rp::testing::TempDir tree;
  // Core is the floor: it names the parts but includes none of them.
  Plant(tree.Path(), "game/core/game.h",
        "#include \"game/core/owned.h\"\n#include \"game/progress/scene_names.h\"\n#include \"game/score/scoring.h\"\n"
        "#include \"game/run/level_run.h\"\n");
  // Parts side by side: undo reaches the moves only through Game; the devtools may read them.
  Plant(tree.Path(), "game/undo/game_undo.cpp", "#include \"game/core/game.h\"\n#include \"game/moves/move_controller.h\"\n");
  Plant(tree.Path(), "game/devtools/autoplay.cpp", "#include \"game/moves/move_controller.h\"\n#include \"game/store/skin_store.h\"\n");
  // One part's state from another part, and the reverse of an order the table allows.
  Plant(tree.Path(), "game/ui/dispatch.cpp", "#include \"game/core/game.h\"\n#include \"game/hint/hint_state.h\"\n");
  Plant(tree.Path(), "game/hint/game_hint.cpp", "#include \"game/score/scoring.h\"\n");
  Plant(tree.Path(), "game/score/score.cpp", "#include \"game/progress/keys.h\"\n#include \"game/hint/hints.h\"\n");
  // A single file of a folder can sit lower than its folder: the tweens use the touch feed's
  // host, not the board.
  Plant(tree.Path(), "game/motion/node_extension.cpp", "#include \"game/core/utility.h\"\n#include \"game/core/post.h\"\n");
  EXPECT_EQ(Violations(tree.Path()), (std::vector<std::string>{
                                         "game/core/game.h:3: game/core includes game/score/scoring.h (game/score)",
                                         "game/core/game.h:4: game/core includes game/run/level_run.h (game/run)",
                                         "game/devtools/autoplay.cpp:2: game/devtools includes game/store/skin_store.h (game/store)",
                                         "game/motion/node_extension.cpp:2: game/motion includes game/core/post.h (game/board)",
                                         "game/score/score.cpp:2: game/score includes game/hint/hints.h (game/hint)",
                                         "game/ui/dispatch.cpp:2: game/ui includes game/hint/hint_state.h (game/hint)",
                                         "game/undo/game_undo.cpp:2: game/undo includes game/moves/move_controller.h (game/moves)",
                                     }));
}

TEST(Layering, TheStateCheckFindsOnePartIncludingAnothersState) {
  rp::testing::TempDir tree;
  Plant(tree.Path(), "game/score/score.cpp", "#include \"game/score/score_state.h\"\n#include \"game/hint/hint_state.h\"\n");
  Plant(tree.Path(), "game/hint/hint.cpp", "#include \"game/hint/hint_state.h\"\n#include \"game/hint/hint_search.h\"\n");
  Plant(tree.Path(), "app/play.cpp", "#include \"game/store/store_state.h\"\n");
  Plant(tree.Path(), "game/parts.cpp", "#include \"game/store/store_state.h\"\n");
  Plant(tree.Path(), "tests/game/hint/hint_test.cpp", "#include \"game/hint/hint_state.h\"\n");
  EXPECT_EQ(StateViolations(Includes(tree.Path())), (std::vector<std::string>{
                                                        "app/play.cpp includes game/store/store_state.h",
                                                        "game/score/score.cpp includes game/hint/hint_state.h",
                                                    }));
}

TEST(Layering, TheWidthCheckFindsAnEdgeNoIncludeOrLinkUses) {
  rp::testing::TempDir tree;
  Plant(tree.Path(), "plugins/ads/ad_sdk.cpp", "#include \"engine/core/log.h\"\n");
  Plant(tree.Path(), "plugins/http/http_client.cpp", "#include <vector>\n#include \"http_client.h\"\n");
  Plant(tree.Path(), "game/registration.cpp", "#include \"engine/platform/runtime.h\"\n#include \"game/rules/board.h\"\n");
  Plant(tree.Path(), "engine/CMakeLists.txt", "ringpeg_library(rp_core SOURCES core/log.cpp)\nringpeg_library(rp_physics SOURCES physics/world.cpp DEPS rp_mesh)\nringpeg_library(rp_mesh SOURCES mesh/mesh.cpp)\n");
  auto unused = UnusedEdges(Includes(tree.Path()), Libraries(tree.Path()));
  auto has = [&](const std::string& line) { return std::find(unused.begin(), unused.end(), line) != unused.end(); };
  EXPECT_FALSE(has("ads names core, which none of its includes or links uses"));
  EXPECT_TRUE(has("http names core, which none of its includes or links uses"));
  // A group is used through any layer it reaches; the plugins group is not used at all here.
  EXPECT_FALSE(has("game names engine, which none of its includes or links uses"));
  EXPECT_TRUE(has("game names plugins, which none of its includes or links uses"));
  EXPECT_FALSE(has("game names rules, which none of its includes or links uses"));
  // A link alone uses an edge.
  EXPECT_FALSE(has("physics names mesh, which none of its includes or links uses"));
  EXPECT_TRUE(has("render names mesh, which none of its includes or links uses"));
}

TEST(Layering, TheLinkCheckFindsALibraryThatLinksAboveItsLayer) {
  rp::testing::TempDir tree;
  fs::create_directories(tree.Path() / "engine");
  fs::create_directories(tree.Path() / "game");
  std::ofstream(tree.Path() / "engine" / "CMakeLists.txt")
      << "ringpeg_library(rp_core SOURCES core/log.cpp)\n"
         "if(WEB)\n  set(RP_UI_DEPS rp_core rp_render_gl)\nendif()\n"
         "ringpeg_library(rp_ui SOURCES\n  ui/canvas.cpp\n  DEPS ${RP_UI_DEPS} glm::glm)\n"
         "ringpeg_library(rp_render_gl SOURCES render/gl/renderer.cpp DEPS rp_ui rp_core)\n"
         "ringpeg_library(rp_physics SOURCES physics/world.cpp DEPS rp_game)\n";
  std::ofstream(tree.Path() / "game" / "CMakeLists.txt") << "set(RP_GAME_SOURCES registration.cpp core/post.cpp)\nringpeg_library(rp_game SOURCES ${RP_GAME_SOURCES} DEPS rp_physics rp_ui)\n";
  EXPECT_EQ(LinkViolations(Libraries(tree.Path())), (std::vector<std::string>{
                                                         "engine/CMakeLists.txt: rp_ui (ui) links rp_render_gl (render/gl)",
                                                         "engine/CMakeLists.txt: rp_physics (physics) links rp_game (game)",
                                                     }));
}

TEST(Layering, EveryLibraryOfTheBuildLinksOnlyWhatItsLayerMayUse) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::vector<Library> libs = Libraries(source);
  std::set<std::string> names;
  for (const auto& lib : libs) names.insert(lib.name);
  // The walk really read the build files: the engine's bottom, the game and the player are there.
  for (const char* known : {"rp_core", "rp_physics", "rp_ui", "rp_game", "rp_app"}) EXPECT_TRUE(names.count(known)) << known;
  std::string all;
  for (const auto& v : LinkViolations(libs)) all += v + "\n";
  EXPECT_TRUE(all.empty()) << all;
}

TEST(Layering, NoIncludeInTheTreeCrossesItsLayers) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // The walk really reads the tree: a file of every top folder the table names is there.
  for (const char* known : {"engine/core/scene.h", "formats/nrbf/level.h", "game/core/post.h", "app/play.h", "tools/levelkit/validator.h",
                            "support/ring_board.h", "bench/physics_bench.cpp", "tests/support/temp_dir.h"})
    ASSERT_TRUE(fs::exists(fs::path(source) / known)) << known;
  auto violations = Violations(source);
  std::string all;
  for (const auto& v : violations) all += v + "\n";
  EXPECT_TRUE(violations.empty()) << all;
}

// Includes of a part's state from outside it that remain until that part owns its state.
// Take a line off as soon as its include goes; the test fails while one is listed that no longer
// occurs, so the list never allows more than the code needs.
const std::vector<std::string> kStateIncludesStillToGo = {};

TEST(Layering, EachPartsStateIsIncludedOnlyByThatPart) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  auto found = StateViolations(Includes(source));
  std::string all;
  for (const auto& v : found)
    if (std::find(kStateIncludesStillToGo.begin(), kStateIncludesStillToGo.end(), v) == kStateIncludesStillToGo.end()) all += v + "\n";
  for (const auto& v : kStateIncludesStillToGo)
    if (std::find(found.begin(), found.end(), v) == found.end()) all += "gone, take it off kStateIncludesStillToGo: " + v + "\n";
  EXPECT_TRUE(all.empty()) << all;
}

TEST(Layering, TheTableIsNoWiderThanTheCode) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::string all;
  for (const auto& v : UnusedEdges(Includes(source), Libraries(source))) all += v + "\n";
  EXPECT_TRUE(all.empty()) << all;
}

}  // namespace
