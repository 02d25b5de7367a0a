#include "engine/prefs/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "engine/core/log.h"
#include "engine/prefs/settings_file.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace rp {
namespace {

namespace fs = std::filesystem;
using rp::testing::SmallDisk;
using rp::testing::TempDir;

// A file that can't be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on.
void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on the file through a connection of its own, as another program would.
void RawExec(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // The error text stays null on success, and SQLite allocates it on failure, which is why it is
  // freed with SQLite's own function.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives the first column of the first row as text, so a count is compared with "4" and not 4. SQL
// that fails to prepare and a query without rows both give "<no row>". The text belongs to the
// statement and must be copied before the statement is finalized. A NULL value would give a null
// pointer here, so ask only for values that can't be NULL.
std::string RawScalar(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  std::string result = "<no row>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

// The folder is listed in no particular order, so a caller that expects several files has to sort
// what it gets.
std::vector<fs::path> DamagedFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("settings.db.damaged-")) found.push_back(entry.path());
  return found;
}

TEST(SettingsStore, KindsDefaultsAndMismatchedReads) {
  TempDir dir;
  SettingsStore store = SettingsStore::Open(dir.Path());
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Created);

  // Untouched keys answer with whatever default the caller brings, and nothing gets written.
  EXPECT_EQ(store.GetInt("level", 1), 1);
  // A different default for the same key shows that the first read did not store its own default.
  EXPECT_EQ(store.GetInt("level", -7), -7);
  EXPECT_EQ(store.GetFloat("volume", 0.5f), 0.5f);
  EXPECT_EQ(store.GetString("name", "x"), "x");
  EXPECT_FALSE(store.HasKey("level"));

  const int32_t intCases[] = {0, 5, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  for (int32_t v : intCases) {
    ASSERT_TRUE(store.SetInt("i", v));
    EXPECT_EQ(store.GetInt("i", 42), v);
  }
  // The values include one that binary can't hold exactly, one below the smallest normal float,
  // one near the largest, and infinity; each must come back unchanged.
  const float floatCases[] = {0.1f, -0.0f, 1e-38f, 3.4e38f, std::numeric_limits<float>::infinity(), 2.0f};
  for (float v : floatCases) {
    ASSERT_TRUE(store.SetFloat("f", v));
    float back = store.GetFloat("f", 42.0f);
    EXPECT_EQ(back, v);
    // -0.0f equals 0.0f, so the comparison above would not notice a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  // The explicit length of 10 keeps the zero byte and what follows it; built from the bare
  // literal, the string would end after "nul". A store that treats values as C strings would fail
  // on this case.
  const std::string stringCases[] = {"", "plain", "h\xC3\xA9llo \xE2\x9C\x93", std::string("nul\0inside", 10),
                                     std::string(100000, 'z')};
  for (const std::string& v : stringCases) {
    ASSERT_TRUE(store.SetString("s", v));
    EXPECT_EQ(store.GetString("s", "default"), v);
  }

  // A key read with another kind than it holds gives the caller's default, even for look-alike values.
  EXPECT_EQ(store.GetFloat("i", 9.5f), 9.5f);  // "i" holds the integer max
  EXPECT_EQ(store.GetString("i", "d"), "d");
  EXPECT_EQ(store.GetInt("f", 9), 9);  // "f" holds 2.0f, which is integral
  ASSERT_TRUE(store.SetString("n", "12"));
  EXPECT_EQ(store.GetInt("n", 3), 3);

  // Writing another kind replaces the value, and the old kind no longer reads.
  ASSERT_TRUE(store.SetInt("s", 8));
  EXPECT_EQ(store.GetInt("s", 0), 8);
  EXPECT_EQ(store.GetString("s", "gone"), "gone");
  EXPECT_TRUE(store.HasKey("s"));
}

// SQLite turns a NaN into NULL when it is bound to a statement, so it could not be read back as a
// float. The store must answer false, keep 1.5 and name the key in the log.
TEST(SettingsStore, NaNIsRefusedAndTheOldValueStays) {
  TempDir dir;
  CaptureSink capture;
  SettingsStore store = SettingsStore::Open(dir.Path());
  ASSERT_TRUE(store.SetFloat("f", 1.5f));
  EXPECT_FALSE(store.SetFloat("f", std::nanf("")));
  EXPECT_EQ(store.GetFloat("f", 0.0f), 1.5f);
  EXPECT_TRUE(capture.Contains("settings: refusing to store NaN under key 'f'"));
}

TEST(SettingsStore, FailedWritesKeepTheValuesSayOnceAndAreWrittenBackLater) {
  TempDir dir;
  SettingsStore store = SettingsStore::Open(dir.Path());
  ASSERT_TRUE(store.SetInt("gemcount", 10));
  ASSERT_TRUE(store.SetInt("paperIndex", 2));
  // Another connection holding the write lock past the store's wait makes the writes fail for real.
  sqlite3* other = nullptr;
  // The lock has to belong to a connection of its own; it is held from BEGIN EXCLUSIVE until the
  // ROLLBACK below.
  ASSERT_EQ(sqlite3_open(store.File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    CaptureSink capture;
    EXPECT_FALSE(store.SetInt("gemcount", 11));
    EXPECT_FALSE(store.SetInt("level", 4));
    // Two writes failed, but only the first is logged. An error for each failed write would flood
    // the log for as long as the trouble lasts.
    EXPECT_EQ(capture.Errors().size(), 1u) << ::testing::PrintToString(capture.Lines());
    EXPECT_TRUE(capture.ContainsPrefix("settings: writing key 'gemcount' to " + store.File().string() + " failed: "));
    // False means the value is not in the file, yet this store already answers with the new one:
    // 11, while the file still holds 10.
    EXPECT_EQ(store.GetInt("gemcount", 0), 11);
    EXPECT_EQ(store.GetInt("level", 1), 4);
    EXPECT_EQ(store.GetInt("paperIndex", 0), 2);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  CaptureSink capture;
  // The first write that succeeds also carries the two that failed before, which is what the log
  // line reports.
  EXPECT_TRUE(store.SetInt("unlock3", 1));
  EXPECT_TRUE(capture.Contains("settings: writing to " + store.File().string() + " works again; all progress is saved"));
  // A second store on the same path has none of the first one's memory, so these values can only
  // come from the file.
  SettingsStore again(store.File());
  EXPECT_EQ(again.GetInt("gemcount", 0), 11);
  EXPECT_EQ(again.GetInt("level", 1), 4);
  EXPECT_EQ(again.GetInt("paperIndex", 0), 2);
  EXPECT_EQ(again.GetInt("unlock3", 0), 1);
}

// A folder with progress in it, handed to the unprivileged user the checks run as.
void SeedProgress(const fs::path& dir) {
  // The store closes when this function returns, before the caller changes the owner and mode of
  // its files.
  SettingsStore store = SettingsStore::Open(dir);
  store.SetInt("level", 5);
  store.SetInt("gemcount", 40);
}

// Each case makes the file unwritable in its own way, then writable again, inside a child that
// runs without root's pass through permission checks; the child exits with the failed check's number.
TEST(SettingsStore, UnwritableFilesKeepProgressInMemoryAndWriteItBackOnceTheyCanBeWritten) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> block, unblock;
  };
  // A read-only database gets read-only -wal and -shm files from SQLite, so the fix covers all three.
  auto mode = [](const char* rel, mode_t m) {
    // For "." the suffixed names match no files; those calls to chmod fail and their result is
    // ignored, so only the folder's mode changes.
    return [rel, m](const fs::path& dir) {
      for (const char* suffix : {"", "-wal", "-shm"}) chmod(((dir / rel).string() + suffix).c_str(), m);
    };
  };
  const Case cases[] = {
      {"read-only folder", mode(".", 0555), mode(".", 0755)},
      {"read-only file", mode("settings.db", 0444),
       [](const fs::path& dir) { chmod((dir / "settings.db").c_str(), 0644); }},
      // The header is damaged while writes fail: the write-back moves the file aside and starts a new one.
      {"read-only file damaged meanwhile", mode("settings.db", 0444),
       [mode](const fs::path& dir) {
         // The file must be writable again before its start can be overwritten. Opening it for
         // both reading and writing avoids truncation, so just the first 28 bytes change and the
         // rest of the database stays in place.
         mode("settings.db", 0644)(dir);
         std::fstream f(dir / "settings.db", std::ios::in | std::ios::out | std::ios::binary);
         f.write("not a database header at all", 28);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SeedProgress(dir.Path());
    rp::testing::GiveToNobody(dir.Path());
    c.block(dir.Path());
    // Checks inside the child can't use the test macros, because a failure recorded there would
    // not reach the parent. Each failed check returns its own number instead: 1 for reading the
    // seeded values, 2 for reading back the unsaved ones, 3 for the count of log lines, 4 for the
    // write after unblocking, 5 for the line that reports it.
    auto status = rp::testing::RunUnprivileged([&]() -> int {
      CaptureSink capture;
      SettingsStore store = SettingsStore::Open(dir.Path());
      if (store.GetInt("level", 1) != 5 || store.GetInt("gemcount", 0) != 40) return 1;
      store.SetInt("level", 6);
      store.SetInt("gemcount", 41);
      store.SetInt("gemcount", 42);
      if (store.GetInt("level", 1) != 6 || store.GetInt("gemcount", 0) != 42) return 2;
      int notSaved = 0;
      for (const std::string& line : capture.Errors())
        if (line.find("progress is kept in memory and not saved until writing works again") != std::string::npos) ++notSaved;
      // Three writes failed, and the notice must still appear exactly once.
      if (notSaved != 1) {
        for (const std::string& line : capture.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
        return 3;
      }
      // The store stays open across this step: it has to find out by itself, at the next write,
      // that the file can be written again.
      c.unblock(dir.Path());
      if (!store.SetInt("paperIndex", 3)) { for (const std::string& line : capture.Lines()) std::fprintf(stderr, "%s\n", line.c_str()); return 4; }
      // The line about a failed write begins with "settings: writing key", so this prefix does not
      // match it.
      if (!capture.ContainsPrefix("settings: writing to ")) return 5;
      return 0;
    });
    // No status means the child could not be started, which is no verdict on the store.
    if (!status) GTEST_SKIP() << "cannot run a child as an unprivileged user here";
    ASSERT_EQ(*status, 0);
    // Read by the parent after the child has ended, so all three values come from disk. In the
    // damaged case they were written into the new file, since the old one was moved aside.
    SettingsStore again(dir / "settings.db");
    EXPECT_EQ(again.GetInt("level", 1), 6);
    EXPECT_EQ(again.GetInt("gemcount", 0), 42);
    EXPECT_EQ(again.GetInt("paperIndex", 0), 3);
  }
}

// A full disk, made with a small tmpfs.
TEST(SettingsStore, AFullDiskKeepsProgressInMemoryAndWritesItBackWhenThereIsRoomAgain) {
  SmallDisk disk;
  if (!disk.mounted) GTEST_SKIP() << "no rights to mount a small tmpfs as a full disk";
  fs::path mount = disk.at;
  {
    SettingsStore store = SettingsStore::Open(mount);
    ASSERT_TRUE(store.SetInt("level", 5));
    // Fill what is left, then a write needs room that is not there.
    disk.Fill();
    CaptureSink capture;
    std::string big(64 * 1024, 'g');
    EXPECT_FALSE(store.SetString("notes", big));
    EXPECT_FALSE(store.SetInt("level", 6));
    EXPECT_EQ(store.GetInt("level", 1), 6);
    EXPECT_EQ(store.GetString("notes", ""), big);
    EXPECT_EQ(capture.Errors().size(), 1u) << ::testing::PrintToString(capture.Lines());
    disk.Empty();
    EXPECT_TRUE(store.SetInt("gemcount", 7));
  }
  SettingsStore again(mount / "settings.db");
  EXPECT_EQ(again.GetInt("level", 1), 6);
  EXPECT_EQ(again.GetInt("gemcount", 0), 7);
  EXPECT_EQ(again.GetString("notes", "").size(), 64u * 1024);
}

int CountContaining(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Levels played as the game writes them: a gem count per landing gem, then the next level. Returns
// the last level the store reported as saved (0 if none).
int Play(SettingsStore& store, int levels, int* level, int* gems) {
  int saved = 0;
  for (int n = 0; n < levels; ++n) {
    for (int gem = 0; gem < 10; ++gem) store.SetInt("gemcount", ++*gems);
    if (store.SetInt("level", ++*level)) saved = *level;
    EXPECT_EQ(store.GetInt("level", 1), *level);
    EXPECT_EQ(store.GetInt("gemcount", 0), *gems);
  }
  return saved;
}

// A value larger than the journal's limit under a key of its own needs room that a full disk
// lacks, even where the journal's own room still takes small writes.
void Choke(SmallDisk& disk, SettingsStore& store) {
  static int n = 0;
  ++n;
  disk.Fill();
  EXPECT_FALSE(store.SetString("notes" + std::to_string(n), std::string(80 * 1024, 'n')));
  disk.Fill();
}

// The store on a disk with little room: the journal stays within its limit so play is saved
// throughout; a disk that fills is said once, room again once, and what was reported as saved
// (or, after a clean exit, everything) is there at the next start.
TEST(SettingsStore, ANearlyFullDiskSavesPlayAndAFullOneIsSaidOnceEachWay) {
  SmallDisk disk("1m");
  if (!disk.mounted) GTEST_SKIP() << "no rights to mount a small tmpfs as a full disk";
  const std::string stopped = "progress is kept in memory and not saved until writing works again";
  const std::string again = "works again; all progress is saved";
  const fs::path wal = disk.at / "settings.db-wal";
  int level = 1, gems = 0, saved = 0;
  {
    SettingsStore store = SettingsStore::Open(disk.at);
    ASSERT_TRUE(store.SetInt("level", level));
    // Room for the journal's limit and a little more, far less than the default journal takes.
    disk.Fill(prefs::SettingsFile::kJournalLimitBytes + 32 * 1024);
    CaptureSink capture;
    for (int n = 0; n < 150; ++n) {
      saved = Play(store, 1, &level, &gems);
      ASSERT_EQ(saved, level) << ::testing::PrintToString(capture.Lines());
      ASSERT_LE(fs::file_size(wal), uintmax_t(prefs::SettingsFile::kJournalLimitBytes));
    }
    EXPECT_TRUE(capture.Errors().empty()) << ::testing::PrintToString(capture.Lines());

    // Full: the room its failure hands back is taken too.
    capture.Clear();
    Choke(disk, store);
    int before = level;
    EXPECT_EQ(Play(store, 20, &level, &gems), 0);
    EXPECT_EQ(level, before + 20);
    EXPECT_EQ(CountContaining(capture.Errors(), stopped), 1) << ::testing::PrintToString(capture.Lines());
    EXPECT_EQ(CountContaining(capture.Lines(), again), 0) << ::testing::PrintToString(capture.Lines());
    EXPECT_EQ(capture.Errors().size(), 1u) << ::testing::PrintToString(capture.Lines());

    capture.Clear();
    disk.Empty();
    saved = Play(store, 5, &level, &gems);
    EXPECT_EQ(saved, level);
    EXPECT_EQ(CountContaining(capture.Lines(), again), 1) << ::testing::PrintToString(capture.Lines());
    EXPECT_TRUE(capture.Errors().empty()) << ::testing::PrintToString(capture.Lines());

    // Full again at the exit: what was reported as saved stays; the rest could not be.
    Choke(disk, store);
    EXPECT_EQ(Play(store, 3, &level, &gems), 0);
  }
  disk.Empty();
  {
    SettingsStore store = SettingsStore::Open(disk.at);
    EXPECT_EQ(store.GetInt("level", 1), saved);
    level = saved;
    gems = store.GetInt("gemcount", 0);
    // Full while playing, room again before a clean exit: the exit writes everything back.
    Choke(disk, store);
    EXPECT_EQ(Play(store, 2, &level, &gems), 0);
    disk.Empty();
  }
  SettingsStore reopened = SettingsStore::Open(disk.at);
  EXPECT_EQ(reopened.GetInt("level", 1), level);
  EXPECT_EQ(reopened.GetInt("gemcount", 0), gems);
}

TEST(SettingsStore, IntegersWrittenTogetherAreStoredAllOrNone) {
  TempDir dir;
  {
    SettingsStore store = SettingsStore::Open(dir.Path());
    ASSERT_TRUE(store.SetInts({{"gemcount", 40}, {"unlock3", 1}, {"paperIndex", 3}}));
  }
  SettingsStore store = SettingsStore::Open(dir.Path());
  EXPECT_EQ(store.GetInt("gemcount", 0), 40);
  EXPECT_EQ(store.GetInt("unlock3", 0), 1);
  EXPECT_EQ(store.GetInt("paperIndex", 0), 3);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store.File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  CaptureSink capture;
  // A failed group behaves differently from a failed single write: nothing of it is kept in
  // memory. After the lock is released gemcount is still 40 and unlock5 is absent, so a price is
  // never taken without the thing it paid for.
  EXPECT_FALSE(store.SetInts({{"gemcount", 0}, {"unlock5", 1}}));
  EXPECT_FALSE(capture.Lines().empty());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store.GetInt("gemcount", 0), 40);
  EXPECT_EQ(store.GetInt("unlock5", 0), 0);
  // The store writes on as before.
  EXPECT_TRUE(store.SetInts({{"gemcount", 0}, {"unlock5", 1}}));
  EXPECT_EQ(store.GetInt("unlock5", 0), 1);
}

TEST(SettingsStore, ValuesSurviveReopenAsOneRowPerKeyInAWalFile) {
  TempDir dir;
  // Neither folder exists yet; opening the store has to make both.
  fs::path data = dir / "nested" / "deeper";
  {
    SettingsStore store = SettingsStore::Open(data);
    // Ten writes to one key must leave one row holding the last value, 9. With volume, name and
    // unlock0 that makes the four rows counted below.
    for (int i = 0; i < 10; ++i) store.SetInt("gemcount", i);
    store.SetFloat("volume", 0.25f);
    store.SetString("name", "abc");
    store.SetInt("unlock0", 0);
  }
  SettingsStore store = SettingsStore::Open(data);
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Opened);
  EXPECT_EQ(store.File(), data / "settings.db");
  EXPECT_EQ(store.GetInt("gemcount", -1), 9);
  EXPECT_EQ(store.GetFloat("volume", -1), 0.25f);
  EXPECT_EQ(store.GetString("name", ""), "abc");
  // A stored zero is a value, not an absence.
  EXPECT_EQ(store.GetInt("unlock0", 1), 0);

  fs::path file = data / "settings.db";
  EXPECT_EQ(RawScalar(file, "SELECT count(*) FROM settings"), "4");
  EXPECT_EQ(RawScalar(file, "SELECT count(*) FROM settings WHERE key = 'gemcount'"), "1");
  // The WAL mode is recorded in the database file itself, so a connection that never asked for it
  // reports it too.
  EXPECT_EQ(RawScalar(file, "PRAGMA journal_mode"), "wal");
}

TEST(SettingsStore, KeysAreDataNeverSql) {
  TempDir dir;
  SettingsStore store = SettingsStore::Open(dir.Path());
  const std::string keys[] = {"a'; DROP TABLE settings; --", "\"quoted\"", "x' OR '1'='1", "semi;colon", "%", "_",
                              "", std::string("k\0k", 3), "k"};
  // All keys are written before any is read, so two keys that collide are noticed. If the key with
  // a zero byte were cut to "k", the write of 8 to the last key would replace its 7.
  for (size_t i = 0; i < std::size(keys); ++i) ASSERT_TRUE(store.SetInt(keys[i], static_cast<int32_t>(i)));
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int32_t>(i)) << i;
  // Wildcard-looking keys match only themselves.
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_EQ(RawScalar(store.File(), "SELECT count(*) FROM settings"), std::to_string(std::size(keys)));
}

// Each case leaves a file at dir/settings.db that must not be trusted.
struct DamageCase {
  const char* label;
  // A plain function pointer, so the makers can't capture anything; that is why the cut sizes are
  // passed as template arguments.
  void (*make)(const fs::path& file);
  const char* reasonPart;
};

void MakeRandomBytes(const fs::path& file) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  std::string bytes(8192, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  WriteAll(file, bytes);
}

// A sound store of several pages, then cut to `keep(size)` bytes.
template <size_t (*keep)(size_t)>
void MakeCutDatabase(const fs::path& file) {
  {
    SettingsStore store(file);
    // 300 values of 200 bytes are 60000 bytes, enough for many pages and for the size check below.
    for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  // Read after the store has closed, when the rows have moved from the WAL into the main file.
  // While it is open, the main file alone may lack them.
  std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 40000u);
  WriteAll(file, bytes.substr(0, keep(bytes.size())));
}
size_t Half(size_t n) { return n / 2; }
// Taking off one whole 4096-byte page leaves a length that is still a multiple of the page size,
// so a check of the length alone would not notice the loss.
size_t AllPagesButOne(size_t n) { return n - 4096; }
// Cell contents sit at the end of a page, so this loses values while the page structure survives.
size_t LastHundredBytes(size_t n) { return n - 100; }
// The header of an SQLite file is 100 bytes long, so 50 bytes cut it in the middle.
size_t HeaderOnlyPartly(size_t) { return 50; }

// This is a sound database that simply is not ours, so it has to be recognized by its tables.
void MakeForeignSchema(const fs::path& file) {
  RawExec(file, "CREATE TABLE scores(player TEXT, points INTEGER); INSERT INTO scores VALUES('a', 3);");
}

// The table name matches and only the columns differ, so a check for the name alone would accept
// the file.
void MakeSettingsTableOfAnotherShape(const fs::path& file) {
  RawExec(file, "CREATE TABLE settings(name TEXT, data BLOB); INSERT INTO settings VALUES('level', x'01');");
}

void MakeTextFile(const fs::path& file) { WriteAll(file, "level=5\ngemcount=300\n"); }

TEST(SettingsStore, DamagedFileIsMovedAsideLoggedAndDefaultsApply) {
  const DamageCase cases[] = {
      {"random bytes", MakeRandomBytes, "not a database"},
      {"database cut in half", MakeCutDatabase<Half>, ""},
      {"database without its last page", MakeCutDatabase<AllPagesButOne>, ""},
      {"database cut inside its last page", MakeCutDatabase<LastHundredBytes>, "the file ends inside a page"},
      {"database cut inside its header", MakeCutDatabase<HeaderOnlyPartly>, ""},
      {"another program's tables", MakeForeignSchema, "tables of another program"},
      {"settings table of another shape", MakeSettingsTableOfAnotherShape, "another shape"},
      {"plain text file", MakeTextFile, "not a database"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    fs::path file = dir / "settings.db";
    c.make(file);
    // Taken before the store sees the file, to compare with the copy that is moved aside.
    std::string original = ReadAll(file);

    CaptureSink capture;
    {
      SettingsStore store = SettingsStore::Open(dir.Path());
      EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Recovered);
      // Nothing is salvaged from the old file: the text file says level=5 and the cut databases
      // were made with a key0, yet the defaults apply.
      EXPECT_EQ(store.GetInt("level", 1), 1);
      EXPECT_FALSE(store.HasKey("key0"));
      ASSERT_EQ(capture.Errors().size(), 1u);
      const std::string line = capture.Errors()[0];
      EXPECT_TRUE(line.starts_with("settings: " + file.string() + " is damaged (")) << line;
      EXPECT_NE(line.find(c.reasonPart), std::string::npos) << line;
      EXPECT_NE(line.find("moved it to " + store.MovedAside().string() + " and starting from defaults"),
                std::string::npos)
          << line;

      // Nothing is deleted: the old bytes sit beside the new file, unchanged.
      auto aside = DamagedFiles(dir.Path());
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(aside[0], store.MovedAside());
      EXPECT_TRUE(ReadAll(aside[0]) == original) << "the damaged file was changed before it was moved";
      // This goes into the fresh file and is what the second store must find.
      ASSERT_TRUE(store.SetInt("level", 4));
    }
    // The fresh file is sound: it opens without complaint and keeps what was written after recovery.
    capture.Clear();
    SettingsStore again = SettingsStore::Open(dir.Path());
    EXPECT_EQ(again.OpenResult(), SettingsOpenResult::Opened);
    EXPECT_EQ(again.GetInt("level", 1), 4);
    EXPECT_TRUE(capture.Errors().empty());
  }
}

TEST(SettingsStore, SecondRecoveryInTheSameSecondKeepsBothOldFiles) {
  TempDir dir;
  fs::path file = dir / "settings.db";
  MakeTextFile(file);
  { SettingsStore first = SettingsStore::Open(dir.Path()); }
  // The first recovery left a new database here; overwriting it forces a second one right after.
  // The name chosen for the moved file must then differ from the first, or the older file would be
  // lost.
  WriteAll(file, "second damaged file");
  SettingsStore second = SettingsStore::Open(dir.Path());
  EXPECT_EQ(second.OpenResult(), SettingsOpenResult::Recovered);
  auto aside = DamagedFiles(dir.Path());
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{ReadAll(aside[0]), ReadAll(aside[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"level=5\ngemcount=300\n", "second damaged file"}));
}

TEST(SettingsStore, EmptyFileIsANewDatabaseNotDamage) {
  TempDir dir;
  WriteAll(dir / "settings.db", "");
  CaptureSink capture;
  SettingsStore store = SettingsStore::Open(dir.Path());
  // The file was already there, so the result is Opened and not Created, and nothing is moved
  // aside.
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Opened);
  EXPECT_TRUE(DamagedFiles(dir.Path()).empty());
  EXPECT_TRUE(capture.Errors().empty());
  EXPECT_TRUE(store.SetInt("level", 2));
}

TEST(SettingsStore, UnopenableLocationFallsBackToMemoryWithALogLine) {
  TempDir dir;
  // A plain file where the folder should be: neither the folder nor the database can be made.
  WriteAll(dir / "blocker", "x");
  CaptureSink capture;
  SettingsStore store = SettingsStore::Open(dir / "blocker");
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::MemoryOnly);
  EXPECT_TRUE(capture.ContainsPrefix("settings: could not create the folder "));
  EXPECT_TRUE(capture.ContainsPrefix("settings: could not open "));
  EXPECT_NE(::testing::PrintToString(capture.Lines()).find("; progress is kept in memory only, for this run"), std::string::npos);
  EXPECT_EQ(store.GetInt("level", 1), 1);
  // Memory is the agreed place for values in this state, so the write reports success, unlike a
  // write that fails on a store with a file.
  EXPECT_TRUE(store.SetInt("level", 3));
  EXPECT_EQ(store.GetInt("level", 1), 3);
  // The file in the way belongs to someone else and must keep its content.
  EXPECT_EQ(ReadAll(dir / "blocker"), "x");
}

TEST(SettingsStore, DefaultDataDirFollowsXdgDataHome) {
  struct EnvCase {
    const char* xdg;  // nullptr: unset
    const char* home;
    fs::path expected;
  };
  const EnvCase cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/ringpeg"},
      {nullptr, "/home/p", "/home/p/.local/share/ringpeg"},
      {"", "/home/p", "/home/p/.local/share/ringpeg"},
      // A relative value is invalid by the convention and is ignored.
      {"relative/dir", "/home/p", "/home/p/.local/share/ringpeg"},
  };
  // The environment is shared by the whole process, so it is put back for the tests that follow.
  // The values are copied because setenv may invalidate the pointers getenv returned.
  std::optional<std::string> savedXdg, savedHome;
  if (const char* v = std::getenv("XDG_DATA_HOME")) savedXdg = v;
  if (const char* v = std::getenv("HOME")) savedHome = v;
  for (const EnvCase& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(DefaultDataDir("ringpeg"), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  // A variable that was not set before is removed again rather than left with a test value.
  if (savedXdg) setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (savedHome) setenv("HOME", savedHome->c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace rp
