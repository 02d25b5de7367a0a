#include "engine/text/font_atlas.h"
#include "engine/text/utf8.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace rp {
namespace {

const FontAtlas& Font() {
  static FontAtlas font = [] {
    auto f = FontAtlas::Load(std::filesystem::path(RINGPEG_TEST_ART_DIR) / "font.ttf");
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? std::move(f.value()) : FontAtlas{};
  }();
  return font;
}

struct Box {
  glm::vec2 min{1e9f}, max{-1e9f};
};
Box Extent(const std::vector<GlyphQuad>& qs) {
  Box b;
  for (auto& q : qs) {
    b.min = glm::min(b.min, q.min);
    b.max = glm::max(b.max, q.max);
  }
  return b;
}

// Only a regular font file of bounded size is read: a FIFO or a device never hangs the bake or
// fills memory.
TEST(FontAtlas, LoadErrorsSayWhatWasWrong) {
  rp::testing::TempDir dir;
  std::filesystem::create_directory(dir / "folder.ttf");
  ASSERT_EQ(mkfifo((dir / "fifo.ttf").c_str(), 0644), 0);
  {
    std::ofstream big(dir / "big.ttf", std::ios::binary);
    big.seekp(9 << 20);
    big.put('x');
  }
  struct Case {
    std::filesystem::path file;
    std::string error;
  };
  const Case cases[] = {
      {"/nonexistent/font.ttf", "cannot read the font: cannot open /nonexistent/font.ttf: No such file or directory"},
      {std::filesystem::path(RINGPEG_TEST_ART_DIR) / "slices.txt", "not a TrueType font"},
      {dir / "folder.ttf", "is a folder, not a file"},
      {dir / "fifo.ttf", "fifo.ttf is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {dir / "big.ttf", "is larger than the limit of 8388608 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto font = FontAtlas::Load(c.file);
    ASSERT_FALSE(font.ok());
    EXPECT_NE(font.error().find(c.error), std::string::npos) << font.error();
  }
}

TEST(FontAtlas, AlignmentPlacesTheBlockInsideTheRect) {
  TextLayoutDef d;
  d.fontSize = 40;
  d.rectMin = {0, 0};
  d.rectSize = {600, 300};
  struct Case {
    TextAlignment a;
    int col, row;  // 0 left/top, 1 centre, 2 right/bottom
  } cases[] = {{TextAlignment::UpperLeft, 0, 0},  {TextAlignment::MiddleCenter, 1, 1}, {TextAlignment::LowerRight, 2, 2},
               {TextAlignment::UpperRight, 2, 0}, {TextAlignment::LowerLeft, 0, 2}};
  for (auto& c : cases) {
    d.alignment = c.a;
    Box b = Extent(Font().Layout("level 12", d));
    float cx = (b.min.x + b.max.x) / 2, cy = (b.min.y + b.max.y) / 2;
    SCOPED_TRACE(int(c.a));
    if (c.col == 0) {
      EXPECT_LT(b.min.x, 10);
    }
    if (c.col == 1) {
      EXPECT_NEAR(cx, 300, 8);
    }
    if (c.col == 2) {
      EXPECT_GT(b.max.x, 590);
    }
    if (c.row == 0) {
      EXPECT_GT(b.max.y, 270);
    }
    if (c.row == 1) {
      EXPECT_NEAR(cy, 150, 12);
    }
    if (c.row == 2) {
      EXPECT_LT(b.min.y, 30);
    }
    // Glyph quads carry the distance field's margin of a few units around the letters.
    EXPECT_LE(b.max.x, 606);
    EXPECT_GE(b.min.x, -6);
  }
}

TEST(FontAtlas, LinesBreakAtNewlinesAndWrapAtSpacesToTheWidth) {
  TextLayoutDef d;
  d.fontSize = 50;
  d.rectSize = {10000, 1000};
  Box one = Extent(Font().Layout("Tap a post", d));
  Box two = Extent(Font().Layout("Tap a post\nthen another", d));
  EXPECT_GT(two.max.y - two.min.y, (one.max.y - one.min.y) + 40) << "a newline makes a second line";
  float width = Font().MeasureLine("Tap a post to lift its top hoop", 50);
  d.rectSize = {width * 0.6f, 1000};
  Box wrapped = Extent(Font().Layout("Tap a post to lift its top hoop", d));
  EXPECT_LE(wrapped.max.x - wrapped.min.x, width * 0.6f + 0.5f);
  EXPECT_GT(wrapped.max.y - wrapped.min.y, (one.max.y - one.min.y) + 40) << "the long line wraps";
  // Every letter survives the wrap: only spaces have no quad.
  EXPECT_EQ(Font().Layout("Tap a post to lift its top hoop", d).size(), std::string("Tapaposttoliftitstophoop").size());
}

TEST(FontAtlas, RichTextTagsColourTheirLettersAndDoNotShow) {
  TextLayoutDef d;
  d.rich = true;
  d.color = {1, 1, 1, 0.5f};
  auto qs = Font().Layout("a<color=#ff0000>bc</color>d<b>e</b><unknown>", d);
  // a b c d e and the nine letters of an unknown tag, which is shown as it stands.
  ASSERT_EQ(qs.size(), 5u + std::string("<unknown>").size());
  EXPECT_EQ(qs[0].color, Color(1, 1, 1, 0.5f));
  EXPECT_EQ(qs[1].color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(qs[2].color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(qs[3].color, Color(1, 1, 1, 0.5f));
  d.rich = false;
  EXPECT_EQ(Font().Layout("a<b>c", d).size(), 5u) << "plain labels show markup as text";
}

TEST(FontAtlas, Utf8DecodesAndBadBytesBecomeReplacements) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9z"), (std::u32string{U'a', 0xE9, U'z'}));
  EXPECT_EQ(DecodeUtf8("\xE2\x80\xA6"), std::u32string{0x2026});
  EXPECT_EQ(DecodeUtf8("x\xC3"), (std::u32string{U'x', 0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xFF" "a"), (std::u32string{0xFFFD, U'a'}));
  EXPECT_EQ(DecodeUtf8("\xC3(" ), (std::u32string{0xFFFD, U'('}));
}

}  // namespace
}  // namespace rp
