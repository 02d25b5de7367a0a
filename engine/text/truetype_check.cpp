/*
 * Walks the raw bytes of a TrueType font and yields either a few facts about it or an error naming
 * the first thing found out of place. CheckTrueType makes a Checker over the bytes, and its Run
 * goes from header to table directory to the tables, each step relying on spans and counts that
 * earlier steps have proved. Outlines take two passes: the first stores a simple glyph's vertex
 * count or a composite glyph's parts, the second adds the parts up. A failed check throws a
 * Failure, so the checks return no status, and CheckTrueType turns it into the returned error.
 */
#include "engine/text/truetype_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace rp {
namespace {

// Outlines the reader builds: enough for any letter of a real font, and a bound on what one
// glyph of a damaged one can make it allocate and walk.
constexpr int kMaxVertices = 1 << 14;
constexpr int kMaxComponentDepth = 8;

// A span of the file with reads that say whether they fit; every offset is relative to it.
class Span {
 public:
  // An empty span, needed so that glyphData_ can be resized before its entries are filled in.
  Span() = default;
  Span(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  // Subtracts instead of adding, so a huge offset or length cannot wrap round. With size 10, at 8
  // and 3 bytes, 10 - 8 leaves 2 and the answer is false; an offset past the end fails before the
  // subtraction.
  bool Has(uint64_t at, uint64_t bytes) const { return at <= size_ && bytes <= size_ - at; }
  // Font numbers are big-endian, so the bytes 0x01 0x02 give 0x0102 on any host. Neither this nor
  // the other reads test the bounds: the caller must have asked Has or Need first.
  uint16_t U16(size_t at) const { return uint16_t(data_[at] << 8 | data_[at + 1]); }
  int16_t S16(size_t at) const { return int16_t(U16(at)); }
  uint32_t U32(size_t at) const { return uint32_t(U16(at)) << 16 | U16(at + 2); }
  uint8_t U8(size_t at) const { return data_[at]; }
  const uint8_t* data() const { return data_; }
  // Shares the bytes and checks nothing, so the range must already be known to fit. Offsets into
  // the result start again from 0.
  Span Sub(size_t at, size_t bytes) const { return Span(data_ + at, bytes); }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Carries the message from the failed check up to CheckTrueType. It is not a std::exception, so a
// handler for that type would miss it.
struct Failure {
  std::string why;
};

[[noreturn]] void Refuse(std::string why) { throw Failure{std::move(why)}; }

// Has with a refusal attached, for the places where a generic message is enough. After it returns,
// reads inside that range are in bounds.
void Need(const Span& s, uint64_t at, uint64_t bytes, const char* what) {
  if (!s.Has(at, bytes)) Refuse(std::string(what) + " runs past the end of its table");
}

class Checker {
 public:
  // Keeps a view and no copy, so the vector must outlive the Checker and stay unchanged.
  explicit Checker(const std::vector<uint8_t>& font) : file_(font.data(), font.size()) {}

  TrueTypeFacts Run() {
    if (file_.size() < 12) Refuse("shorter than a font's header");
    if (file_.size() > kMaxFontBytes) Refuse("larger than the limit of " + std::to_string(kMaxFontBytes) + " bytes");
    uint32_t tag = file_.U32(0);
    if (tag != 0x00010000u && tag != 0x74727565u /* "true" */)
      Refuse("not a TrueType font with glyph outlines (a collection, a font of another kind, or damaged)");
    // Has to come before any Find or Required, since those read directory entries and cut out
    // tables without testing bounds.
    CheckDirectory();
    Span head = Required("head"), maxp = Required("maxp"), hhea = Required("hhea"), hmtx = Required("hmtx");
    Span cmap = Required("cmap"), loca = Required("loca"), glyf = Required("glyf");

    // 54 bytes cover both fields read below, the units per em at 18 and the index format at 50.
    if (head.size() < 54) Refuse("the 'head' table is too short");
    uint16_t unitsPerEm = head.U16(18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) Refuse("units per em " + std::to_string(unitsPerEm) + " is not from 16 to 16384");
    int16_t locFormat = head.S16(50);
    if (locFormat != 0 && locFormat != 1) Refuse("glyph index format " + std::to_string(locFormat) + " is neither 0 nor 1");

    if (maxp.size() < 6) Refuse("the 'maxp' table is too short");
    glyphs_ = maxp.U16(4);
    if (glyphs_ < 1) Refuse("the font has no glyphs");

    if (hhea.size() < 36) Refuse("the 'hhea' table is too short");
    uint16_t longMetrics = hhea.U16(34);
    if (longMetrics < 1 || longMetrics > glyphs_)
      Refuse("metrics for " + std::to_string(longMetrics) + " glyphs of " + std::to_string(glyphs_));
    // The first longMetrics glyphs take 4 bytes each and the rest 2. With 100 glyphs and 40 long
    // metrics that is 160 + 120 = 280 bytes. The test above keeps the subtraction from going
    // negative.
    if (!hmtx.Has(0, 4ull * longMetrics + 2ull * (glyphs_ - longMetrics))) Refuse("the 'hmtx' table is too short for its glyphs");

    CheckGlyphIndex(loca, glyf, locFormat);
    CheckCharacterMap(cmap);
    // The reader kerns from GPOS when the font has one and only otherwise from 'kern'.
    if (auto gpos = Find("GPOS")) CheckPositioning(*gpos);
    else if (auto kern = Find("kern")) CheckKerning(*kern);

    TrueTypeFacts facts;
    facts.glyphs = glyphs_;
    // Comes after CheckGlyphIndex, which fills the counts and parts that Vertices adds up. Each
    // glyph is measured, so the maximum covers composites too.
    for (int g = 0; g < glyphs_; ++g) facts.mostVertices = std::max(facts.mostVertices, Vertices(g, 0));
    return facts;
  }

 private:
  void CheckDirectory() {
    uint16_t tables = file_.U16(4);
    if (tables == 0 || !file_.Has(12, 16ull * tables)) Refuse("its table directory runs past the end of the file");
    for (uint16_t i = 0; i < tables; ++i) {
      size_t entry = 12 + 16u * i;
      uint32_t offset = file_.U32(entry + 8), length = file_.U32(entry + 12);
      if (!file_.Has(offset, length)) {
        // Five zeroed bytes for a four-byte name, so the string is always terminated.
        char name[5] = {};
        std::memcpy(name, file_.data() + entry, 4);
        Refuse(std::string("the '") + name + "' table runs past the end of the file");
      }
    }
  }

  // The first entry of that name, as the reader takes it.
  std::optional<Span> Find(const char* name) const {
    uint16_t tables = file_.U16(4);
    for (uint16_t i = 0; i < tables; ++i) {
      size_t entry = 12 + 16u * i;
      if (std::memcmp(file_.data() + entry, name, 4) == 0) return file_.Sub(file_.U32(entry + 8), file_.U32(entry + 12));
    }
    return std::nullopt;
  }

  // Refuses an empty table as well as a missing one. The optional tables go through Find directly
  // and may come back empty, which the first Need of their own check then refuses.
  Span Required(const char* name) const {
    auto t = Find(name);
    if (!t) Refuse(std::string("no '") + name + "' table");
    if (t->size() == 0) Refuse(std::string("the '") + name + "' table is empty");
    return *t;
  }

  void CheckGlyphIndex(const Span& loca, const Span& glyf, int format) {
    size_t entry = format == 0 ? 2 : 4;
    // The index has one entry more than there are glyphs, because glyph g runs from entry g to
    // entry g + 1. Two equal entries mean a glyph without data.
    if (!loca.Has(0, entry * (size_t(glyphs_) + 1))) Refuse("the glyph index is shorter than its " + std::to_string(glyphs_) + " glyphs");
    // The short format stores half the offset, so a stored 50 means byte 100; the long format
    // stores the offset itself.
    auto at = [&](int g) -> uint64_t { return format == 0 ? uint64_t(loca.U16(size_t(g) * 2)) * 2 : loca.U32(size_t(g) * 4); };
    glyphData_.resize(size_t(glyphs_));
    outline_.assign(size_t(glyphs_), -1);
    for (int g = 0; g < glyphs_; ++g) {
      uint64_t from = at(g), to = at(g + 1);
      if (to < from || to > glyf.size()) Refuse("glyph " + std::to_string(g) + " lies outside the 'glyf' table");
      glyphData_[size_t(g)] = glyf.Sub(size_t(from), size_t(to - from));
    }
    for (int g = 0; g < glyphs_; ++g) CheckGlyph(g);
  }

  // Settles outline_ for blank and simple glyphs. For a composite it leaves -1 and fills parts_
  // instead, which Vertices resolves later.
  void CheckGlyph(int g) {
    const Span& s = glyphData_[size_t(g)];
    std::string name = "glyph " + std::to_string(g);
    if (s.size() == 0) {
      outline_[size_t(g)] = 0;
      return;
    }
    if (s.size() < 10) Refuse(name + " is shorter than its header");
    int16_t contours = s.S16(0);
    if (s.S16(2) > s.S16(6) || s.S16(4) > s.S16(8)) Refuse(name + " has a box whose corners are swapped");
    if (contours == 0) {
      outline_[size_t(g)] = 0;
      return;
    }
    if (contours > 0) {
      size_t at = 10;
      // Two bytes for each contour's last point, plus the two of the instruction length read after
      // them.
      if (!s.Has(at, 2ull * contours + 2)) Refuse(name + "'s contour list runs past its end");
      int last = -1;
      std::vector<int> starts;
      for (int c = 0; c < contours; ++c) {
        int end = s.U16(at + 2 * size_t(c));
        // Strictly rising ends give every contour at least one point. Ends of 3 and 7 give starts
        // 0 and 4, and 8 points in all.
        if (end <= last) Refuse(name + "'s contours do not end in increasing order");
        starts.push_back(last + 1);
        last = end;
      }
      size_t points = size_t(last) + 1;
      at += 2 * size_t(contours);
      size_t instructions = s.U16(at);
      at += 2 + instructions;
      if (at > s.size()) Refuse(name + "'s instructions run past its end");
      std::vector<uint8_t> flags(points);
      for (size_t i = 0; i < points;) {
        if (at >= s.size()) Refuse(name + "'s point flags run past its end");
        uint8_t f = s.U8(at++);
        size_t repeat = 0;
        // Bit 8 says that a repeat count follows: a count of 3 sets four flags in all. The fill
        // below stops at the last point, so too large a count cannot write past the vector.
        if (f & 8) {
          if (at >= s.size()) Refuse(name + "'s point flags run past its end");
          repeat = s.U8(at++);
        }
        for (size_t k = 0; k <= repeat && i < points; ++k) flags[i++] = f;
      }
      uint64_t coordinates = 0;
      for (uint8_t f : flags) {
        // Bit 2 means a one-byte x; without it, bit 16 means x is unchanged and takes no bytes,
        // and otherwise x takes two. Bits 4 and 32 do the same for y. A flag of 0x12 thus adds 1 +
        // 2 = 3 bytes.
        coordinates += (f & 2) ? 1 : (f & 16) ? 0 : 2;
        coordinates += (f & 4) ? 1 : (f & 32) ? 0 : 2;
      }
      if (!s.Has(at, coordinates)) Refuse(name + "'s coordinates run past its end");
      // A contour that starts off the curve reads the point after its first one.
      if (starts.back() == int(points) - 1 && !(flags.back() & 1)) Refuse(name + " ends with a contour of one point off the curve");
      if (points + 2 * size_t(contours) > size_t(kMaxVertices)) Refuse(name + " has more points than the limit of " + std::to_string(kMaxVertices));
      // Two vertices are allowed per contour on top of its points, so 8 points in 2 contours count
      // as 12.
      outline_[size_t(g)] = int(points) + 2 * contours;
      return;
    }
    // Components: each placed by an offset (the reader cannot place them by matching points).
    size_t at = 10;
    for (bool more = true; more;) {
      if (!s.Has(at, 4)) Refuse(name + "'s components run past its end");
      uint16_t f = s.U16(at);
      uint16_t part = s.U16(at + 2);
      at += 4;
      if (!(f & 2)) Refuse(name + " places a component by matching points");
      // The record's length follows from its flags: two-byte or one-byte offsets, then one scale,
      // two scales or a 2x2 matrix. Flags 0x2B take 4 + 4 + 2 = 10 bytes, and bit 0x20 announces
      // another component.
      at += (f & 1) ? 4 : 2;
      at += (f & 8) ? 2 : (f & 0x40) ? 4 : (f & 0x80) ? 8 : 0;
      if (at > s.size()) Refuse(name + "'s components run past its end");
      // Vertices uses the part as an index into outline_ without a test of its own, so this check
      // must stay ahead of it.
      if (part >= glyphs_) Refuse(name + " uses glyph " + std::to_string(part) + " of " + std::to_string(glyphs_));
      parts_[g].push_back(part);
      more = f & 0x20;
    }
  }

  // The vertices the reader makes for a glyph, components expanded; refuses cycles and nesting
  // deeper than the reader should recurse.
  int Vertices(int g, int depth) {
    if (depth > kMaxComponentDepth) Refuse("glyph " + std::to_string(g) + " nests components deeper than " + std::to_string(kMaxComponentDepth));
    // The reference stays valid through the recursion because outline_ is not resized after
    // CheckGlyphIndex. The entry stays -1 until the sum is done, so a glyph that contains itself
    // keeps descending until the depth test refuses it.
    int& known = outline_[size_t(g)];
    if (known >= 0) return known;
    long total = 0;
    for (int part : parts_[g]) {
      total += Vertices(part, depth + 1);
      // Tested after every part, so the sum stays small however many parts there are. A part used
      // twice counts twice.
      if (total > kMaxVertices) Refuse("glyph " + std::to_string(g) + " has more points than the limit of " + std::to_string(kMaxVertices));
    }
    known = int(total);
    return known;
  }

  void CheckCharacterMap(const Span& cmap) {
    Need(cmap, 0, 4, "the character map");
    uint16_t tables = cmap.U16(2);
    Need(cmap, 4, 8ull * tables, "the character map's list");
    // The reader takes the last Unicode map in the list.
    std::optional<uint32_t> chosen;
    for (uint16_t i = 0; i < tables; ++i) {
      size_t record = 4 + 8u * i;
      uint16_t platform = cmap.U16(record), encoding = cmap.U16(record + 2);
      // Platform 3 with encoding 1 or 10 is Windows Unicode, and platform 0 is Unicode itself.
      // Later matches overwrite earlier ones.
      if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) chosen = cmap.U32(record + 4);
    }
    if (!chosen) Refuse("no Unicode character map");
    if (!cmap.Has(*chosen, 4)) Refuse("the character map lies outside its table");
    Span map = cmap.Sub(*chosen, cmap.size() - *chosen);
    uint16_t format = map.U16(0);
    if (format == 0) {
      uint16_t length = map.U16(2);
      if (length < 6 || !map.Has(0, length)) Refuse("the byte character map runs past its table");
    } else if (format == 6) {
      Need(map, 0, 10, "the trimmed character map");
      Need(map, 10, 2ull * map.U16(8), "the trimmed character map");
    } else if (format == 4) {
      Need(map, 0, 14, "the segment character map");
      uint16_t length = map.U16(2), segX2 = map.U16(6);
      if (!map.Has(0, length)) Refuse("the segment character map runs past its table");
      // From here on the bounds are the map's stated length, not the end of the table. A length
      // too short for the header is caught by the Need at 16 below.
      Span seg = map.Sub(0, length);
      if (segX2 < 2 || segX2 % 2) Refuse("the segment character map has " + std::to_string(segX2) + " as twice its segment count");
      size_t count = segX2 / 2;
      // Four arrays of segX2 bytes each, with two bytes of padding after the first. For 3 segments
      // segX2 is 6: ends at 14, starts at 22, deltas at 28, range offsets at 34, and the arrays
      // finish at 40.
      Need(seg, 16, 4ull * segX2, "the segment character map");
      // The reader's binary search trusts these three; only the values that belong to the count
      // keep it inside the segments.
      int log = 0;
      while ((2u << log) <= count) ++log;
      // For 3 segments the loop stops at log 1, so the fields must be 4, 1 and 6 - 4 = 2.
      uint16_t range = uint16_t(2u << log);
      if (seg.U16(8) != range || seg.U16(10) != log || seg.U16(12) != segX2 - range)
        Refuse("the segment character map's search fields do not fit its " + std::to_string(count) + " segments");
      for (size_t k = 0; k < count; ++k) {
        uint16_t end = seg.U16(14 + 2 * k), start = seg.U16(16 + segX2 + 2 * k);
        size_t rangeAt = 16 + 3 * size_t(segX2) + 2 * k;
        uint16_t rangeOffset = seg.U16(rangeAt);
        if (rangeOffset == 0 || start > end) continue;
        // A range offset counts from its own position, so the furthest read is the one for the
        // segment's last character. For 65 to 90 that is 50 bytes past the first entry. An offset
        // of 0 uses no such array, hence the skip above.
        if (!seg.Has(rangeAt + rangeOffset + 2ull * (end - start), 2))
          Refuse("segment " + std::to_string(k) + " of the character map points past its end");
      }
    } else if (format == 12 || format == 13) {
      Need(map, 0, 16, "the group character map");
      // The count is a full 32 bits, so the product has to be taken in 64 bits to keep it from
      // wrapping.
      Need(map, 16, 12ull * map.U32(12), "the group character map");
    } else {
      Refuse("a character map of format " + std::to_string(format) + ", which cannot be read");
    }
  }

  void CheckKerning(const Span& kern) {
    Need(kern, 0, 4, "the 'kern' table");
    if (kern.U16(2) < 1) return;
    Need(kern, 0, 10, "the 'kern' table");
    // Only a first subtable whose coverage field is exactly 1 has its pairs checked: six bytes
    // each from offset 18, with their number at 10.
    if (kern.U16(8) != 1) return;
    Need(kern, 0, 18, "the 'kern' table");
    Need(kern, 18, 6ull * kern.U16(10), "the 'kern' table's pairs");
  }

  // The pair adjustments of GPOS, as far as the reader follows them: lookups of type 2, their
  // coverage, and the pair sets or class tables of the one value format it reads.
  void CheckPositioning(const Span& gpos) {
    Need(gpos, 0, 4, "the 'GPOS' table");
    if (gpos.U16(0) != 1 || gpos.U16(2) != 0) return;
    Need(gpos, 0, 10, "the 'GPOS' table");
    size_t list = gpos.U16(8);
    Need(gpos, list, 2, "the 'GPOS' lookup list");
    uint16_t lookups = gpos.U16(list);
    Need(gpos, list + 2, 2ull * lookups, "the 'GPOS' lookup list");
    for (uint16_t i = 0; i < lookups; ++i) {
      // Offsets nest: the list counts from the table, a lookup from the list, and a subtable from
      // its lookup. A list at 10 with an entry of 4 puts the lookup at 14.
      size_t lookup = list + gpos.U16(list + 2 + 2u * i);
      Need(gpos, lookup, 6, "a 'GPOS' lookup");
      if (gpos.U16(lookup) != 2) continue;
      uint16_t subtables = gpos.U16(lookup + 4);
      Need(gpos, lookup + 6, 2ull * subtables, "a 'GPOS' lookup");
      for (uint16_t k = 0; k < subtables; ++k) CheckPairSubtable(gpos, lookup + gpos.U16(lookup + 6 + 2u * k));
    }
  }

  void CheckPairSubtable(const Span& gpos, size_t table) {
    Need(gpos, table, 4, "a 'GPOS' pair table");
    size_t coverage = table + gpos.U16(table + 2);
    Need(gpos, coverage, 4, "a 'GPOS' coverage table");
    long most = -1;  // the largest coverage index a glyph can get
    uint16_t coverageFormat = gpos.U16(coverage), count = gpos.U16(coverage + 2);
    if (coverageFormat == 1) {
      Need(gpos, coverage + 4, 2ull * count, "a 'GPOS' coverage table");
      most = long(count) - 1;
    } else if (coverageFormat == 2) {
      Need(gpos, coverage + 4, 6ull * count, "a 'GPOS' coverage table");
      for (uint16_t r = 0; r < count; ++r) {
        size_t range = coverage + 4 + 6u * r;
        uint16_t start = gpos.U16(range), end = gpos.U16(range + 2);
        // A range hands out consecutive indices from its start index: glyphs 10 to 14 starting at
        // index 5 reach 5 + 4 = 9.
        if (start <= end) most = std::max(most, long(gpos.U16(range + 4)) + (end - start));
      }
    }
    if (most < 0) return;  // no glyph is covered: the reader goes no further
    uint16_t format = gpos.U16(table);
    if (format == 1) {
      Need(gpos, table, 10, "a 'GPOS' pair table");
      // Value format 4 for the first glyph and none for the second means one two-byte advance
      // adjustment per pair. Tables with other formats are left without further checks.
      if (gpos.U16(table + 4) != 4 || gpos.U16(table + 6) != 0) return;
      uint16_t sets = gpos.U16(table + 8);
      // Sized by the largest coverage index, not by the table's own set count, because a covered
      // glyph's index picks the entry.
      Need(gpos, table + 10, 2ull * (uint64_t(most) + 1), "a 'GPOS' pair table's sets");
      for (long index = 0; index <= most; ++index) {
        size_t set = table + gpos.U16(table + 10 + 2 * size_t(index));
        Need(gpos, set, 2, "a 'GPOS' pair set");
        // Sets within the stated count must hold all their four-byte pairs; for an index beyond it
        // only the set's two-byte count has to fit.
        if (index < sets) Need(gpos, set + 2, 4ull * gpos.U16(set), "a 'GPOS' pair set");
      }
    } else if (format == 2) {
      Need(gpos, table, 16, "a 'GPOS' class pair table");
      if (gpos.U16(table + 4) != 4 || gpos.U16(table + 6) != 0) return;
      // The fields at 8 and 10 lead to the class tables of the first and the second glyph; both
      // must pass.
      for (size_t field : {size_t(8), size_t(10)}) {
        size_t classes = table + gpos.U16(table + field);
        Need(gpos, classes, 2, "a 'GPOS' class table");
        uint16_t classFormat = gpos.U16(classes);
        if (classFormat == 1) {
          Need(gpos, classes, 6, "a 'GPOS' class table");
          Need(gpos, classes + 6, 2ull * gpos.U16(classes + 4), "a 'GPOS' class table");
        } else if (classFormat == 2) {
          Need(gpos, classes, 4, "a 'GPOS' class table");
          Need(gpos, classes + 4, 6ull * gpos.U16(classes + 2), "a 'GPOS' class table");
        }
      }
      // One two-byte value for each combination of classes: 3 first classes and 5 second ones need
      // 30 bytes. Starting with 2ull keeps the whole product in 64 bits.
      Need(gpos, table + 16, 2ull * gpos.U16(table + 12) * gpos.U16(table + 14), "a 'GPOS' class pair table's values");
    }
  }

  Span file_;
  int glyphs_ = 0;
  std::vector<Span> glyphData_;
  std::vector<int> outline_;  // vertices per glyph; -1 until known
  // Components by composite glyph, in file order with repeats kept; simple and blank glyphs have
  // no entry.
  std::map<int, std::vector<int>> parts_;
};

}  // namespace

// Only Failure becomes an error result; other exceptions, such as a failed allocation, pass on to
// the caller.
Result<TrueTypeFacts> CheckTrueType(const std::vector<uint8_t>& font) {
  try {
    return Checker(font).Run();
  } catch (const Failure& f) {
    return Error{f.why};
  }
}

}  // namespace rp
