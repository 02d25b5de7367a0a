// The level tool as a user runs it: its output and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "formats/nrbf/level.h"
#include "tests/support/fixtures.h"
#include "game/rules/board.h"
#include "game/rules/replay.h"

namespace {

namespace fs = std::filesystem;

// `status` stays -1 when the pipe could not be opened or a signal ended the process. Exit statuses
// run from 0 to 255, so -1 matches none that a test expects.
struct Ran {
  int status = -1;
  std::string out;
};

// The arguments reach the shell as one unquoted string, so a path in them must hold nothing the
// shell would split or expand. Standard error joins standard output in `out`, which lets the tests
// compare diagnostics and results as one text.
Ran Tool(const std::string& args) {
  Ran r;
  FILE* pipe = popen((std::string(RINGPEG_LEVELS_EXE) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // pclose gives a wait status with the exit code packed inside it, and WEXITSTATUS has a meaning
  // only when WIFEXITED is true.
  int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed when this statement ends, before a test
  // starts the tool on the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class LevelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name in the path keeps tests that run at the same time in separate processes
    // out of each other's folder.
    dir_ = fs::temp_directory_path() / ("ringpeg-levels-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(LevelTool, UsageErrorsExitWithTwo) {
  // Status 2 is for a command line that makes no sense, 1 for input that fails. 2023-02-29 has the
  // right form but names no day, as 2023 is not a leap year.
  for (const char* args : {"", "frobnicate x", "solve", "dump a b", "generate", "generate --count many out", "generate --seed",
                           "daily", "daily 2023-02-29", "daily today", "endless 0", "endless x"})
    EXPECT_EQ(Tool(args).status, 2) << args;
}

TEST_F(LevelTool, DumpPrintsTheFixturesAsTheirJson) {
  for (const char* name : {"three-vials", "mixed-capacities"}) {
    auto dir = rp::testing::NrbfFixtureDir();
    Ran r = Tool("dump " + (dir / (std::string(name) + ".bin")).string());
    std::ifstream json(dir / (std::string(name) + ".json"));
    // The fixture's trailing newlines are dropped and one is added back below, so how that file
    // ends does not matter, while the tool must print exactly one.
    std::string expected((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected + "\n");
  }
  // The record type takes the first byte, so the root id starts at offset 1, where 3 - 1 = 2 of
  // its 4 bytes remain.
  Write(dir_ / "broken.bytes", {0, 1, 0});
  Ran broken = Tool("dump " + (dir_ / "broken.bytes").string());
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "truncated stream: root id at offset 1 needs 4 bytes, 2 left\n");
}

TEST_F(LevelTool, SolvePrintsAShortestSolutionThatWorks) {
  auto file = rp::testing::NrbfFixtureDir() / "three-vials.bin";
  Ran r = Tool("solve " + file.string());
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream lines(r.out);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "10 moves, proven shortest");
  auto level = rp::nrbf::ReadLevel(rp::testing::ReadBytes(file));
  rp::rules::Board board;
  std::string why;
  ASSERT_TRUE(rp::rules::BoardFromLevel(level.value(), board, why));
  int from = 0, to = 0, played = 0;
  std::string arrow;
  // `arrow` takes up the text between the two numbers. The loop also ends at a line that does not
  // parse, so the count below catches output that breaks off or changes form.
  while (lines >> from >> arrow >> to) {
    ASSERT_TRUE(board.CanMove({from, to})) << from << " -> " << to;
    board.Apply({from, to});
    ++played;
  }
  EXPECT_EQ(played, 10);
  EXPECT_TRUE(board.IsSolved());
}

// The game's limits hold here too: a post of capacity 0 is left out, as the game leaves it out,
// and the two full posts of mixed colours left are reported as the game reports them.
TEST_F(LevelTool, SolveMendsWhatTheGameMendsAndReportsABoardWithNoLegalMove) {
  rp::nrbf::Level stuck;
  // Each inner list is a post and its length the capacity. With post 2 left out, the two that stay
  // are both full, so nothing can move anywhere.
  stuck.vialContents = {{0, 3}, {3, 0}, {}};
  stuck.vialPositions = {{-1.65f, 0}, {0, 0}, {1.65f, 0}};
  Write(dir_ / "stuck.bytes", rp::nrbf::WriteLevel(stuck));
  Ran r = Tool("solve " + (dir_ / "stuck.bytes").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "stuck.bytes: post 2 has capacity 0; left out\nno legal move from its start\n");
}

TEST_F(LevelTool, TheCommittedPackValidates) {
  // Short limits keep this quick: every par they prove must be the one pack.json lists, and
  // every par beyond them must not be below the bound they reached, nor listed as shortest when
  // they found a shorter solution.
  Ran r = Tool("validate --seconds 0.2 --allow-unproven " + (rp::testing::SourceDir() / "assets" / "levels").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("120 levels valid"), std::string::npos) << r.out;
}

TEST_F(LevelTool, ValidateChecksTheParsOfPackJson) {
  // A -1 marks an empty slot: two full posts of alternating colours and one empty post of capacity
  // 4. The shortest solution takes 10 moves, the number the messages below rest on.
  rp::nrbf::Level level{{{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}}, {{-1.65f, 0.55f}, {0.f, 0.55f}, {1.65f, 0.55f}}};
  Write(dir_ / "data1.bytes", rp::nrbf::WriteLevel(level));
  std::ofstream(dir_ / "pack.json") << R"([{"file": "data1.bytes", "moves": 12, "shortest": false}])";
  Ran wrong = Tool("validate " + dir_.string());
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "data1.bytes: pack.json lists a par of 12, the proven shortest is 10 moves\n1 of 1 levels fail\n");
  // --write-pack records the proven par; then the pack validates.
  ASSERT_EQ(Tool("validate --write-pack " + dir_.string()).status, 0);
  Ran right = Tool("validate " + dir_.string());
  EXPECT_EQ(right.status, 0) << right.out;
  EXPECT_EQ(right.out, "1 levels valid, every par proven shortest\n");
  std::ifstream pack(dir_ / "pack.json");
  std::string text((std::istreambuf_iterator<char>(pack)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(R"("moves": 10, "shortest": true)"), std::string::npos) << text;
}

TEST_F(LevelTool, ValidateChecksTheSolutionPackJsonListsForAProvenLevel) {
  rp::nrbf::Level level{{{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}}, {{-1.65f, 0.55f}, {0.f, 0.55f}, {1.65f, 0.55f}}};
  Write(dir_ / "data1.bytes", rp::nrbf::WriteLevel(level));
  // With an empty list, --write-pack has to add the entry for data1.bytes and not just update one.
  std::ofstream(dir_ / "pack.json") << "[]";
  ASSERT_EQ(Tool("validate --write-pack " + dir_.string()).status, 0);
  std::ifstream written(dir_ / "pack.json");
  std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  // The proven solution, as --write-pack lists it, replays to solved in the par's moves.
  auto at = text.find(R"("solution": )");
  ASSERT_NE(at, std::string::npos) << text;
  // The key, its colon and the space are 12 characters, so at + 12 is the list's opening bracket.
  // The first "]]" closes the last pair and the list, and + 2 keeps both brackets.
  std::string solution = text.substr(at + 12, text.find("]]", at) + 2 - at - 12);
  std::vector<rp::rules::Move> moves;
  // Searching from i + 1 skips the outer bracket at 0, and then the bracket of each pair already
  // read.
  for (size_t i = 0; (i = solution.find('[', i + 1)) != std::string::npos;) {
    int from = 0, to = 0;
    ASSERT_EQ(std::sscanf(solution.c_str() + i, "[%d, %d]", &from, &to), 2) << solution;
    moves.push_back({from, to});
  }
  rp::rules::Board board;
  std::string why;
  ASSERT_TRUE(rp::rules::BoardFromLevel(level, board, why));
  EXPECT_EQ(moves.size(), 10u);
  EXPECT_TRUE(rp::rules::ReplaysToSolved(board, moves, why)) << why;

  const std::string entry = R"([{"file": "data1.bytes", "moves": 10, "shortest": true)";
  // Cutting at the last ", [" drops the tenth pair and the list's closing bracket with it, so the
  // case that uses this adds a "]" of its own.
  std::string shorter = solution.substr(0, solution.rfind(", ["));
  struct Case {
    std::string listed;
    std::string fault;
  };
  // An empty fault marks the one entry that must validate. The [2, 0] case replaces only the first
  // pair, so there are still 10 moves and the fault found is the replay's, not the count's.
  for (const Case& c : std::vector<Case>{
           {entry + ", \"solution\": " + solution + "}]", ""},
           {entry + "}]", "pack.json lists no solution; --write-pack records the proven one"},
           {entry + ", \"solution\": " + shorter + "]}]", "pack.json's solution has 9 moves for a par of 10"},
           {entry + ", \"solution\": [[2, 0]" + solution.substr(solution.find("], [") + 1) + "}]",
            "pack.json's solution does not solve it: move 1 (post 2 to 0): post 2 is empty"},
           {entry + ", \"solution\": [[0, 99]]}]", "pack.json's solution move 1 is [0,99], not a pair of post indices from 0 to 63"},
           {entry + ", \"solution\": {}}]", "pack.json's solution is not a list of moves"},
       }) {
    SCOPED_TRACE(c.listed);
    std::ofstream(dir_ / "pack.json") << c.listed;
    Ran r = Tool("validate " + dir_.string());
    if (c.fault.empty()) {
      EXPECT_EQ(r.status, 0) << r.out;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "data1.bytes: " + c.fault + "\n1 of 1 levels fail\n");
    }
  }
}

TEST_F(LevelTool, ValidateNamesEveryFault) {
  // A post full of one colour beside an empty one is solved from the start. With data3.bytes
  // present, number 2 is a gap that counts as a failing level: 3 of 3 from two files.
  Write(dir_ / "data1.bytes", rp::nrbf::WriteLevel({{{1, 1}, {-1, -1}}, {{-1.f, 0.f}, {1.f, 0.f}}}));
  Write(dir_ / "data3.bytes", {0, 1, 0});
  Ran r = Tool("validate " + dir_.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "data1.bytes: already solved\n"
            "data2.bytes: missing, levels must be numbered from 1 without gaps\n"
            "data3.bytes: truncated stream: root id at offset 1 needs 4 bytes, 2 left\n"
            "3 of 3 levels fail\n");
}

TEST_F(LevelTool, GenerateIsRepeatableAndValid) {
  ASSERT_EQ(Tool("generate --seed 9 --count 4 " + (dir_ / "a").string()).status, 0);
  ASSERT_EQ(Tool("generate --count 4 --seed 9 " + (dir_ / "b").string()).status, 0);
  for (int n = 1; n <= 4; ++n) {
    std::string name = "data" + std::to_string(n) + ".bytes";
    auto a = rp::testing::ReadBytes(dir_ / "a" / name);
    // Without this, two empty reads would pass as equal.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, rp::testing::ReadBytes(dir_ / "b" / name)) << name;
  }
  Ran r = Tool("validate " + (dir_ / "a").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "4 levels valid, every par proven shortest\n");
}

// The day's puzzle the tool prints is the one the game makes for that date, with a par it proves
// and a solution of that length that solves it.
TEST_F(LevelTool, DailyPrintsTheDaysPuzzleWithItsProvenPar) {
  struct Case {
    const char* date;
    size_t posts;
    int par;
    std::vector<std::vector<int32_t>> contents;
  };
  const Case cases[] = {
#include "tests/support/daily_levels.inc"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    Ran r = Tool(std::string("daily ") + c.date);
    ASSERT_EQ(r.status, 0) << r.out;
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["vialContents"].get<std::vector<std::vector<int32_t>>>(), c.contents);
    EXPECT_EQ(json["par"].get<int>(), c.par);
    rp::nrbf::Level level;
    // The posts come from the expected table, the positions and the solution from the tool, so the
    // solution is replayed on the known puzzle and not on the tool's own account of it.
    level.vialContents = c.contents;
    level.vialPositions = json["vialPositions"].get<std::vector<std::array<float, 2>>>();
    rp::rules::Board board;
    std::string why;
    ASSERT_TRUE(rp::rules::BoardFromLevel(level, board, why));
    std::vector<rp::rules::Move> moves;
    for (const auto& m : json["solution"]) moves.push_back({m[0].get<int>(), m[1].get<int>()});
    EXPECT_EQ(int(moves.size()), c.par);
    EXPECT_TRUE(rp::rules::ReplaysToSolved(board, moves, why)) << why;
  }
  Ran endless = Tool("endless 7");
  ASSERT_EQ(endless.status, 0) << endless.out;
  EXPECT_EQ(endless.out, Tool("endless 7").out);
  EXPECT_NE(endless.out, Tool("endless 8").out);
}

}  // namespace
