#include "engine/text/font_atlas.h"
#include "engine/text/utf8.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace rp {
namespace {

const FontAtlas& Font() {
  // A static local is built once, on the first call. A failed load is recorded as a test failure
  // and an empty atlas stands in, so later callers still get a valid reference.
  static FontAtlas font = [] {
    auto f = FontAtlas::Load(std::filesystem::path(RINGPEG_TEST_ART_DIR) / "font.ttf");
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? std::move(f.value()) : FontAtlas{};
  }();
  return font;
}

struct Box {
  // The limits start inside out, so the first quad sets both. With no quads the box stays
  // inverted, its min far above its max.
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
  // Nobody writes to this pipe, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo((dir / "fifo.ttf").c_str(), 0644), 0);
  {
    std::ofstream big(dir / "big.ttf", std::ios::binary);
    // Seeking past the end and writing one byte gives a length of 9437185 without writing the
    // megabytes before it, and that is over the limit of 8388608.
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
    // Only a part of the message is matched, because the temporary folder's path differs between
    // runs.
    EXPECT_NE(font.error().find(c.error), std::string::npos) << font.error();
  }
}

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
  // Binary mode keeps each byte as stored. A file that cannot be opened yields an empty vector,
  // which is why callers check the size or compare with known content.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read straight after.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Kerned pairs, a wrapped line, a sign outside ASCII and an unknown one that falls back.
void ExpectSameAtlas(const FontAtlas& a, const FontAtlas& b) {
  // A failed ASSERT leaves only this helper, not the test that called it. The size checks still
  // protect the loop below from indexing past the end of the shorter list.
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  EXPECT_TRUE(a.pixels() == b.pixels());
  TextLayoutDef d;
  d.rectSize = {300, 400};
  const char* text = "AVAWAY To Wa level 12 \xC3\x97 \xE2\x80\xA6 \xE4\xB8\x80";
  auto qa = a.Layout(text, d), qb = b.Layout(text, d);
  ASSERT_EQ(qa.size(), qb.size());
  // Two empty layouts would be equal and prove nothing.
  ASSERT_FALSE(qa.empty());
  for (size_t i = 0; i < qa.size(); ++i) {
    EXPECT_EQ(qa[i].min, qb[i].min) << i;
    EXPECT_EQ(qa[i].max, qb[i].max) << i;
    EXPECT_EQ(qa[i].uvMin, qb[i].uvMin) << i;
    EXPECT_EQ(qa[i].uvMax, qb[i].uvMax) << i;
  }
  EXPECT_EQ(a.MeasureLine("AVAWAY", 40), b.MeasureLine("AVAWAY", 40));
}

// The atlas the build bakes is the one the player would bake for itself.
TEST(FontAtlas, TheBuildsBakedAtlasIsTheFontBakedAtStart) {
  const std::filesystem::path art = RINGPEG_TEST_ART_DIR;
  auto baked = FontAtlas::LoadBaked(art / "font.atlas", art / "font.ttf");
  ASSERT_TRUE(baked.ok()) << baked.error();
  ExpectSameAtlas(baked.value(), Font());
  rp::testing::TempDir dir;
  ASSERT_TRUE(Font().Save(dir / "again.atlas").ok());
  // Equal bytes mean that Save writes the same file for the same font, with nothing in it that
  // varies from run to run.
  EXPECT_TRUE(Bytes(dir / "again.atlas") == Bytes(art / "font.atlas"));
}

// A baked file that does not fit the font beside it, or is damaged, is refused with a reason, and
// the fallback bakes the font instead.
TEST(FontAtlas, AStaleOrDamagedBakedAtlasIsRefusedAndTheFontBaked) {
  const std::filesystem::path art = RINGPEG_TEST_ART_DIR;
  rp::testing::TempDir dir;
  const std::vector<uint8_t> good = Bytes(art / "font.atlas"), font = Bytes(art / "font.ttf");
  // The edits below reach byte 43, so the file must be longer than that before any of them is
  // applied.
  ASSERT_GT(good.size(), 64u);
  std::vector<uint8_t> longerFont = font;
  longerFont.push_back(0);  // the same glyphs to the reader, another file to the fingerprint
  Write(dir / "other.ttf", longerFont);
  // Each edit works on its own copy of the good file, so one case's damage cannot carry over into
  // the next.
  auto with = [&](auto edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> atlas;
    std::filesystem::path ttf;
    float bakePixels;
    std::string error;
  };
  const Case cases[] = {
      {"missing", {}, art / "font.ttf", 40, "cannot open"},
      {"another font", good, dir / "other.ttf", 40, "baked from another font or with other settings"},
      {"another size", good, art / "font.ttf", 32, "baked from another font or with other settings"},
      {"empty", std::vector<uint8_t>{}, art / "font.ttf", 40, "is not a baked font atlas"},
      {"not an atlas", with([](auto& b) { b[0] = 'X'; }), art / "font.ttf", 40, "is not a baked font atlas"},
      {"cut short", with([](auto& b) { b.resize(b.size() / 2); }), art / "font.ttf", 40, "is damaged"},
      {"a byte more", with([](auto& b) { b.push_back(7); }), art / "font.ttf", 40, "is damaged"},
      // The glyph count, after the magic, fingerprint, four metrics and the two sides.
      {"huge glyph count", with([](auto& b) { std::fill_n(b.begin() + 40, 4, uint8_t(0xFF)); }), art / "font.ttf", 40, "is damaged"},
      {"huge atlas", with([](auto& b) { std::fill_n(b.begin() + 32, 4, uint8_t(0x7F)); }), art / "font.ttf", 40, "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path file = dir / (std::string(c.name) + ".atlas");
    // The missing case has an empty atlas like the empty case, but writes no file at all, so the
    // two reach different errors.
    if (std::string(c.name) != "missing") Write(file, c.atlas);
    auto loaded = FontAtlas::LoadBaked(file, c.ttf, c.bakePixels);
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().find(c.error), std::string::npos) << loaded.error();
    // The same bad file must not stop the fallback: it needs only the font, which is readable in
    // each case.
    auto fallback = FontAtlas::LoadBakedOrBake(file, c.ttf, c.bakePixels);
    ASSERT_TRUE(fallback.ok()) << fallback.error();
    EXPECT_EQ(fallback.value().bakePixels(), c.bakePixels);
    // The shared atlas can be compared only at 40 pixels. At 32 the glyphs are baked at another
    // size, so just bakePixels() is checked.
    if (c.bakePixels == 40) ExpectSameAtlas(fallback.value(), Font());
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
  // The rect is 600 by 300 with y pointing up, so the top row ends near y = 300 and the middle is
  // (300, 150). The tolerances leave room for the quads' margins and for letters that do not fill
  // their line's height.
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
  // So wide a rect never wraps this text, which leaves the newline as the only cause of a second
  // line.
  d.rectSize = {10000, 1000};
  Box one = Extent(Font().Layout("Tap a post", d));
  Box two = Extent(Font().Layout("Tap a post\nthen another", d));
  EXPECT_GT(two.max.y - two.min.y, (one.max.y - one.min.y) + 40) << "a newline makes a second line";
  float width = Font().MeasureLine("Tap a post to lift its top hoop", 50);
  // The text needs its full width on one line, so 60 percent of it forces at least one break.
  d.rectSize = {width * 0.6f, 1000};
  Box wrapped = Extent(Font().Layout("Tap a post to lift its top hoop", d));
  EXPECT_LE(wrapped.max.x - wrapped.min.x, width * 0.6f + 0.5f);
  EXPECT_GT(wrapped.max.y - wrapped.min.y, (one.max.y - one.min.y) + 40) << "the long line wraps";
  // Every letter survives the wrap: only spaces have no quad.
  EXPECT_EQ(Font().Layout("Tap a post to lift its top hoop", d).size(), std::string("Tapaposttoliftitstophoop").size());
}

// A label asked for more than its rect holds is drawn at the largest size whose lines and letters
// stay inside it, across and up and down; one that fits keeps its size; and a larger request never
// comes out smaller than the label's own size would (a wrap that no longer fits).
TEST(FontAtlas, FitSizeKeepsTheLettersInsideTheRect) {
  struct Case {
    const char* text;
    glm::vec2 rect;
    bool wrap;
    float asked, authored;
  } cases[] = {
      {"Paused", {620, 170}, false, 100, 0},          // fits: kept
      {"level 9999", {380, 130}, false, 126, 84},     // too wide at 1.5 times
      {"play", {600, 60}, false, 126, 84},            // too tall
      {"Tap a post to lift its top hoop,\nthen tap another post to drop it", {980, 200}, true, 81, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.asked));
    TextLayoutDef d;
    d.fontSize = c.asked;
    d.rectSize = c.rect;
    d.wrap = c.wrap;
    float size = Font().FitSize(c.text, d, c.authored);
    EXPECT_LE(size, c.asked);
    d.fontSize = size;
    TextBox block;
    TextBox ink = Font().InkBox(Font().Layout(c.text, d, &block), size);
    EXPECT_LE(block.max.x - block.min.x, c.rect.x + 0.5f);
    EXPECT_GE(ink.min.y, -0.5f);
    EXPECT_LE(ink.max.y, c.rect.y + 0.5f);
    if (c.authored == 0) {
      EXPECT_EQ(size, c.asked) << "a label that fits keeps its size";
    }
    if (c.authored > 0) {
      TextLayoutDef at = d;
      at.fontSize = c.authored;
      EXPECT_GE(size, Font().FitSize(c.text, at)) << "larger text came out smaller";
    }
    // One line shrinks no further than it must: a few per cent larger it would not fit.
    if (!c.wrap && size < c.asked) {
      d.fontSize = size * 1.03f;
      ink = Font().InkBox(Font().Layout(c.text, d, &block), d.fontSize);
      EXPECT_TRUE(block.max.x - block.min.x > c.rect.x + 0.5f || ink.min.y < -0.5f || ink.max.y > c.rect.y + 0.5f)
          << "shrank further than it needed";
    }
  }
}

TEST(FontAtlas, RichTextTagsColourTheirLettersAndDoNotShow) {
  TextLayoutDef d;
  d.rich = true;
  d.color = {1, 1, 1, 0.5f};
  // Known tags leave no quads, so the indices below count visible letters only: 0 is a, 1 and 2
  // are b and c, 3 is d.
  auto qs = Font().Layout("a<color=#ff0000>bc</color>d<b>e</b><unknown>", d);
  // a b c d e and the nine letters of an unknown tag, which is shown as it stands.
  ASSERT_EQ(qs.size(), 5u + std::string("<unknown>").size());
  EXPECT_EQ(qs[0].color, Color(1, 1, 1, 0.5f));
  // The tag gives only red, green and blue. The alpha of 0.5 still comes from the label's own
  // colour.
  EXPECT_EQ(qs[1].color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(qs[2].color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(qs[3].color, Color(1, 1, 1, 0.5f));
  d.rich = false;
  EXPECT_EQ(Font().Layout("a<b>c", d).size(), 5u) << "plain labels show markup as text";
}

TEST(FontAtlas, Utf8DecodesAndBadBytesBecomeReplacements) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9z"), (std::u32string{U'a', 0xE9, U'z'}));
  EXPECT_EQ(DecodeUtf8("\xE2\x80\xA6"), std::u32string{0x2026});
  // A lead byte with nothing after it gives one replacement and the text before it survives.
  EXPECT_EQ(DecodeUtf8("x\xC3"), (std::u32string{U'x', 0xFFFD}));
  // The literal is split because a is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(DecodeUtf8("\xFF" "a"), (std::u32string{0xFFFD, U'a'}));
  // The bracket cannot continue the sequence, so the broken lead byte is replaced and the bracket
  // is still decoded on its own.
  EXPECT_EQ(DecodeUtf8("\xC3(" ), (std::u32string{0xFFFD, U'('}));
}

}  // namespace
}  // namespace rp
