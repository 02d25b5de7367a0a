// Sprites whose header claims more pixels than the limits are refused from the header alone:
// the files below hold no pixels at all, so only a decode would fail on them, and the decode
// runs in a child that may add no more than 256 MB.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/gl/png_writer.h"
#include "engine/render/gl/renderer.h"
#include "tests/support/png_header.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace rp::gl {
namespace {

TEST(ImageSize, SpritesPastTheLimitsAreRefusedFromTheirHeader) {
  rp::testing::TempDir dir;
  struct Case {
    uint32_t w, h;
    std::string error;  // a part of it; empty: passes the size check (and fails to decode)
  };
  const Case cases[] = {
      {16384, 16384, "16384 by 16384 pixels, more than the limit of 4096 on a side and 4194304 pixels (16 MB decoded)"},
      {4097, 1, "4097 by 1 pixels, more than the limit"},
      {2048, 2049, "2048 by 2049 pixels, more than the limit"},
      {4096, 1024, ""},
      {2048, 2048, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " by " + std::to_string(c.h));
    std::vector<uint8_t> png = rp::testing::PngClaiming(c.w, c.h);
    ASSERT_LT(png.size(), 100u);
    std::ofstream(dir / "claim.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // 0: refused for its size as the case says; 1: another outcome.
    int outcome = rp::testing::RunInChildWithLimits({10, 256, 30}, [&] {
      DecodedSprite d = DecodeSprite(dir.Path(), "claim");
      if (!d.levels.empty()) return 1;
      bool forSize = d.error.find("more than the limit") != std::string::npos;
      if (c.error.empty()) return !forSize && d.error.find("not a readable image") != std::string::npos ? 0 : 1;
      return d.error.find(c.error) != std::string::npos && d.error.find("claim.png") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
  }
  // A real picture within the limits still decodes.
  ASSERT_TRUE(WritePng(dir / "real.png", std::vector<uint8_t>(64 * 32 * 4, 200), {64, 32}));
  DecodedSprite real = DecodeSprite(dir.Path(), "real");
  EXPECT_EQ(real.size, glm::ivec2(64, 32)) << real.error;
}

}  // namespace
}  // namespace rp::gl
