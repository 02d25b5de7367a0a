// Round trips through the reference serializer: it writes levels we must read, and reads ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "formats/nrbf/level.h"
#include "formats/nrbf/reader.h"
#include "tests/support/fixtures.h"
#include "tests/support/level_compare.h"

namespace rp::nrbf {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and returns what it prints to standard output. A nonzero exit
// status is recorded as a test failure, but the output is still returned.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the process to end, so the files it writes are complete when the caller opens
  // them.
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// The arguments reach the shell as one line, so paths in them must hold no spaces or shell
// characters.
std::string Peer(const std::string& args) {
  return Run(std::string(RINGPEG_MONO) + " " + RINGPEG_PEER_EXE + " " + args);
}

// Gives the float's bit pattern, which survives the trip through text exactly: 1.f is 1065353216
// and -0.f is -2147483648, so zero and negative zero stay apart.
int32_t Bits(float f) {
  int32_t b = 0;
  std::memcpy(&b, &f, 4);
  return b;
}

// The peer's text form of a list of levels.
std::string Describe(const std::vector<Level>& levels) {
  std::ostringstream out;
  out << "levels " << levels.size() << "\n";
  for (const Level& level : levels) {
    // One post without slots at (0, -0) gives three lines: "vials 1", "0" and "0 -2147483648".
    // Positions carry no count of their own, so a level must have one for each vial.
    out << "vials " << level.vialContents.size() << "\n";
    for (const auto& vial : level.vialContents) {
      out << vial.size();
      for (int32_t c : vial) out << " " << c;
      out << "\n";
    }
    for (const auto& p : level.vialPositions) out << Bits(p[0]) << " " << Bits(p[1]) << "\n";
  }
  return out.str();
}

std::vector<Level> SampleLevels() {
  std::vector<Level> levels = {
      {},
      {{{}}, {{0.f, -0.f}}},
      {{{0, 3, 0, 3}, {3, 0, 3, 0}, {-1, -1, -1, -1}}, {{-2.f, 0.f}, {0.f, 0.f}, {2.f, 0.f}}},
  };
  // The fixed seed gives the same levels on each call, so the tests work with the same list.
  std::mt19937 rng(7);
  for (int k = 0; k < 12; ++k) {
    Level level;
    int posts = int(rng() % 20) + 1;
    for (int i = 0; i < posts; ++i) {
      // 0 to 6 slots, so a post may be empty; the colours below run from -1 to 11.
      std::vector<int32_t> vial(rng() % 7);
      for (auto& c : vial) c = int32_t(rng() % 13) - 1;
      level.vialContents.push_back(vial);
      std::uniform_real_distribution<float> coord(-50.f, 50.f);
      // Every third post, from the first on, gets y = 1e-40, which is below the smallest normal
      // float and would be lost if a step flushed it to zero.
      level.vialPositions.push_back({coord(rng), i % 3 ? coord(rng) : 1e-40f});
    }
    levels.push_back(level);
  }
  // Enough posts that the shared metadata and id counters run far past the fixtures.
  Level wide;
  for (int i = 0; i < 400; ++i) {
    wide.vialContents.push_back({-1, i % 12, (i + 5) % 12, 11});
    wide.vialPositions.push_back({float(i) * 0.25f, -float(i)});
  }
  levels.push_back(wide);
  return levels;
}

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps different tests in separate directories; anything left there by an
    // earlier run is removed before use.
    dir_ = fs::temp_directory_path() / ("ringpeg-peer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PeerTest, WeReadWhatTheReferenceWrites) {
  auto levels = SampleLevels();
  {
    // The unnamed stream is closed at the end of the statement, so the text is written out before
    // the peer reads it.
    std::ofstream(dir_ / "levels.txt") << Describe(levels);
  }
  // The default style, the compact one without member types, vials sharing one array, and the
  // types under another library and namespace.
  for (std::string style : {"", " untyped", " shared", " renamed", " untyped shared renamed"}) {
    SCOPED_TRACE("style:" + style);
    // Each style writes the same numbered files again, so they must be read before the next pass.
    Peer("write " + (dir_ / "levels.txt").string() + " " + dir_.string() + style);
    for (size_t i = 0; i < levels.size(); ++i) {
      auto bytes = testing::ReadBytes(dir_ / (std::to_string(i) + ".bin"));
      auto level = ReadLevel(bytes);
      ASSERT_TRUE(level.ok()) << "level " << i << ": " << level.error();
      // Compared as text, because that holds the floats by their bits; comparing the floats with
      // == would take 0 and -0 for equal.
      EXPECT_EQ(Describe({level.value()}), Describe({levels[i]})) << "level " << i;
      // Our writer follows the default style byte for byte.
      if (style.empty()) {
        EXPECT_EQ(WriteLevel(level.value()), bytes) << "level " << i;
      }
    }
  }
}

TEST_F(PeerTest, ReferenceFilesGetTheGeneralReadersAnswer) {
  auto levels = SampleLevels();
  {
    std::ofstream(dir_ / "levels.txt") << Describe(levels);
  }
  // Every style the reference writes takes the direct path, and it answers as the graph does.
  for (std::string style : {"", " untyped", " shared", " renamed", " untyped shared", " shared renamed", " untyped shared renamed"}) {
    SCOPED_TRACE("style:" + style);
    Peer("write " + (dir_ / "levels.txt").string() + " " + dir_.string() + style);
    for (size_t i = 0; i < levels.size(); ++i) {
      bool direct = false;
      EXPECT_TRUE(testing::SameAsGeneralReader(testing::ReadBytes(dir_ / (std::to_string(i) + ".bin")), &direct)) << "level " << i;
      EXPECT_TRUE(direct) << "level " << i;
    }
  }
}

TEST_F(PeerTest, TheReferenceReadsWhatWeWrite) {
  auto levels = SampleLevels();
  std::string files;
  for (size_t i = 0; i < levels.size(); ++i) {
    fs::path path = dir_ / ("ours" + std::to_string(i) + ".bytes");
    auto bytes = WriteLevel(levels[i]);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    files.append(" ").append(path.string());
  }
  EXPECT_EQ(Peer("read" + files), Describe(levels));
}

// Names in the class and values in the object run in parallel, so a name's index picks the value.
// The result refers into the graph and must not outlive it; a missing name fails the test and
// gives an empty static value.
const Value& MemberOf(const Graph& g, const Object& o, std::string_view name) {
  const ClassInfo& info = g.ClassOf(o);
  for (size_t i = 0; i < info.memberNames.size(); ++i)
    if (info.memberNames[i] == name) return g.ValuesOf(o)[i];
  ADD_FAILURE() << "no member " << name;
  static Value none;
  return none;
}

// Follows a reference by id. A broken one is recorded as a failure and answered with an empty
// static object, so there is no null to dereference.
const Object& Target(const Graph& g, const Value& v) {
  EXPECT_EQ(v.kind, Value::Kind::Reference);
  const Object* o = g.Find(v.id);
  EXPECT_NE(o, nullptr);
  static Object none;
  return o ? *o : none;
}

// A graph with the records that level files never use: primitive, string and object arrays,
// null runs, a rectangular array, boxed and typed primitives, a system class, a struct and a cycle.
TEST_F(PeerTest, GeneralGraphsReadAsTheReferenceWroteThem) {
  // The untyped style leaves out member types, and without them a primitive's size in the stream
  // is unknown, so the table supplies the type by class and member name.
  static constexpr KnownMember kZooTypes[] = {
      {"Zoo", "ratio", PrimitiveType::Double}, {"Zoo", "flag", PrimitiveType::Boolean},
      {"Zoo", "letter", PrimitiveType::Char},   {"Zoo", "money", PrimitiveType::Decimal},
      {"Zoo", "when", PrimitiveType::DateTime}, {"Pair", "a", PrimitiveType::Int16},
      {"Pair", "b", PrimitiveType::Int64},      {"List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]", "_size", PrimitiveType::Int32},
      {"List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]", "_version", PrimitiveType::Int32},
  };
  for (std::string style : {"", " untyped"}) {
    SCOPED_TRACE("style:" + style);
    fs::path file = dir_ / "zoo.bin";
    Peer("zoo " + file.string() + style);
    auto bytes = testing::ReadBytes(file);
    auto read = ReadGraph(bytes, kZooTypes);
    ASSERT_TRUE(read.ok()) << read.error();
    const Graph& g = read.value();
    const Object& zoo = *g.Find(g.rootId);
    ASSERT_EQ(g.ClassOf(zoo).name, "Zoo");

    const Object& numbers = Target(g, MemberOf(g, zoo, "numbers"));
    ASSERT_EQ(g.ValuesOf(numbers).size(), 3u);
    EXPECT_EQ(g.ValuesOf(numbers)[1].integer, -2);
    EXPECT_EQ(g.ValuesOf(numbers)[2].integer, INT32_MAX);

    const Object& words = Target(g, MemberOf(g, zoo, "words"));
    ASSERT_EQ(g.ValuesOf(words).size(), 4u);  // "one", a run of two nulls, "one" again, "zwölf"
    EXPECT_EQ(g.Text(Target(g, g.ValuesOf(words)[0]).text), "one");
    EXPECT_EQ(g.ValuesOf(words)[1].kind, Value::Kind::Null);
    // A run of nulls is one value with a count, so these five elements take four values.
    EXPECT_EQ(g.ValuesOf(words)[1].nullCount, 2u);
    EXPECT_EQ(g.ValuesOf(words)[2].id, g.ValuesOf(words)[0].id);
    EXPECT_EQ(g.Text(Target(g, g.ValuesOf(words)[3]).text), "zw\xC3\xB6lf");

    const Object& sparse = Target(g, MemberOf(g, zoo, "sparse"));
    EXPECT_EQ(std::vector<int32_t>(g.LengthsOf(sparse).begin(), g.LengthsOf(sparse).end()), std::vector<int32_t>{300});
    ASSERT_EQ(g.ValuesOf(sparse).size(), 3u);
    // 300 elements in three values: one at the start, a run of 298 nulls and one at the end.
    EXPECT_EQ(g.ValuesOf(sparse)[1].nullCount, 298u);
    EXPECT_EQ(g.ValuesOf(sparse)[2].primitive, PrimitiveType::Single);
    EXPECT_EQ(g.ValuesOf(sparse)[2].real, 3.5);

    const Object& grid = Target(g, MemberOf(g, zoo, "grid"));
    EXPECT_EQ(std::vector<int32_t>(g.LengthsOf(grid).begin(), g.LengthsOf(grid).end()), (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(g.ValuesOf(grid).size(), 6u);
    // The 2 × 3 array is stored flat, and index 5 is its last element.
    EXPECT_EQ(g.ValuesOf(grid)[5].integer, 6);

    EXPECT_EQ(MemberOf(g, zoo, "boxed").integer, 42);
    EXPECT_EQ(MemberOf(g, zoo, "ratio").real, 0.1);
    EXPECT_EQ(MemberOf(g, zoo, "flag").integer, 1);
    EXPECT_EQ(g.Text(MemberOf(g, zoo, "letter").text), "\xC3\xA9");
    EXPECT_EQ(g.Text(MemberOf(g, zoo, "money").text), "12.5");
    // The top two bits of a DateTime hold its kind; the mask leaves the 62 bits of ticks.
    EXPECT_EQ(MemberOf(g, zoo, "when").integer & 0x3FFFFFFFFFFFFFFF, 630822816000000000LL);

    const Object& a = Target(g, MemberOf(g, zoo, "loop"));
    const Object& b = Target(g, MemberOf(g, a, "next"));
    EXPECT_EQ(g.Text(Target(g, MemberOf(g, b, "name")).text), "b");
    EXPECT_EQ(MemberOf(g, b, "next").id, a.id);

    const Object& pair = Target(g, MemberOf(g, zoo, "pair"));
    EXPECT_EQ(MemberOf(g, pair, "a").integer, -7);
    // 2 to the 40th needs more than 32 bits, so a value cut short would show.
    EXPECT_EQ(MemberOf(g, pair, "b").integer, int64_t(1) << 40);

    const Object& list = Target(g, MemberOf(g, zoo, "list"));
    EXPECT_EQ(g.ClassOf(list).libraryId, 0);  // a system class has no library
    EXPECT_EQ(MemberOf(g, list, "_size").integer, 2);

    const Object& raw = Target(g, MemberOf(g, zoo, "raw"));
    ASSERT_EQ(g.ValuesOf(raw).size(), 2u);
    // Bytes are unsigned; a sign-extended read would give -1.
    EXPECT_EQ(g.ValuesOf(raw)[1].integer, 255);
  }
}

}  // namespace
}  // namespace rp::nrbf
