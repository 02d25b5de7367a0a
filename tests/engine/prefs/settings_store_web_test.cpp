// The browser's settings store (settings_store_web.cpp), run under node with a stand-in for the
// page's localStorage (tests/web/node_pre.js): the same interface and rules as the SQLite store.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/settings_store.h"

namespace rp {
namespace {

// clang-format off
EM_JS(void, ClearStorage, (), { globalThis.localStorage.clear(); });
// The flag stays on the storage object until a later call passes 0, so it outlives the test that
// set it unless TearDown clears it.
EM_JS(void, BreakStorage, (int broken), { globalThis.localStorage.__broken = !!broken; });
EM_JS(int, StorageEntries, (), { return globalThis.localStorage.length; });
// A quota of the characters in use now plus `more`; -1 lifts it.
EM_JS(void, QuotaAbove, (int more), {
  var s = globalThis.localStorage;
  s.__quota = more < 0 ? -1 : s.__used + more;
});
// Drops the store's "unlock4" entry, as if it had never been written.
EM_JS(void, ClearUnlock4, (), { globalThis.localStorage.removeItem("ringpeg:/data/settings.db\nunlock4"); });
// clang-format on

class WebSettingsStore : public ::testing::Test {
 protected:
  // The tests share one global storage, and leftover entries would turn the Created result
  // expected from a first open into Opened.
  void SetUp() override { ClearStorage(); }
  // Runs even when an ASSERT leaves a test early, so a broken storage or a tight quota never
  // reaches the next test.
  void TearDown() override {
    BreakStorage(0);
    QuotaAbove(-1);
  }
};

TEST_F(WebSettingsStore, ValuesOfEachKindComeBackInANewStore) {
  {
    // The inner scope destroys this store before the second one opens, so the values read below
    // can only come from the storage.
    SettingsStore store = SettingsStore::Open("/data");
    EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Created);
    EXPECT_EQ(store.GetInt("level", 1), 1);
    EXPECT_FALSE(store.HasKey("level"));
    EXPECT_TRUE(store.SetInt("level", 5));
    // The smallest int32 has no positive counterpart in 32 bits, so code that parses the digits
    // first and negates afterwards would overflow here.
    EXPECT_TRUE(store.SetInt("min", std::numeric_limits<int32_t>::min()));
    // 0.1f has no exact binary form, so text with too few digits would come back as a neighbouring
    // float.
    EXPECT_TRUE(store.SetFloat("volume", 0.1f));
    EXPECT_TRUE(store.SetFloat("big", 3.4028235e38f));
    // The length of 5 is needed because construction from a bare char pointer would stop at the
    // zero byte. 0xff never occurs in valid UTF-8, and a newline also separates the parts of the
    // store's entry names.
    EXPECT_TRUE(store.SetString("name", std::string("a\0b\xff\n", 5)));
    EXPECT_TRUE(store.SetString("empty", ""));
  }
  SettingsStore store = SettingsStore::Open("/data");
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::Opened);
  EXPECT_EQ(store.GetInt("level", 1), 5);
  EXPECT_EQ(store.GetInt("min", 0), std::numeric_limits<int32_t>::min());
  // Exactly the float that was written, bit for bit.
  EXPECT_EQ(store.GetFloat("volume", 0), 0.1f);
  EXPECT_EQ(store.GetFloat("big", 0), 3.4028235e38f);
  EXPECT_EQ(store.GetString("name", "x"), std::string("a\0b\xff\n", 5));
  // The default "x" tells a stored empty string from a missing key, which would return "x".
  EXPECT_EQ(store.GetString("empty", "x"), "");
  EXPECT_TRUE(store.HasKey("empty"));
}

TEST_F(WebSettingsStore, AKeyHoldsOneKindAndOtherKindsReadTheDefault) {
  SettingsStore store = SettingsStore::Open("/data");
  ASSERT_TRUE(store.SetInt("k", 7));
  EXPECT_EQ(store.GetFloat("k", 1.5f), 1.5f);
  EXPECT_EQ(store.GetString("k", "d"), "d");
  // Writing another kind replaces the integer 7. The text "12" looks like a number, yet GetInt
  // must go by the stored kind and return its default of -1.
  ASSERT_TRUE(store.SetString("k", "12"));
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("k", "d"), "12");
}

TEST_F(WebSettingsStore, StoresOfTwoFoldersNeverMeet) {
  SettingsStore a = SettingsStore::Open("/one");
  SettingsStore b = SettingsStore::Open("/two");
  // The folder is part of an entry's name, so the same key in two folders gives two entries.
  ASSERT_TRUE(a.SetInt("gemcount", 300));
  EXPECT_EQ(b.GetInt("gemcount", 0), 0);
  ASSERT_TRUE(b.SetInt("gemcount", 9));
  EXPECT_EQ(a.GetInt("gemcount", 0), 300);
}

TEST_F(WebSettingsStore, ARefusedWriteHoldsForTheVisitAndIsSavedOnceWritingWorksAgain) {
  SettingsStore store = SettingsStore::Open("/data");
  ASSERT_TRUE(store.SetFloat("f", 2.0f));
  CaptureSink capture;
  // NaN is refused for the value itself, so the old 2.0 stays. A write that the storage refuses is
  // different: the new value is held in memory, as level shows below.
  EXPECT_FALSE(store.SetFloat("f", std::nanf("")));
  EXPECT_EQ(store.GetFloat("f", 0), 2.0f);
  BreakStorage(1);
  EXPECT_FALSE(store.SetInt("level", 4));
  // This second refusal adds no log line: the count below is 2 although three writes have failed.
  EXPECT_FALSE(store.SetInt("gemcount", 7));
  EXPECT_EQ(store.GetInt("level", 1), 4);
  EXPECT_EQ(capture.Errors().size(), 2u) << "one line for NaN, one for the storage";
  EXPECT_TRUE(capture.ContainsPrefix("settings: writing key 'level' failed"));
  // Another tab sees only what the storage holds.
  EXPECT_EQ(SettingsStore::Open("/data").GetInt("level", 1), 1);
  BreakStorage(0);
  // One successful write also carries the held values of level and gemcount to the storage, which
  // the reopened store then confirms.
  EXPECT_TRUE(store.SetInt("unlock1", 1));
  EXPECT_TRUE(capture.Contains("settings: the browser's storage takes writes again; all progress is saved"));
  SettingsStore reopened = SettingsStore::Open("/data");
  EXPECT_EQ(reopened.GetInt("level", 1), 4);
  EXPECT_EQ(reopened.GetInt("gemcount", 0), 7);
  EXPECT_EQ(reopened.GetInt("unlock1", 0), 1);
}

TEST_F(WebSettingsStore, SeveralIntegersAreKeptAllOrNone) {
  SettingsStore store = SettingsStore::Open("/data");
  ASSERT_TRUE(store.SetInt("gemcount", 400));
  EXPECT_TRUE(store.SetInts({{"gemcount", 100}, {"unlock3", 1}}));
  EXPECT_EQ(store.GetInt("gemcount", 0), 100);
  EXPECT_EQ(store.GetInt("unlock3", 0), 1);
  // A storage that fills up anywhere on the way: both values are kept, or neither, and a later
  // open agrees.
  CaptureSink capture;
  int failed = 0;
  // Each round allows one more character than the last, so the write runs out of room at a
  // different point on its way.
  for (int room = 0; room < 160; ++room) {
    // Puts the starting values back while no quota applies, so a round does not depend on how the
    // one before it ended.
    ASSERT_TRUE(store.SetInts({{"gemcount", 100}, {"unlock3", 1}}));
    QuotaAbove(room);
    // The set needs extra room: -200 is one character longer than 100, and unlock4 is a new entry.
    bool kept = store.SetInts({{"gemcount", -200}, {"unlock3", 0}, {"unlock4", 1}});
    QuotaAbove(-1);
    failed += kept ? 0 : 1;
    SettingsStore again = SettingsStore::Open("/data");
    // The open store shows what this visit sees and the fresh one what was really saved; the two
    // must agree on the outcome.
    for (const SettingsStore* s : {&store, &again}) {
      EXPECT_EQ(s->GetInt("gemcount", 0), kept ? -200 : 100) << room;
      EXPECT_EQ(s->GetInt("unlock3", 0), kept ? 0 : 1) << room;
      EXPECT_EQ(s->HasKey("unlock4"), kept) << room;
    }
    // The reset at the top of the loop does not touch unlock4, so after a later refused write
    // HasKey would still find the entry from an earlier success.
    ClearUnlock4();
  }
  // Both outcomes must occur within the 160 rounds, or the loop would have checked only refusals
  // or only successes.
  EXPECT_GT(failed, 0);
  EXPECT_LT(failed, 160);
}

// The journal lists pending writes as key length, key and value: in "8:gemcount=i100;" the 8
// counts the letters of gemcount and the i marks an integer. The page left gemcount written and
// unlock3 not.
TEST_F(WebSettingsStore, WritesThatAClosedPageLeftHalfDoneAreFinishedAtTheNextOpen) {
  { SettingsStore first = SettingsStore::Open("/data"); }
  // A page closed right after writing the set and its first value.
  EM_ASM({
    var s = globalThis.localStorage;
    s.setItem("ringpeg:/data/settings.db\n\njournal", "8:gemcount=i100;7:unlock3=i1;");
    s.setItem("ringpeg:/data/settings.db\ngemcount", "i100");
  });
  // Must exist before Open, which does the recovery and logs it. The message counts 2 writes
  // although gemcount was already stored, so the whole set is replayed.
  CaptureSink capture;
  SettingsStore store = SettingsStore::Open("/data");
  EXPECT_EQ(store.GetInt("gemcount", 0), 100);
  EXPECT_EQ(store.GetInt("unlock3", 0), 1);
  EXPECT_TRUE(capture.ContainsPrefix("settings: finished 2 writes"));
}

TEST_F(WebSettingsStore, DamagedEntriesReadAsTheDefault) {
  SettingsStore store = SettingsStore::Open("/data");
  ASSERT_TRUE(store.SetInt("level", 3));
  // Another page of the same site wrote nonsense under the store's names.
  EM_ASM({
    var s = globalThis.localStorage;
    for (var i = 0; i < s.length; i++) {
      // Finds the entry by its ending and overwrites it in place, which leaves the number of
      // entries unchanged during the loop.
      var k = s.key(i);
      if (k.endsWith("\nlevel")) s.setItem(k, "i12abc");
    }
    s.setItem("ringpeg:/data/settings.db\ngems", "i99999999999");
  });
  // Neither the former 3 nor the leading 12 of "i12abc" may come back: an integer with trailing
  // characters counts as damaged.
  EXPECT_EQ(store.GetInt("level", 1), 1);
  // 99999999999 is above the int32 maximum of 2147483647, so it must give the default and not a
  // wrapped or clamped number.
  EXPECT_EQ(store.GetInt("gems", 0), 0);
}

TEST_F(WebSettingsStore, WithoutStorageTheStoreKeepsValuesInMemoryAndSaysSo) {
  BreakStorage(1);
  CaptureSink capture;
  SettingsStore store = SettingsStore::Open("/data");
  EXPECT_EQ(store.OpenResult(), SettingsOpenResult::MemoryOnly);
  EXPECT_TRUE(capture.ContainsPrefix("settings: the browser's storage cannot be used"));
  EXPECT_EQ(SettingsStore::Open("").OpenResult(), SettingsOpenResult::MemoryOnly);
  // Succeeds here, while a store opened on working storage reports false once writes fail: a
  // MemoryOnly store has already said that it saves nothing.
  EXPECT_TRUE(store.SetInt("level", 2));
  EXPECT_EQ(store.GetInt("level", 1), 2);
  EXPECT_EQ(StorageEntries(), 0);
}

}  // namespace
}  // namespace rp
