// Stored progress out of range, or of another kind, in a real settings file: each mended once,
// with one warning, and stored mended.
#include "game/progress/stored_progress.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>

#include "engine/core/log.h"
#include "engine/prefs/settings_store.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Writes a row as another program would, past what the store's own setters allow.
void RawRow(const fs::path& file, const std::string& key, int kind, const std::string& value) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The value goes into the statement as it stands, so the caller picks the stored type by its
  // quoting: kind 0 with '7' makes a row that is marked as an integer but written as text.
  std::string sql = "INSERT OR REPLACE INTO settings(key, kind, value) VALUES('" + key + "', " + std::to_string(kind) +
                    ", " + value + ")";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

TEST(StoredProgress, ValuesOutOfRangeOrOfAnotherKindAreMendedOnceWithOneWarning) {
  struct Case {
    const char* key;
    int kind;           // 0 integer, 1 float, 2 string, as the file stores them
    const char* value;  // SQL literal
    int expected;
    const char* warning;  // start of the one warning, or empty for none
  };
  // How a range is mended depends on the key. Level and gemcount go to the nearer bound, so
  // 9999999999 becomes INT_MAX and -5 gems become 0, while a paperIndex outside 0 to 8 becomes 0
  // at either end, so 9 gives 0 and not 8. A value of the wrong kind gives the lowest allowed one,
  // even for the text '12'.
  const Case cases[] = {
      {"level", 0, "-3", 1, "stored level -3 is out of range (1 to 2147483647); using level 1"},
      {"level", 0, "0", 1, "stored level 0 is out of range"},
      {"level", 0, "9999999999", INT_MAX, "stored level 9999999999 is out of range (1 to 2147483647); using level 2147483647"},
      {"level", 2, "'12'", 1, "stored level is not a whole number; using level 1"},
      {"level", 1, "3.5", 1, "stored level is not a whole number"},
      {"level", 0, "'7'", 1, "stored level is not a whole number"},
      {"level", 0, "7", 7, ""},
      {"gemcount", 0, "9999999999", INT_MAX, "stored gemcount 9999999999 is out of range (0 to 2147483647); using gems 2147483647"},
      {"gemcount", 0, "-5", 0, "stored gemcount -5 is out of range"},
      {"gemcount", 2, "'lots'", 0, "stored gemcount is not a whole number; using gems 0"},
      {"gemcount", 0, "2147483647", INT_MAX, ""},
      {"paperIndex", 0, "9", 0, "stored paperIndex 9 is out of range (0 to 8); using skin 0"},
      {"paperIndex", 0, "-1", 0, "stored paperIndex -1 is out of range"},
      {"paperIndex", 0, "8", 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    rp::testing::TempDir dir;
    { rp::SettingsStore::Open(dir.Path()).SetInt("unlock1", 1); }
    // RawRow creates no table, so the store has to be opened and written once before it; that
    // write also plants the unlock1 checked below.
    RawRow(dir / "settings.db", c.key, c.kind, c.value);
    {
      rp::SettingsStore store = rp::SettingsStore::Open(dir.Path());
      rp::CaptureSink capture;
      // The second call must find nothing left to mend: a repeated warning would make two captured
      // lines and fail the count below.
      MendStoredProgress(store);
      MendStoredProgress(store);
      // No case expects -100, so a key that went missing cannot pass for a mended one.
      EXPECT_EQ(store.GetInt(c.key, -100), c.expected);
      std::string warning = c.warning;
      if (warning.empty()) {
        EXPECT_TRUE(capture.Lines().empty()) << ::testing::PrintToString(capture.Lines());
      } else {
        ASSERT_EQ(capture.Lines().size(), 1u) << ::testing::PrintToString(capture.Lines());
        EXPECT_TRUE(capture.ContainsPrefix(warning)) << capture.Lines()[0];
      }
      EXPECT_EQ(store.GetInt("unlock1", 0), 1) << "other keys are left alone";
    }
    // The first store went out of scope above, so this reads what reached the file, not what that
    // object held in memory.
    rp::SettingsStore again = rp::SettingsStore::Open(dir.Path());
    EXPECT_EQ(again.GetWideInt(c.key), c.expected) << "the mended value is stored";
  }
}

}  // namespace
}  // namespace game
