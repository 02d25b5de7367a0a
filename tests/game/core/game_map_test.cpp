// Game's header names, for each of its files, the operations defined there. The map is read from
// the header and checked against the definitions in the tree, so it cannot drift as code moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// file (relative to game/) -> operations, from the header's opening comment.
std::map<std::string, std::set<std::string>> MapInHeader(const std::string& header) {
  std::map<std::string, std::set<std::string>> map;
  static const std::regex row(R"(^//   (\S+\.cpp)\s+(.*)$)"), more(R"(^//\s{20,}(.*)$)"), word(R"([A-Za-z_]\w*)");
  std::istringstream in(header);
  std::string line, file;
  std::smatch m;
  // The map is in the comment that opens the header.
  while (std::getline(in, line) && (line.rfind("//", 0) == 0 || line.rfind("#pragma", 0) == 0)) {
    std::string ops;
    if (std::regex_match(line, m, row)) {
      file = m[1];
      ops = m[2];
    } else if (!file.empty() && std::regex_match(line, m, more)) {
      ops = m[1];
    } else {
      continue;
    }
    for (auto it = std::sregex_iterator(ops.begin(), ops.end(), word); it != std::sregex_iterator(); ++it)
      map[file].insert(it->str());
  }
  return map;
}

// file (relative to game/) -> operations it defines as "Game::Name(".
std::map<std::string, std::set<std::string>> Definitions(const fs::path& game) {
  std::map<std::string, std::set<std::string>> defs;
  static const std::regex def(R"(\bGame::(\w+)\()");
  for (const auto& e : fs::recursive_directory_iterator(game)) {
    if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
    std::string text = Slurp(e.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), def); it != std::sregex_iterator(); ++it)
      defs[fs::relative(e.path(), game).generic_string()].insert((*it)[1].str());
  }
  return defs;
}

TEST(GameMap, EveryOperationIsDefinedInTheFileTheHeaderNames) {
  const char* source = std::getenv("RINGPEG_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::path game = fs::path(source) / "game";
  auto map = MapInHeader(Slurp(game / "core" / "game.h"));
  auto defs = Definitions(game);
  ASSERT_GE(map.size(), 5u) << "the header's map was not found";
  for (const auto& [file, ops] : map)
    for (const std::string& op : ops)
      EXPECT_TRUE(defs[file].count(op)) << op << " is listed under " << file << " but not defined there";
  for (const auto& [file, ops] : defs)
    for (const std::string& op : ops)
      EXPECT_TRUE(map[file].count(op)) << "Game::" << op << " is defined in " << file << " but the header's map does not say so";
}

}  // namespace
