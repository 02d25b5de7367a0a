// Seeded mutations of the authored scene: values swapped for out-of-range numbers, wrong kinds,
// removals and copies. Each mutated file must either be refused with an error naming the file or
// load and play its first frames; a crash, a sanitizer report or an escaping exception fails.
// The sanitizer build runs it with a memory cap (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/runtime.h"
#include "game/core/util.h"
#include "game/registration.h"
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
  switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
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
    std::ofstream(dir / "scene.json") << doc.dump();
    rp::CaptureSink quiet;
    rp::RuntimeOptions o;
    o.assetsDir = std::filesystem::current_path() / "assets";
    o.sceneFile = dir / "scene.json";
    o.dataDir = std::filesystem::path{};
    o.seed = static_cast<uint64_t>(seed);
    o.beforeLoad = [](rp::Runtime&) { ResetStaticState(); };
    auto started = rp::Runtime::Start(o, registry);
    if (!started.ok()) {
      EXPECT_EQ(started.error().rfind("scene.json: ", 0), 0u) << started.error();
      ++refused;
    } else {
      started.value()->RunFrames(5);
    }
    started = rp::Error{""};
    ResetStaticState();
  }
  // Most single changes are harmless to a scene this size; some must be refused, or the
  // mutations never reach what the checks guard.
  EXPECT_GT(refused, 0);
  std::printf("%d of %d mutated scenes refused, the rest played\n", refused, count);
}

}  // namespace
}  // namespace game
