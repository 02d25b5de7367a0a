// The player as a real process against data folders it cannot use, files it cannot write and
// counters at their limits. Permission cases run as an unprivileged user, since root passes every
// permission check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <functional>
#include <regex>

#include "engine/prefs/settings_store.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using rp::testing::Quote;
using rp::testing::RunCommand;
using rp::testing::TempDir;

// The search restarts one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa". Comparing with an exact count also catches a message that is printed
// twice.
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The player with a home of its own, so a use of the default folder shows.
struct Player {
  TempDir home;
  std::string prefix;  // e.g. the unprivileged-user prefix
  rp::testing::ProcessResult Run(const std::string& args) {
    // The assignments stand before the prefix, so a command in the prefix starts with them in its
    // environment and has to hand them on to the player.
    std::string env = "HOME=" + Quote(home.Path().string()) + " XDG_DATA_HOME=" + Quote((home / "xdg").string()) + " ";
    // The assets path is built from the current directory, so the tests must start in the folder
    // that holds assets. args goes in as it is, which leaves quoting to the caller.
    return RunCommand(env + prefix + Quote(rp::testing::PlayerPath()) + " --assets " +
                      Quote((fs::current_path() / "assets").string()) + " " + args);
  }
  bool DefaultFolderUsed() const { return fs::exists(home / "xdg" / "ringpeg"); }
};

TEST(DataFolder, AFolderThatCannotBeUsedKeepsProgressInMemoryAndNeverFallsBackToTheDefault) {
  TempDir dir;
  // Root's private folder, entered by the unprivileged player.
  fs::create_directories(dir / "private" / "ringpeg");
  chmod((dir / "private").c_str(), 0700);
  fs::create_directory_symlink(dir / "loop", dir / "loop");
  fs::create_directories(dir / "ok");
  std::string skip;
  std::string unprivileged = rp::testing::Unprivileged(&skip);
  struct Case {
    const char* what;
    std::string dataDir;
    bool unprivileged;
  };
  const Case cases[] = {
      {"no permission", (dir / "private" / "ringpeg").string(), true},
      {"symbolic link loop", (dir / "loop" / "ringpeg").string(), false},
      {"path part over 255 characters", (dir / std::string(300, 'a')).string(), false},
      {"empty folder name", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged && !skip.empty()) {
      std::printf("skipped \"%s\": %s\n", c.what, skip.c_str());
      continue;
    }
    Player player;
    rp::testing::GiveToNobody(player.home.Path());
    player.prefix = c.unprivileged ? unprivileged : "";
    auto r = player.Run("--headless --frames 5 --data-dir " + Quote(c.dataDir));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(CountOf(r.output, "progress is kept in memory only, for this run"), 1) << r.output;
    EXPECT_EQ(CountOf(r.output, "progress is kept in /"), 0) << r.output;
    EXPECT_FALSE(player.DefaultFolderUsed());
  }
  // A usable folder says where progress is (an information line: the terminal shows it with --verbose).
  Player player;
  auto r = player.Run("--headless --frames 5 --verbose --data-dir " + Quote((dir / "ok").string()));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(CountOf(r.output, "settings: progress is kept in " + (dir / "ok" / "settings.db").string()), 1) << r.output;
  EXPECT_FALSE(player.DefaultFolderUsed());
}

TEST(DataFolder, AnAssetsFolderThatCannotBeReadIsAClearErrorNotACrash) {
  TempDir dir;
  fs::create_directory_symlink(dir / "loop", dir / "loop");
  for (const std::string& assets : {(dir / "loop" / "assets").string(), (dir / std::string(300, 'b')).string()}) {
    SCOPED_TRACE(assets);
    auto r = RunCommand(Quote(rp::testing::PlayerPath()) + " --headless --frames 5 --data-dir " +
                        Quote((dir / "data").string()) + " --assets " + Quote(assets));
    // Exactly 1 is asked for, not just any failure, so a run ended by a crash does not pass as a
    // refusal.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("assets folder not found: " + assets + " ("), std::string::npos) << r.output;
  }
}

// Two solved levels on unwritable progress: the game goes on from the stored level, the gems keep
// counting, and one line says the progress is not being saved.
TEST(DataFolder, UnwritableProgressStartsFromWhatIsStoredAndKeepsCountingInMemory) {
  std::string skip;
  std::string unprivileged = rp::testing::Unprivileged(&skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  // Mode 0555 on the folder stops new files being made beside settings.db, and mode 0444 on the
  // file stops writes to the database itself. Either one alone must lead to the same behaviour.
  for (const char* blocked : {"folder", "file"}) {
    SCOPED_TRACE(blocked);
    TempDir dir;
    {
      // The block ends the store's life before the modes change and before the player opens the
      // same folder.
      rp::SettingsStore store = rp::SettingsStore::Open(dir.Path());
      store.SetInt("level", 5);
      store.SetInt("gemcount", 100);
    }
    rp::testing::GiveToNobody(dir.Path());
    if (std::string(blocked) == "folder") chmod(dir.Path().c_str(), 0555);
    else chmod((dir / "settings.db").c_str(), 0444);
    Player player;
    rp::testing::GiveToNobody(player.home.Path());
    player.prefix = unprivileged;
    auto r = player.Run("--headless --autoplay --levels 2 --data-dir " + Quote(dir.Path().string()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(CountOf(r.output, "progress is kept in memory and not saved until writing works again"), 1) << r.output;
    std::smatch first, second;
    // Group 1 is the level number and group 2 the gem total after it, so "level 5: solved in 7
    // moves, gems 104" becomes the pair (5, 104).
    std::regex solved(R"(level (\d+): solved in \d+ moves, gems (\d+))");
    auto it = std::sregex_iterator(r.output.begin(), r.output.end(), solved);
    std::vector<std::pair<int, int>> levels;
    for (; it != std::sregex_iterator(); ++it) levels.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    ASSERT_EQ(levels.size(), 2u) << r.output;
    EXPECT_EQ(levels[0].first, 5);
    EXPECT_EQ(levels[1].first, 6);
    EXPECT_GT(levels[0].second, 100);
    // A total above the first one shows that the second level added to the count in memory and did
    // not start again from the stored 100.
    EXPECT_GT(levels[1].second, levels[0].second);
    // Both modes are restored whichever was blocked, so the check below opens an ordinary folder
    // and file.
    chmod(dir.Path().c_str(), 0755);
    chmod((dir / "settings.db").c_str(), 0644);
    rp::SettingsStore stored(dir / "settings.db");
    // The defaults 1 and 0 differ from the stored 5 and 100, so a lost key fails here as surely as
    // a changed one.
    EXPECT_EQ(stored.GetInt("level", 1), 5);
    EXPECT_EQ(stored.GetInt("gemcount", 0), 100);
  }
}

// A nearly full disk under the player: the settings journal stays a few pages long, so every
// level played is saved and no line says otherwise. (The journal once took all the room left; the
// store then said it could not save and that it could again, over and over, and lost a level.)
TEST(DataFolder, ANearlyFullDiskSavesEveryLevelPlayed) {
  rp::testing::SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "no rights to mount a small tmpfs as a nearly full disk";
  {
    rp::SettingsStore store = rp::SettingsStore::Open(disk.at);
    store.SetInt("level", 3);
  }
  disk.Fill(96 * 1024);
  Player player;
  auto r = player.Run("--headless --autoplay --levels 20 --data-dir " + Quote(disk.at.string()));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(CountOf(r.output, "level 22: solved in"), 1) << r.output;
  EXPECT_EQ(CountOf(r.output, "settings: "), 0) << r.output;
  EXPECT_EQ(CountOf(r.output, "error"), 0) << r.output;
  disk.Empty();
  rp::SettingsStore stored(disk.at / "settings.db");
  EXPECT_EQ(stored.GetInt("level", 1), 23);
}

TEST(Counters, TheLevelNumberAndTheGemCountStopAtTheLargestInt) {
  TempDir dir;
  {
    rp::SettingsStore store = rp::SettingsStore::Open(dir.Path());
    // Three below the limit, so a level that earns more than three gems would overflow a plain int
    // addition.
    store.SetInt("gemcount", INT_MAX - 3);
  }
  Player player;
  auto r = player.Run("--headless --autoplay --levels 2 --level 2147483647 --data-dir " + Quote(dir.Path().string()));
  EXPECT_EQ(r.status, 0) << r.output;
  // Both solved levels carry the same number, because there is no int after 2147483647 to move on
  // to.
  EXPECT_EQ(CountOf(r.output, "level 2147483647: solved in"), 2) << r.output;
  // This is the value INT_MAX + 1 wraps to in 32 bits, for the level and the gems alike.
  EXPECT_EQ(CountOf(r.output, "-2147483648"), 0) << r.output;
  EXPECT_EQ(CountOf(r.output, "gems 2147483647"), 2) << r.output;
  rp::SettingsStore stored(dir / "settings.db");
  EXPECT_EQ(stored.GetInt("level", 1), INT_MAX);
  EXPECT_EQ(stored.GetInt("gemcount", 0), INT_MAX);
}

// Stored values the game would never write: the player mends each once, with one warning, and
// plays on from the mended value; the next start says nothing.
TEST(Counters, StoredValuesOutOfRangeAreMendedOnceAndPlayGoesOn) {
  struct Case {
    const char* what;
    std::function<void(rp::SettingsStore&)> store;
    std::string warning, solved;
  };
  const Case cases[] = {
      {"a negative level", [](rp::SettingsStore& s) { s.SetInt("level", -3); },
       "stored level -3 is out of range", "level 1: solved in"},
      {"a level stored as text", [](rp::SettingsStore& s) { s.SetString("level", "12"); },
       "stored level is not a whole number", "level 1: solved in"},
      {"a skin past the last", [](rp::SettingsStore& s) { s.SetInt("level", 3), s.SetInt("paperIndex", 12); },
       "stored paperIndex 12 is out of range", "level 3: solved in"},
      {"a gem count below zero", [](rp::SettingsStore& s) { s.SetInt("gemcount", -40); },
       "stored gemcount -40 is out of range", "level 1: solved in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    {
      rp::SettingsStore store = rp::SettingsStore::Open(dir.Path());
      c.store(store);
    }
    Player player;
    auto r = player.Run("--headless --autoplay --levels 1 --data-dir " + Quote(dir.Path().string()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(CountOf(r.output, "warning: "), 1) << r.output;
    EXPECT_EQ(CountOf(r.output, c.warning), 1) << r.output;
    EXPECT_EQ(CountOf(r.output, c.solved), 1) << r.output;
    EXPECT_EQ(CountOf(r.output, "error"), 0) << r.output;
    auto next = player.Run("--headless --frames 5 --data-dir " + Quote(dir.Path().string()));
    EXPECT_EQ(CountOf(next.output, "stored "), 0) << next.output;
  }
}

}  // namespace
}  // namespace app
