/*
 * Exercises Util's preference calls against a settings store in a temporary folder: defaults for
 * missing keys, round trips of each type, integers read as booleans, and values seen by a second
 * store.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/prefs/settings_store.h"
#include "game/core/util.h"
#include "tests/support/temp_dir.h"

namespace game {
namespace {

class UtilPrefsTest : public ::testing::Test {
 protected:
  // Declared before the scene, so destroyed after it: the folder outlasts the scene given the
  // store.
  rp::testing::TempDir dir;
  rp::Scene scene;
  void SetUp() override { scene.ProvideService(std::make_shared<rp::SettingsStore>(rp::SettingsStore::Open(dir.Path()))); }
};

TEST_F(UtilPrefsTest, DefaultsComeFromTheCallerUntilAKeyIsWritten) {
  EXPECT_EQ(Util::GInt("level", 1), 1);
  EXPECT_EQ(Util::GInt("gemcount", 0), 0);
  EXPECT_TRUE(Util::GBool("unlock0", true));
  EXPECT_FALSE(Util::GBool("unlock3", false));
  // Reading never writes a default into the store.
  EXPECT_FALSE(Util::Settings().HasKey("level"));
  Util::Int("level", 5);
  EXPECT_EQ(Util::GInt("level", 1), 5);
  Util::Bool("unlock0", false);
  EXPECT_FALSE(Util::GBool("unlock0", true));
  // Booleans are stored as 1 and 0, and false is written, not removed.
  EXPECT_EQ(Util::GInt("unlock0", 7), 0);
  Util::Float("f", 0.25f);
  Util::String("s", "x'; DROP TABLE settings; --");
  EXPECT_EQ(Util::GFloat("f", 0), 0.25f);
  EXPECT_EQ(Util::GString("s", ""), "x'; DROP TABLE settings; --");
}

TEST_F(UtilPrefsTest, OnlyAStoredOneReadsAsTrue) {
  // The default passed is true, so false shows that a stored 2 or -1 neither counts as nonzero
  // truth nor falls back to the default.
  for (int stored : {2, -1, 0}) {
    Util::Int("unlock4", stored);
    EXPECT_FALSE(Util::GBool("unlock4", true)) << stored;
  }
  Util::Int("unlock4", 1);
  EXPECT_TRUE(Util::GBool("unlock4", false));
}

TEST_F(UtilPrefsTest, ValuesSurviveAFreshStoreOnTheSameFolder) {
  Util::Int("gemcount", 123);
  Util::Bool("unlock2", true);
  // Opened while the scene's store is still alive and without any save call, so both writes must
  // already have reached the folder.
  rp::SettingsStore again = rp::SettingsStore::Open(dir.Path());
  EXPECT_EQ(again.GetInt("gemcount", 0), 123);
  EXPECT_EQ(again.GetInt("unlock2", 0), 1);
}

}  // namespace
}  // namespace game
