// The font atlas as a file: baked once at build time and read at start-up in a fraction of the
// time the distance fields take to make. The file carries the fingerprint of the font and of the
// bake's settings it came from, and is read only when both match and every count and size in it
// agrees with its length; otherwise the atlas is baked from the font as before.
#include "engine/text/font_atlas.h"

#include <cstring>
#include <iterator>
#include <fstream>
#include <system_error>

#include "engine/core/file_read.h"
#include "engine/core/log.h"

namespace rp {
namespace {

constexpr char kMagic[8] = {'R', 'P', 'A', 'T', 'L', 'A', 'S', '1'};
// Far above what a font of the game needs; a damaged count cannot make the reader allocate more.
constexpr uint32_t kMaxSide = 4096, kMaxGlyphs = 1 << 16, kMaxKerning = 1 << 20;

// Starts with the magic, so every file it makes says what it is.
class Writer {
 public:
  template <class T>
  void Put(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  std::vector<uint8_t> bytes{std::begin(kMagic), std::end(kMagic)};
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : bytes_(b) {}
  template <class T>
  bool Get(T& v) {
    if (bytes_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&v, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  size_t left() const { return bytes_.size() - at_; }
  const uint8_t* here() const { return bytes_.data() + at_; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

}  // namespace

Result<void> FontAtlas::Save(const std::filesystem::path& atlas) const {
  if (pixels_.size() != size_t(width_) * height_ || pixels_.empty()) return Error{"the atlas has no pixels to save"};
  Writer w;
  w.Put(fingerprint_);
  w.Put(bakePixels_);
  w.Put(ascent_);
  w.Put(descent_);
  w.Put(lineGap_);
  w.Put(uint32_t(width_));
  w.Put(uint32_t(height_));
  w.Put(uint32_t(glyphs_.size()));
  for (const auto& [cp, g] : glyphs_) {
    w.Put(cp);
    for (float f : {g.offset.x, g.offset.y, g.size.x, g.size.y, g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y, g.advance}) w.Put(f);
    w.Put(uint8_t(g.hasBitmap));
  }
  w.Put(uint32_t(kerning_.size()));
  for (const auto& [pair, k] : kerning_) {
    w.Put(pair);
    w.Put(k);
  }
  w.bytes.insert(w.bytes.end(), pixels_.begin(), pixels_.end());
  // Written beside and renamed over, so a reader never sees half a file.
  std::filesystem::path partial = atlas;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.bytes.data()), std::streamsize(w.bytes.size()));
    if (!out.flush()) return Error{"cannot write " + partial.string()};
  }
  std::error_code ec;
  std::filesystem::rename(partial, atlas, ec);
  if (ec) return Error{"cannot write " + atlas.string() + ": " + ec.message()};
  return {};
}

Result<FontAtlas> FontAtlas::LoadBaked(const std::filesystem::path& atlas, const std::filesystem::path& ttf,
                                       float bakePixels) {
  auto font = ReadRegularFile(ttf);
  if (!font.ok()) return Error{"cannot read the font: " + font.error()};
  auto read = ReadRegularFile(atlas);
  if (!read.ok()) return Error{read.error()};
  const std::vector<uint8_t>& bytes = read.value();
  Reader r(bytes);
  char magic[sizeof kMagic];
  for (char& c : magic)
    if (!r.Get(c)) return Error{atlas.string() + " is not a baked font atlas"};
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) return Error{atlas.string() + " is not a baked font atlas"};
  FontAtlas a;
  if (!r.Get(a.fingerprint_) || a.fingerprint_ != Fingerprint(font.value(), bakePixels))
    return Error{atlas.string() + " was baked from another font or with other settings"};
  uint32_t w = 0, h = 0, glyphs = 0, kerns = 0;
  auto damaged = [&atlas] { return Error{atlas.string() + " is damaged"}; };
  if (!r.Get(a.bakePixels_) || !r.Get(a.ascent_) || !r.Get(a.descent_) || !r.Get(a.lineGap_) || !r.Get(w) || !r.Get(h) ||
      !r.Get(glyphs))
    return damaged();
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || glyphs > kMaxGlyphs) return damaged();
  for (uint32_t i = 0; i < glyphs; ++i) {
    uint32_t cp = 0;
    Glyph g;
    uint8_t hasBitmap = 0;
    bool ok = r.Get(cp);
    for (float* f : {&g.offset.x, &g.offset.y, &g.size.x, &g.size.y, &g.uvMin.x, &g.uvMin.y, &g.uvMax.x, &g.uvMax.y, &g.advance})
      ok = ok && r.Get(*f);
    if (!ok || !r.Get(hasBitmap) || hasBitmap > 1) return damaged();
    g.hasBitmap = hasBitmap == 1;
    a.glyphs_[cp] = g;
  }
  if (!r.Get(kerns) || kerns > kMaxKerning) return damaged();
  for (uint32_t i = 0; i < kerns; ++i) {
    uint64_t pair = 0;
    float k = 0;
    if (!r.Get(pair) || !r.Get(k)) return damaged();
    a.kerning_[pair] = k;
  }
  if (r.left() != size_t(w) * h) return damaged();
  a.width_ = int(w);
  a.height_ = int(h);
  a.pixels_.assign(r.here(), r.here() + r.left());
  return a;
}

Result<FontAtlas> FontAtlas::LoadBakedOrBake(const std::filesystem::path& atlas, const std::filesystem::path& ttf,
                                             float bakePixels) {
  auto baked = LoadBaked(atlas, ttf, bakePixels);
  if (baked.ok()) return baked;
  Log("font: baking the glyphs now, the baked atlas is not usable (" + baked.error() + ")");
  return Load(ttf, bakePixels);
}

}  // namespace rp
