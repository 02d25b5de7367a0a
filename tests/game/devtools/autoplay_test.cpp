// The player itself, headless, letting the solver play the first levels of the pack through
// real taps: every level must be solved, the log must hold no error, and the scene must not grow.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  status = pclose(pipe);
  return out;
}

TEST(Autoplay, SolvesTheFirstThirtyLevelsWithoutAnErrorAndWithoutGrowing) {
  rp::testing::TempDir data;
  std::string exe = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg";
  int status = 0;
  std::string out = RunCommand(exe + " --headless --autoplay --levels 30 --seed 3 --data-dir " + data.Path().string() + " 2>/dev/null", status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  std::regex solved(R"(level (\d+): solved in (\d+) moves, gems (\d+), nodes (\d+) besides the board.*, proven shortest)");
  // The pars the pack lists: autoplay plays the proven shortest solution, so it takes exactly those.
  std::ifstream packFile(std::string(std::getenv("RINGPEG_SOURCE_DIR")) + "/assets/levels/pack.json");
  std::string pack((std::istreambuf_iterator<char>(packFile)), std::istreambuf_iterator<char>());
  std::regex entry(R"re("file": "data(\d+)\.bytes".*?"moves": (\d+), "shortest": true)re");
  std::map<int, int> par;
  for (std::sregex_iterator it(pack.begin(), pack.end(), entry), end; it != end; ++it) par[std::stoi((*it)[1])] = std::stoi((*it)[2]);
  std::set<std::string> leftovers;
  int levels = 0, lastGems = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), solved), end; it != end; ++it) {
    ++levels;
    EXPECT_EQ(std::stoi((*it)[1]), levels);
    EXPECT_EQ(std::stoi((*it)[2]), par[levels]) << "level " << levels;
    int gems = std::stoi((*it)[3]);
    EXPECT_GT(gems, lastGems);
    lastGems = gems;
    leftovers.insert((*it)[4]);
  }
  EXPECT_EQ(levels, 30) << out;
  EXPECT_EQ(leftovers.size(), 1u) << "the scene outside the board changed size between levels:\n" << out;
  EXPECT_EQ(out.find("error line"), std::string::npos) << out;
}

}  // namespace
