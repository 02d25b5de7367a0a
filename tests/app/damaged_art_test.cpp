// The font and the pictures the player and the font baker read, damaged, each run as the real
// program with its own bounds on time and memory: a damaged font is one line and exit status 1
// from either, never a crash; a picture whose header claims gigabytes of pixels is refused from
// the header with a line, and the game goes on without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "support/xvfb.h"
#include "tests/support/png_header.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// Truncating matters when a shorter font replaces a longer one: no old tail may remain. The
// temporary stream closes at the end of the statement, so a program started next reads the whole
// file.
void Write(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Reads a big-endian number, the byte order of TrueType files: 00 01 02 03 gives 66051. The caller
// must make sure that four bytes exist at the position.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// Finds a table's offset through the font's directory: the table count is in bytes 4 and 5, and
// 16-byte records follow from byte 12, each with its tag first and its offset 8 bytes in. For the
// third record (i = 2) the tag is at 44 and the offset at 52.
size_t TableAt(const std::vector<uint8_t>& b, const char* tag) {
  int tables = b[4] << 8 | b[5];
  for (int i = 0; i < tables; ++i)
    if (std::equal(tag, tag + 4, b.begin() + 12 + 16 * i)) return Be32(b, size_t(12 + 16 * i) + 8);
  throw std::runtime_error(std::string("no table ") + tag);
}

const fs::path kArt = RINGPEG_ART;
const rp::testing::ChildLimits kBakerLimits{30, 1024, 60};

// Counts line ends, so a last line without one is not counted.
long Lines(const std::string& s) { return std::count(s.begin(), s.end(), '\n'); }

// Rounds take turns by i % 3: a cut file, a bit flipped in the directory, a bit flipped in the
// first 64 bytes of a random table. All draws come from one generator with a fixed seed, so adding
// or removing a draw changes every later round. Exit status 0 is accepted too, because a flipped
// bit may do no harm.
TEST(DamagedArt, TheBakerBakesOrRefusesADamagedFontInOneLine) {
  const std::vector<uint8_t> good = Bytes(kArt / "font.ttf");
  rp::testing::TempDir dir;
  std::mt19937 rng(5);
  int refused = 0;
  for (int i = 0; i < 30; ++i) {
    std::vector<uint8_t> font = good;
    std::string what;
    // The new length is at most one less than the old, so something is always lost; 0, an empty
    // file, is possible.
    if (i % 3 == 0) {
      font.resize(std::uniform_int_distribution<size_t>(0, good.size() - 1)(rng));
      what = "cut to " + std::to_string(font.size());
    } else {
      // The directory and the tables' first bytes hold the counts and offsets.
      int tables = good[4] << 8 | good[5];
      size_t table = Be32(good, size_t(12 + 16 * std::uniform_int_distribution<int>(0, tables - 1)(rng)) + 8);
      size_t at = i % 3 == 1 ? std::uniform_int_distribution<size_t>(0, size_t(12 + 16 * tables))(rng)
                             : table + std::uniform_int_distribution<size_t>(0, 63)(rng);
      // The clamp keeps the index inside the file when a table starts near its end. XOR with a
      // one-bit mask always changes the byte: 0x00 with a shift of 3 becomes 0x08.
      font[std::min(at, font.size() - 1)] ^= uint8_t(1 << std::uniform_int_distribution<int>(0, 7)(rng));
      what = "a bit flipped at " + std::to_string(at);
    }
    SCOPED_TRACE(what);
    Write(dir / "font.ttf", font);
    auto r = rp::testing::RunLimited({RINGPEG_BAKER, (dir / "font.ttf").string(), (dir / "font.atlas").string()}, kBakerLimits);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.output.substr(0, 2000);
    if (r.status == 1) {
      ++refused;
      EXPECT_EQ(Lines(r.output), 1) << r.output;
      EXPECT_NE(r.output.find("font"), std::string::npos) << r.output;
    }
  }
  // Without a single refusal the checks on the error line would never have run, and the test would
  // prove nothing about them.
  EXPECT_GT(refused, 0);
}

// Each test gets its own X server and its own copy of the art, so damage never reaches the source
// files or another test.
class DamagedArtWindow : public ::testing::Test {
 protected:
  // The preload setting goes into this process's environment, which the player inherits, so it
  // must be made before Play().
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb did not start";
    rp::testing::KeepGlDriverLoadedInChildren();
    fs::copy(kArt, art_.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  rp::testing::ProcessResult Play() {
    return rp::testing::RunLimited({RINGPEG_PLAYER, "--frames", "10", "--art", art_.Path().string(), "--data-dir", (data_ / "data").string()},
                                   {60, 4096, 120});
  }
  rp::testing::Xvfb xvfb_;
  rp::testing::TempDir art_, data_;
};

TEST_F(DamagedArtWindow, ADamagedFontStopsThePlayerWithOneLine) {
  const std::vector<uint8_t> good = Bytes(kArt / "font.ttf");
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string line;
  };
  // The cut leaves the directory at the front pointing at data that is gone. Byte 2 of cmap is the
  // high byte of its record count, so 0xff claims at least 65280 records. Bytes 18 and 19 of head
  // are the units per em, a divisor when glyphs are scaled.
  const Case cases[] = {
      {"cut to two fifths", [](auto& b) { b.resize(b.size() * 2 / 5); }, "runs past the end of the file"},
      {"no room for its character map's list", [](auto& b) { b[TableAt(b, "cmap") + 2] = 0xff; }, "the character map's list runs past"},
      {"units per em of 0", [](auto& b) { b[TableAt(b, "head") + 18] = b[TableAt(b, "head") + 19] = 0; }, "units per em 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> font = good;
    c.damage(font);
    Write(art_ / "font.ttf", font);
    auto r = Play();
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("cannot draw: not a usable TrueType font: "), std::string::npos) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output.substr(0, 2000);
  }
  // The sound font, without the atlas the build baked, is baked by the player and drawn.
  Write(art_ / "font.ttf", good);
  fs::remove(art_ / "font.atlas");
  // Success here also shows that the failures above came from the damage and not from the set-up.
  auto baked = Play();
  EXPECT_EQ(baked.status, 0) << baked.output.substr(0, 2000);
}

TEST_F(DamagedArtWindow, PicturesClaimingGigabytesAreRefusedFromTheirHeader) {
  // 16384 by 16384 is 268435456 pixels, 1 GiB at four bytes each, and over both limits expected
  // below. One run covers both pictures, so neither refusal may stop the player.
  Write(art_ / "background.png", rp::testing::PngClaiming(16384, 16384));
  Write(art_ / "icon.png", rp::testing::PngClaiming(16384, 16384));
  auto r = Play();
  EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("sprite not found: background (" + (art_ / "background.png").string() +
                          ": 16384 by 16384 pixels, more than the limit of 4096 on a side"),
            std::string::npos)
      << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("window icon " + (art_ / "icon.png").string() + ": 16384 by 16384 pixels, more than the limit of 1024"),
            std::string::npos)
      << r.output.substr(0, 2000);
}

}  // namespace
}  // namespace app
