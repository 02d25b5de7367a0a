/*
 * Flag parsing is checked in-process by handing ParseOptions a list of arguments and reading back
 * its options and error text; exit statuses and start-up are checked by running the built binary
 * through the shell. Those runs find the binary through RINGPEG_BINARY_DIR, which must be set
 * because its value goes straight into a std::string. The damaged-settings test plants a bad
 * settings.db, makes one short headless run, then reads what is left in the temporary folder: the
 * captured stderr, the log and the set-aside file.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace app {
namespace {

TEST(Options, FlagsAndTheirValues) {
  auto r = ParseOptions({"--headless", "--autoplay", "--frames", "0", "--level", "3", "--levels", "30", "--seed",
                         "18446744073709551615", "--data-dir", "/tmp/x", "--bridge-url", "http://127.0.0.1:9"});
  // Stops the test on a parse error, since the optionals below are dereferenced and could then be
  // empty.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless && r.options.autoplay);
  EXPECT_EQ(*r.options.frames, 0);
  EXPECT_EQ(*r.options.level, 3);
  EXPECT_EQ(*r.options.levels, 30);
  // The largest 64-bit unsigned value, 2^64 - 1: a parse through a signed or floating type would
  // not give it back exactly.
  EXPECT_EQ(*r.options.seed, 18446744073709551615ull);
  EXPECT_EQ(r.options.dataDir, std::optional<std::string>("/tmp/x"));
  EXPECT_EQ(ParseOptions({"--language", "pt-BR"}).options.language, "pt-BR");
}

TEST(Options, BadLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Zero is refused for --level though --frames takes it, and --autoplay fails only for want of
  // --headless beside it.
  for (const Case& c : {Case{{"--bogus"}, "unknown flag: --bogus"}, Case{{"--frames"}, "--frames needs a number"},
                        Case{{"--frames", "ten"}, "--frames: not a valid number: ten"},
                        Case{{"--level", "0"}, "--level: not a valid number: 0"},
                        Case{{"--level", "-2"}, "--level: not a valid number: -2"},
                        Case{{"--autoplay"}, "--autoplay runs headless: add --headless"},
                        Case{{"--language", "pt"}, "--language: not one of the game's languages (en, es, pt-BR, fr, de, ru): pt"},
                        Case{{"--language"}, "--language needs a language: en, es, pt-BR, fr, de or ru"}})
    EXPECT_EQ(ParseOptions(c.args).error, c.error);
}

// The program itself: a bad flag is a usage error with status 2, --help succeeds.
TEST(Player, ExitStatusOfBadFlagsAndHelp) {
  std::string exe = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg";
  // std::system gives a wait status, not the exit code, so WEXITSTATUS has to extract the 2.
  EXPECT_EQ(WEXITSTATUS(std::system((exe + " --frames x >/dev/null 2>&1").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((exe + " --help >/dev/null 2>&1").c_str())), 0);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A damaged settings file: the game starts from defaults, says so, and keeps the old file aside.
TEST(Player, StartsFromDefaultsBesideADamagedSettingsFile) {
  rp::testing::TempDir data;
  {
    // The inner block closes the stream, so the bytes are written out before the player starts.
    std::ofstream f(data.Path() / "settings.db", std::ios::binary);
    f << "this is not a database, but a player's progress might be in here";
  }
  std::string exe = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/app/ringpeg";
  std::string log = (data.Path() / "stderr.txt").string();
  int status = std::system((exe + " --headless --frames 5 --data-dir " + data.Path().string() + " 2>" + log).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The terminal shows the error and not the level start's lines, which the log file keeps.
  std::string terminal = read(log), text = read(data.Path() / "ringpeg.log");
  EXPECT_NE(terminal.find("settings.db.damaged-"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("data vialcontests: 3"), std::string::npos) << terminal;
  // Level 1, the three-post tutorial, is what a fresh start builds.
  EXPECT_NE(text.find("data vialcontests: 3"), std::string::npos) << "the game did not start from level 1:\n" << text;
  int kept = 0;
  // The end of the name is not fixed here, so the copy is found by its prefix; it must open with
  // the planted text.
  for (auto& e : std::filesystem::directory_iterator(data.Path()))
    if (e.path().filename().string().rfind("settings.db.damaged-", 0) == 0) {
      std::ifstream old(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes.rfind("this is not a database", 0), 0u);
      ++kept;
    }
  EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace app
