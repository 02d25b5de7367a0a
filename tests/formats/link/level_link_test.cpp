// Level codes: every level of the pack goes through a code and back unchanged, and a code that
// is damaged, too long, of another version or beyond what a level can be is refused with a reason.
#include "formats/link/level_link.h"

#include <gtest/gtest.h>

#include "formats/nrbf/level.h"
#include "tests/support/fixtures.h"

namespace {

using rp::link::DecodeLevel;
using rp::link::EncodeLevel;

TEST(LevelLink, EveryPackLevelGoesThroughItsCodeUnchanged) {
  auto dir = rp::testing::SourceDir() / "assets" / "levels";
  int levels = 0;
  // Counts up from 1 and stops at the first number without a file, so a gap in the numbering hides
  // the levels after it.
  for (int n = 1; std::filesystem::exists(dir / ("data" + std::to_string(n) + ".bytes")); ++n, ++levels) {
    auto level = rp::nrbf::ReadLevel(rp::testing::ReadBytes(dir / ("data" + std::to_string(n) + ".bytes")));
    ASSERT_TRUE(level) << n << ": " << level.error();
    auto code = EncodeLevel(level.value());
    ASSERT_TRUE(code) << n << ": " << code.error();
    EXPECT_LT(code.value().size(), 400u) << n;
    // These characters need no escaping in a link's query, and the list leaves out the padding
    // sign.
    EXPECT_EQ(code.value().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    auto back = DecodeLevel(code.value());
    ASSERT_TRUE(back) << n << ": " << back.error();
    EXPECT_EQ(back.value(), level.value()) << n;
  }
  // Without this, a missing folder or an early gap would end the loop at once and the test would
  // pass having checked little or nothing.
  EXPECT_GE(levels, 100);
}

// A round trip still passes when encoder and decoder change together; the literal here does not,
// so it catches a change of format that would break codes already shared. The post has two slots
// listed from the top: an empty one, then the hoop.
TEST(LevelLink, ALevelOfOneHoopHasAFixedCode) {
  rp::nrbf::Level level{{{rp::nrbf::kNullColor, 3}}, {{1.5f, -2.0f}}};
  auto code = EncodeLevel(level);
  ASSERT_TRUE(code);
  EXPECT_EQ(code.value(), "AQECATAAAMA_AAAAwBYyJXk");
}

TEST(LevelLink, CodesThatAreNoLevelAreRefusedWithTheirReason) {
  rp::nrbf::Level level{{{rp::nrbf::kNullColor, 3}}, {{1.5f, -2.0f}}};
  std::string good = EncodeLevel(level).value();
  std::string flipped = good;
  // Picks a letter that differs from the one there, so the code really changes.
  flipped[6] = flipped[6] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string code;
    // A part of the expected message, so that a code must fail for its own cause and not just
    // fail.
    const char* reason;
  } cases[] = {
      {"empty", "", "too short"},
      {"one character changed", flipped, "checksum"},
      {"cut short", good.substr(0, good.size() - 3), "damaged"},
      {"a character outside the alphabet", good.substr(0, 5) + "+" + good.substr(6), "not base64url"},
      {"padding", good + "=", "not base64url"},
      {"too long", std::string(rp::link::kMaxCodeChars + 1, 'A'), "too long"},
      {"another version", "AgEBAAAAAAAAAAAADuyiuQ", "version 2"},
      {"colour twelve", "AQEBAcAAAMA_AAAAwI2XMXY", "colour 12"},
      {"no posts", "AQC-I8JY", "0 posts"},
      {"bytes after the last post", "AQEBAAAAAAAAAAAAAKgMyYg", "after its last post"},
  };
  for (const auto& c : cases) {
    auto r = DecodeLevel(c.code);
    ASSERT_FALSE(r) << c.what;
    EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.what << ": " << r.error();
  }
  // Every single character changed anywhere is caught.
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    // The swap always yields another character. The last one counts too, though two of its bits
    // are spare: 23 characters carry 138 bits for 17 bytes.
    bad[i] = bad[i] == 'z' ? 'y' : 'z';
    EXPECT_FALSE(DecodeLevel(bad)) << i;
  }
}

// The encoder checks the level itself, so that no code is handed out for one that breaks the
// rules: as many positions as posts, empty slots above the hoops, and colours and slot counts
// within their limits.
TEST(LevelLink, LevelsNoCodeCanHoldAreRefused) {
  using rp::nrbf::kNullColor;
  struct Case {
    const char* what;
    rp::nrbf::Level level;
  } cases[] = {
      {"no posts", {{}, {}}},
      {"a position missing", {{{kNullColor, 1}}, {}}},
      {"a hoop above an empty slot", {{{1, kNullColor}}, {{0, 0}}}},
      {"colour twelve", {{{12}}, {{0, 0}}}},
      {"a post of no room", {{{}}, {{0, 0}}}},
      {"a post of seventeen slots", {{std::vector<int32_t>(17, 1)}, {{0, 0}}}},
  };
  for (const auto& c : cases) EXPECT_FALSE(EncodeLevel(c.level)) << c.what;
}

}  // namespace

// The parameter may follow a question mark, an ampersand or a hash, and its value ends at the next
// ampersand. An empty value gives an empty code, while text without the parameter comes back
// whole, which is how a bare code passes through.
TEST(LevelLink, TheCodeIsFoundInAWholeLinkOrStandsAlone) {
  const std::string code = "AQECATAAAMA_AAAAwBYyJXk";
  struct Case {
    std::string given, code;
  } cases[] = {
      {code, code},
      {"https://example.org/ringpeg/?play=" + code, code},
      {"http://127.0.0.1:8080/?seed=3&play=" + code + "&verbose", code},
      {"https://example.org/#play=" + code, code},
      {"https://example.org/?play=", ""},
      // "play=" inside another parameter's value is not the code's parameter.
      {"https://example.org/?x=play=" + code, "https://example.org/?x=play=" + code},
  };
  for (const auto& c : cases) EXPECT_EQ(rp::link::CodeOfLink(c.given), c.code) << c.given;
  // Carries one link all the way to a level, to show that the extracted text is what the decoder
  // takes.
  auto level = DecodeLevel(rp::link::CodeOfLink(cases[1].given));
  ASSERT_TRUE(level) << level.error();
  EXPECT_EQ(level.value().vialContents.size(), 1u);
}
