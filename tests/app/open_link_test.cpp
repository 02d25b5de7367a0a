// A shared level in the player, as a process: `--open` takes a level's code, or the whole link the
// page shares, proves the level off the frame and plays it with its proven par; a code that is no
// playable level is one line and exit status 2, before anything starts. A level the search proves
// unsolvable is said and the game goes on with the numbered levels.
#include <gtest/gtest.h>

#include <string>

#include "formats/link/level_link.h"
#include "formats/nrbf/level.h"
#include "game/rules/pack_record.h"
#include "tests/support/fixtures.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

using rp::testing::Quote;

std::string CodeOfPackLevel(int n) {
  auto level = rp::nrbf::ReadLevel(rp::testing::ReadBytes(rp::testing::SourceDir() / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes")));
  EXPECT_TRUE(level) << level.error();
  auto code = rp::link::EncodeLevel(level.value());
  EXPECT_TRUE(code) << code.error();
  return code.value();
}

rp::testing::ProcessResult Open(const std::string& link, const std::string& more = "") {
  rp::testing::TempDir data;
  return rp::testing::RunCommand(Quote(rp::testing::PlayerPath()) + " --headless --data-dir " + Quote(data.Path().string()) +
                                 " --open " + Quote(link) + " " + more);
}

TEST(OpenLink, PlaysTheSharedLevelWithItsProvenParFromACodeOrAWholeLink) {
  rp::rules::PackRecord pack;
  std::string reason;
  ASSERT_TRUE(rp::rules::ReadPackFile(rp::testing::SourceDir() / "assets" / "levels" / "pack.json", pack, reason)) << reason;
  const int level = 9;
  ASSERT_TRUE(pack.ProvenPar(level));
  const int par = *pack.ProvenPar(level);
  const std::string code = CodeOfPackLevel(level);
  for (const std::string& link : {code, "https://example.org/ringpeg/?seed=2&play=" + code, "http://127.0.0.1:8080/#play=" + code}) {
    SCOPED_TRACE(link);
    auto r = Open(link, "--autoplay --verbose");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(", par " + std::to_string(par) + " proven"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("level 1: solved in " + std::to_string(par) + " moves"), std::string::npos) << r.output;
    // A shared level is nobody's progress: it earns no gems.
    EXPECT_NE(r.output.find("moves, gems 0"), std::string::npos) << r.output;
  }
}

TEST(OpenLink, ACodeThatIsNoPlayableLevelIsOneLineAndExitStatusTwo) {
  std::string code = CodeOfPackLevel(3);
  std::string flipped = code;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  // Three hoops of one colour fill no set of posts of two.
  rp::nrbf::Level split{{{0, 0}, {0, 3}, {-1, 3}, {-1, -1}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  auto splitCode = rp::link::EncodeLevel(split);
  ASSERT_TRUE(splitCode);
  rp::nrbf::Level solved{{{0, 0}, {-1, -1}}, {{0, 0}, {1, 0}}};
  const struct {
    std::string link, says;
  } cases[] = {
      {flipped, "damaged"},
      {code.substr(0, code.size() - 3), "damaged"},
      {std::string(2000, 'A'), "too long"},
      {"not a code!", "not base64url"},
      {"https://example.org/?play=", "too short"},
      {splitCode.value(), "cannot be solved"},
      {rp::link::EncodeLevel(solved).value(), "nothing to sort"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    auto r = Open(c.link, "--frames 5");
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_EQ(r.output.rfind("ringpeg: --open ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_LT(r.output.size(), 300u);
  }
}

TEST(OpenLink, ALevelTheSearchProvesUnsolvableIsSaidAndTheNumberedLevelsPlay) {
  // Each colour fills a post of two, and a move is legal, but with one slot to spare the two
  // hoops at the bottom never meet: no sequence of moves sorts it.
  rp::nrbf::Level stuck{{{3, 0}, {3, 0}, {-1}}, {{-1, 0}, {0, 0}, {1, 0}}};
  auto code = rp::link::EncodeLevel(stuck);
  ASSERT_TRUE(code);
  auto r = Open(code.value(), "--autoplay --verbose");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the shared level cannot be solved; back to the numbered levels"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("level 1: solved in"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace app
