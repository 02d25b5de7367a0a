// Seeded mutations of the authored scene: values swapped for out-of-range numbers (a double's
// range included), wrong kinds, removals, copies and floods of components. Each mutated file must
// either be refused with an error naming the file or load and play its first frames; a crash, a
// sanitizer report or an escaping exception fails. Each case runs in a child process of its own
// with bounds on its processor time and on the memory it may add, so a case that runs away fails
// alone; the sanitizer build adds a cap for the whole run (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "game/core/util.h"
#include "game/registration.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

using nlohmann::json;

// Every value in the document, as a pointer from the root.
std::vector<json::json_pointer> AllValues(const json& doc) {
  std::vector<json::json_pointer> out;
  std::vector<std::pair<const json*, json::json_pointer>> stack{{&doc, json::json_pointer()}};
  while (!stack.empty()) {
    auto [value, at] = stack.back();
    stack.pop_back();
    if (!at.empty()) out.push_back(at);
    if (value->is_object())
      for (auto it = value->begin(); it != value->end(); ++it) stack.push_back({&it.value(), at / it.key()});
    else if (value->is_array())
      for (size_t i = 0; i < value->size(); ++i) stack.push_back({&(*value)[i], at / i});
  }
  return out;
}

void Mutate(json& doc, std::mt19937& rng) {
  static const json kValues[] = {-1, 0, 1, 2, 3, 1e38, 2147483647, -2147483648LL, 1e-320, 0.5, -7.25, "x", "", nullptr,
                                 true, json::array(), json::object(), json::array({1, 2}), "/Canvas", "/nowhere"};
  auto values = AllValues(doc);
  const json::json_pointer& at = values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)];
  json& parent = doc[at.parent_pointer()];
  switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
    case 6:  // past a double, spliced in as text when the file is written
      if (doc[at].is_number()) doc[at] = std::uniform_int_distribution<int>(0, 1)(rng) ? "@1e999" : "@-1e999";
      break;
    case 7: {  // a flood of copies of one of a node's components
      std::vector<json*> withComponents;
      std::vector<json*> stack;
      for (json& n : doc["nodes"]) stack.push_back(&n);
      while (!stack.empty()) {
        json* n = stack.back();
        stack.pop_back();
        if (!n->is_object()) continue;
        if (n->contains("components") && (*n)["components"].is_array() && !(*n)["components"].empty()) withComponents.push_back(n);
        if (n->contains("children") && (*n)["children"].is_array())
          for (json& c : (*n)["children"]) stack.push_back(&c);
      }
      if (withComponents.empty()) break;
      json& comps = (*withComponents[std::uniform_int_distribution<size_t>(0, withComponents.size() - 1)(rng)])["components"];
      const int copies[] = {60, 65, 1000, 10000};
      json copy = comps[0];
      for (int i = copies[std::uniform_int_distribution<int>(0, 3)(rng)]; i > 0; --i) comps.push_back(copy);
      break;
    }
    case 0:  // take it away
      if (parent.is_object()) parent.erase(at.back());
      else parent.erase(static_cast<size_t>(std::stoul(at.back())));
      break;
    case 1:  // a copy beside it
      if (parent.is_array()) parent.push_back(doc[at]);
      break;
    default:
      doc[at] = kValues[std::uniform_int_distribution<size_t>(0, std::size(kValues) - 1)(rng)];
  }
}

int MutationCount() {
  const char* n = std::getenv("RINGPEG_SCENE_MUTATIONS");
  return n ? std::atoi(n) : 120;
}

TEST(SceneMutation, MutatedScenesAreRefusedOrPlayedNeverCrash) {
  std::ifstream in(std::filesystem::current_path() / "assets" / "scene.json");
  const json authored = json::parse(in);
  rp::ComponentRegistry registry;
  RegisterComponents(registry);
  rp::testing::TempDir dir;
  int refused = 0;
  const int count = MutationCount();
  for (int seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(static_cast<uint32_t>(seed));
    json doc = authored;
    int mutations = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < mutations; ++i) Mutate(doc, rng);
    std::string text = doc.dump();
    for (const std::string marker : {"\"@1e999\"", "\"@-1e999\""})
      for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, marker.size(), marker.substr(2, marker.size() - 3));
    std::ofstream(dir / "scene.json") << text;
    // 0: played; 3: refused with a line naming the file; anything else is a fault of the case.
    int outcome = rp::testing::RunInChildWithLimits({30, 1024, 60}, [&] {
      rp::CaptureSink quiet;
      rp::RuntimeOptions o;
      o.assetsDir = std::filesystem::current_path() / "assets";
      o.sceneFile = dir / "scene.json";
      o.dataDir = std::filesystem::path{};
      o.seed = static_cast<uint64_t>(seed);
      o.beforeLoad = [](rp::Runtime&) { ResetStaticState(); };
      int status = 0;
      {
        auto started = rp::Runtime::Start(o, registry);
        if (!started.ok()) {
          status = started.error().rfind("scene.json: ", 0) == 0 ? 3 : 4;
          if (status == 4) std::fprintf(stderr, "refused without naming the file: %s\n", started.error().c_str());
        } else {
          started.value()->RunFrames(5);
        }
      }
      ResetStaticState();
      return status;
    });
    EXPECT_TRUE(outcome == 0 || outcome == 3) << "the case ended with " << outcome;
    refused += outcome == 3;
  }
  // Most single changes are harmless to a scene this size; some must be refused, or the
  // mutations never reach what the checks guard.
  EXPECT_GT(refused, 0);
  std::printf("%d of %d mutated scenes refused, the rest played\n", refused, count);
}

}  // namespace
}  // namespace game
