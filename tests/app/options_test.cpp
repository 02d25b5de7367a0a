#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace app {
namespace {

TEST(Options, FlagsAndTheirValues) {
  auto r = ParseOptions({"--headless", "--autoplay", "--frames", "0", "--level", "3", "--levels", "30", "--seed",
                         "18446744073709551615", "--data-dir", "/tmp/x", "--bridge-url", "http://127.0.0.1:9"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless && r.options.autoplay);
  EXPECT_EQ(*r.options.frames, 0);
  EXPECT_EQ(*r.options.level, 3);
  EXPECT_EQ(*r.options.levels, 30);
  EXPECT_EQ(*r.options.seed, 18446744073709551615ull);
  EXPECT_EQ(r.options.dataDir, "/tmp/x");
}

TEST(Options, BadLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  for (const Case& c : {Case{{"--bogus"}, "unknown flag: --bogus"}, Case{{"--frames"}, "--frames needs a number"},
                        Case{{"--frames", "ten"}, "--frames: not a valid number: ten"},
                        Case{{"--level", "0"}, "--level: not a valid number: 0"},
                        Case{{"--level", "-2"}, "--level: not a valid number: -2"},
                        Case{{"--autoplay"}, "--autoplay runs headless: add --headless"}})
    EXPECT_EQ(ParseOptions(c.args).error, c.error);
}

// The program itself: a bad flag is a usage error with status 2, --help succeeds.
TEST(Player, ExitStatusOfBadFlagsAndHelp) {
  std::string exe = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg";
  EXPECT_EQ(WEXITSTATUS(std::system((exe + " --frames x >/dev/null 2>&1").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((exe + " --help >/dev/null 2>&1").c_str())), 0);
}

}  // namespace
}  // namespace app
