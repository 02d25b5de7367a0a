// Files the player and the level tool are handed that are not level or scene files at all: a
// folder, a FIFO, a device, a file far too large. Each is a clear error and exit status 1, at
// once: nothing waits on a FIFO or reads a device until memory runs out. A log file that is not a
// regular file is only left off.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/prefs/settings_store.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using rp::testing::Quote;

TEST(FileReads, TheToolAndThePlayerReadOnlyRegularFilesOfBoundedSize) {
  rp::testing::TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  {
    std::ofstream big(dir / "big", std::ios::binary);
    big.seekp(9 << 20);
    big.put('x');
  }
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {(dir / "folder").string(), "is a folder, not a file"},
      {(dir / "fifo").string(), "is not a regular file"},
      {"/dev/zero", "/dev/zero is not a regular file"},
      {(dir / "big").string(), "is larger than the limit of 8388608 bytes"},
      {(dir / "missing").string(), "No such file or directory"},
  };
  std::string tool = std::string(std::getenv("RINGPEG_BINARY_DIR")) + "/tools/ringpeg-levels";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto dump = rp::testing::RunCommand("timeout 20 " + Quote(tool) + " dump " + Quote(c.path));
    EXPECT_EQ(dump.status, 1) << dump.output;
    EXPECT_NE(dump.output.find(c.error), std::string::npos) << dump.output;
    auto play = rp::testing::RunCommand("timeout 20 " + Quote(rp::testing::PlayerPath()) + " --headless --frames 5 --scene " +
                                        Quote(c.path) + " --data-dir " + Quote((dir / "data").string()));
    EXPECT_EQ(play.status, 1) << play.output;
    EXPECT_NE(play.output.find(c.error), std::string::npos) << play.output;
  }
}

// A level in the assets folder that is not a regular file of bounded size is said to be missing
// and the game goes on with another level: it neither waits on a FIFO nor reads a device.
TEST(FileReads, ALevelThatCannotBeReadIsSkippedAndTheGameGoesOn) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& file);
    std::string line;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "level asset missing: data1"},
      {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }, "level asset missing: data1"},
      {"/dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "level asset missing: data1"},
      {"over the size limit",
       [](const fs::path& f) {
         std::ofstream big(f, std::ios::binary);
         big.seekp(9 << 20);
         big.put('x');
       },
       "data1.bytes is larger than the limit of 8388608 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rp::testing::TempDir dir;
    fs::copy(fs::current_path() / "assets", dir / "assets", fs::copy_options::recursive);
    fs::remove(dir / "assets" / "levels" / "data1.bytes");
    c.make(dir / "assets" / "levels" / "data1.bytes");
    auto play = rp::testing::RunCommand("timeout 20 " + Quote(rp::testing::PlayerPath()) + " --headless --frames 5 --level 1 --assets " +
                                        Quote((dir / "assets").string()) + " --data-dir " + Quote((dir / "data").string()));
    EXPECT_EQ(play.status, 0) << play.output;
    EXPECT_NE(play.output.find(c.line), std::string::npos) << play.output;
    EXPECT_NE(play.output.find("level 1 could not be loaded; playing level "), std::string::npos) << play.output;
  }
}

// The log file beside the progress that is not a regular file: a FIFO nobody reads would hold the
// start for ever, a device would take the log. The game says so in one line, plays on without a
// log file, and keeps the progress as always.
TEST(FileReads, ALogFileThatIsNotARegularFileIsLeftOffAndTheGameGoesOn) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& file);
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }},
      {"/dev/null", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }},
      {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rp::testing::TempDir dir;
    fs::create_directory(dir / "data");
    c.make(dir / "data" / "ringpeg.log");
    auto play = rp::testing::RunCommand("timeout 20 " + Quote(rp::testing::PlayerPath()) + " --headless --frames 5 --level 3 --data-dir " +
                                        Quote((dir / "data").string()));
    EXPECT_EQ(play.status, 0) << play.output;
    size_t lines = 0;
    for (size_t at = 0; (at = play.output.find("ringpeg.log", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << play.output;
    rp::SettingsStore stored(dir / "data" / "settings.db");
    EXPECT_EQ(stored.GetInt("level", 1), 3) << "progress is kept as always";
  }
}

}  // namespace
}  // namespace app
