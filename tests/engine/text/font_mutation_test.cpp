// The shipped font, damaged: cut short and with bits flipped, seeded. Each damaged copy is baked
// in a child process of its own with bounds on its time and memory; it must be baked or refused
// with a line, never read past its end (the sanitizer build sees any such read), never hang and
// never abort. A few hand-made damages show that the check names what it found.
#include "engine/text/truetype_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "engine/text/font_atlas.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace rp {
namespace {

std::vector<uint8_t> ShippedFont() {
  std::ifstream in(std::filesystem::path(RINGPEG_TEST_ART_DIR) / "font.ttf", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, uint16_t(v >> 16));
  Put16(b, at + 2, uint16_t(v));
}

// The directory entry of a table: where its offset and length are written.
size_t Entry(const std::vector<uint8_t>& b, const char* tag) {
  int tables = b[4] << 8 | b[5];
  for (int i = 0; i < tables; ++i)
    if (std::equal(tag, tag + 4, b.begin() + 12 + 16 * i)) return size_t(12 + 16 * i);
  throw std::runtime_error(std::string("the shipped font has no ") + tag);
}
size_t TableAt(const std::vector<uint8_t>& b, const char* tag) { return Be32(b, Entry(b, tag) + 8); }

// 0: baked; 3: refused with a reason; anything else is a fault.
int BakeInChild(const std::vector<uint8_t>& font, const std::filesystem::path& file) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
  }
  return rp::testing::RunInChildWithLimits({30, 512, 60}, [&] {
    auto atlas = FontAtlas::Load(file);
    if (atlas.ok()) return atlas.value().width() > 0 ? 0 : 5;
    return atlas.error().find("font") != std::string::npos ? 3 : 4;
  });
}

TEST(FontCheck, TheShippedFontPasses) {
  auto facts = CheckTrueType(ShippedFont());
  ASSERT_TRUE(facts.ok()) << facts.error();
  EXPECT_GT(facts.value().glyphs, 1000);
  EXPECT_GT(facts.value().mostVertices, 10);
}

TEST(FontCheck, EachDamageIsNamed) {
  const std::vector<uint8_t> good = ShippedFont();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string error;
  };
  const Case cases[] = {
      {"cut to its header", [](auto& b) { b.resize(11); }, "shorter than a font's header"},
      {"a collection", [](auto& b) { Put32(b, 0, 0x74746366); }, "not a TrueType font with glyph outlines"},
      {"the glyph table past the end", [](auto& b) { Put32(b, Entry(b, "glyf") + 12, uint32_t(b.size())); },
       "the 'glyf' table runs past the end of the file"},
      {"no metrics", [](auto& b) { Put16(b, TableAt(b, "hhea") + 34, 0); }, "metrics for 0 glyphs of "},
      {"a glyph index format of 2", [](auto& b) { Put16(b, TableAt(b, "head") + 50, 2); }, "glyph index format 2 is neither 0 nor 1"},
      {"units per em of 0", [](auto& b) { Put16(b, TableAt(b, "head") + 18, 0); }, "units per em 0 is not from 16 to 16384"},
      {"more glyphs than the metrics hold", [](auto& b) { Put16(b, TableAt(b, "maxp") + 4, 65535); },
       "the 'hmtx' table is too short for its glyphs"},
      {"the character map's list past its table", [](auto& b) { Put16(b, TableAt(b, "cmap") + 2, 65535); },
       "the character map's list runs past the end of its table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> font = good;
    c.damage(font);
    auto checked = CheckTrueType(font);
    ASSERT_FALSE(checked.ok());
    EXPECT_NE(checked.error().find(c.error), std::string::npos) << checked.error();
  }
}

TEST(FontMutation, CutAndFlippedFontsAreBakedOrRefusedNeverReadPastTheirEnd) {
  const std::vector<uint8_t> good = ShippedFont();
  ASSERT_GT(good.size(), 100000u);
  rp::testing::TempDir dir;
  std::mt19937 rng(27);
  int refused = 0, baked = 0, cases = 0;
  auto run = [&](const std::vector<uint8_t>& font, const std::string& what) {
    SCOPED_TRACE(what);
    int outcome = BakeInChild(font, dir / "font.ttf");
    EXPECT_TRUE(outcome == 0 || outcome == 3) << "the case ended with " << outcome;
    refused += outcome == 3;
    baked += outcome == 0;
    ++cases;
  };
  // Cut short: at every table's start and end, and at seeded lengths.
  std::vector<size_t> cuts;
  int tables = good[4] << 8 | good[5];
  for (int i = 0; i < tables; ++i) {
    size_t at = Be32(good, size_t(12 + 16 * i) + 8), length = Be32(good, size_t(12 + 16 * i) + 12);
    for (size_t cut : {at, at + 2, at + length / 2, at + length - 1}) cuts.push_back(cut);
  }
  for (int i = 0; i < 40; ++i) cuts.push_back(std::uniform_int_distribution<size_t>(0, good.size() - 1)(rng));
  for (size_t cut : cuts) {
    if (cut >= good.size()) continue;
    run(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), "cut to " + std::to_string(cut) + " bytes");
  }
  // Bits flipped: in the header, the directory and the first bytes of every table, where counts
  // and offsets are, and anywhere.
  std::vector<size_t> hot;
  for (size_t at = 0; at < size_t(12 + 16 * tables); ++at) hot.push_back(at);
  for (int i = 0; i < tables; ++i) {
    size_t at = Be32(good, size_t(12 + 16 * i) + 8);
    for (size_t k = 0; k < 64 && at + k < good.size(); ++k) hot.push_back(at + k);
  }
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> font = good;
    int flips = std::uniform_int_distribution<int>(1, 4)(rng);
    std::string what = "flipped";
    for (int f = 0; f < flips; ++f) {
      size_t at = i % 2 ? hot[std::uniform_int_distribution<size_t>(0, hot.size() - 1)(rng)]
                        : std::uniform_int_distribution<size_t>(0, font.size() - 1)(rng);
      int bit = std::uniform_int_distribution<int>(0, 7)(rng);
      font[at] ^= uint8_t(1 << bit);
      what += " " + std::to_string(at) + ":" + std::to_string(bit);
    }
    run(font, what);
  }
  // Both outcomes must happen, or the damage never reached what the check guards.
  EXPECT_GT(refused, 0);
  EXPECT_GT(baked, 0);
  std::printf("%d damaged fonts: %d refused, %d baked\n", cases, refused, baked);
}

}  // namespace
}  // namespace rp
