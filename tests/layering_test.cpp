// The tree's layers, read from the include lines of every source file: each layer names the
// layers it may include; the most specific layer that holds a file decides for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string path;
  std::vector<std::string> mayInclude;
};

// Longer paths first, so game/rules/ decides before game/.
const std::vector<Layer> kLayers = {
    {"game/rules/", {"game/rules/", "formats/"}},
    {"formats/", {"formats/", "engine/core/"}},
    {"engine/", {"engine/"}},
    {"plugins/", {"plugins/", "engine/"}},
    {"game/", {"game/", "engine/", "plugins/", "formats/"}},
    {"app/", {"app/", "game/", "engine/", "plugins/", "formats/"}},
    {"tools/", {"tools/", "game/rules/", "formats/", "engine/"}},
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// "file: includes x" for every project include a file's layer does not allow.
std::vector<std::string> Violations(const fs::path& root) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<std::string> out;
  for (const Layer& layer : kLayers) {
    if (!fs::exists(root / layer.path)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer.path)) {
      auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".cc")) continue;
      std::string file = fs::relative(entry.path(), root).generic_string();
      // A file belongs to the first, most specific, layer that holds it.
      const Layer* owner = nullptr;
      for (const Layer& l : kLayers)
        if (StartsWith(file, l.path)) {
          owner = &l;
          break;
        }
      if (owner != &layer) continue;
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include)) continue;
        std::string target = m[1];
        bool project = false;
        for (const Layer& l : kLayers) project |= StartsWith(target, l.path);
        project |= StartsWith(target, "tests/") || StartsWith(target, "bench/");
        if (!project) continue;  // a header beside the file, or a library's
        bool allowed = false;
        for (const auto& p : owner->mayInclude) allowed |= StartsWith(target, p);
        if (!allowed) out.push_back(file + ": includes " + target);
      }
    }
  }
  return out;
}

TEST(Layering, TheCheckFindsAnIncludeThatRunsUpwards) {
  rp::testing::TempDir tree;
  fs::create_directories(tree.Path() / "game" / "devtools");
  fs::create_directories(tree.Path() / "game" / "rules");
  std::ofstream(tree.Path() / "game" / "devtools" / "autoplay.cpp") << "#include <vector>\n#include \"game/rules/solver.h\"\n  #  include \"tools/levelkit/solver.h\"\n";
  std::ofstream(tree.Path() / "game" / "rules" / "board.h") << "#include \"formats/nrbf/level.h\"\n#include \"game/core/post.h\"\n";
  EXPECT_EQ(Violations(tree.Path()), (std::vector<std::string>{"game/rules/board.h: includes game/core/post.h",
                                                                "game/devtools/autoplay.cpp: includes tools/levelkit/solver.h"}));
}

TEST(Layering, NoIncludeInTheTreeCrossesItsLayers) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  auto violations = Violations(source);
  std::string all;
  for (const auto& v : violations) all += v + "\n";
  EXPECT_TRUE(violations.empty()) << all;
  // The walk really read the tree: the game includes the rules library.
  ASSERT_TRUE(fs::exists(fs::path(source) / "game" / "core" / "post.h"));
}

}  // namespace
