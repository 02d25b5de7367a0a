// The pack record as the game and the level tool read it: every entry checked as a whole, the
// reader bounded, and what the tool writes read back the same.
#include "game/rules/pack_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace rp::rules {
namespace {

// A left-out entry is a warning, not a failure, so a record with faulty entries still has to read
// as true here. The expectation is not fatal: if it fails, the caller goes on with whatever the
// record holds.
PackRecord Read(const std::string& json) {
  PackRecord record;
  std::string reason;
  EXPECT_TRUE(ReadPackRecord(json, record, reason)) << reason;
  return record;
}

// The fields of each case are spliced into an otherwise sound one-entry list for level 7. One bad
// field has to cost the entire entry, and exactly one warning has to say why.
TEST(PackRecord, AnEntryWithAFieldOfTheWrongTypeOrOutOfRangeIsLeftOutWithAWarningNamingIt) {
  struct Case {
    std::string fields;   // the entry's fields besides a sound "file" where it is not given
    std::string warning;  // the one warning
  };
  // The upper end is 2^31 - 1, the largest value a signed 32-bit int holds, so 2147483648 is the
  // first number refused above it.
  const std::string bad = R"(, not a whole number from 1 to 2147483647; left out)";
  // The warnings quote the value as the JSON library prints it. 18446744073709551616 is 2^64, one
  // more than an unsigned 64-bit integer holds, so it is kept as a floating-point number and shown
  // in exponent form. A value written 9.0 is refused although it equals 9: the type counts, not
  // only the value.
  const Case cases[] = {
      // Past 32 bits: it once wrapped round to a par of 9.
      {R"("moves": 4294967305, "shortest": true)", R"(entry 1 (level 7): "moves" is 4294967305)" + bad},
      {R"("moves": 0, "shortest": true)", R"(entry 1 (level 7): "moves" is 0)" + bad},
      {R"("moves": -1, "shortest": true)", R"(entry 1 (level 7): "moves" is -1)" + bad},
      {R"("moves": 2147483648, "shortest": true)", R"(entry 1 (level 7): "moves" is 2147483648)" + bad},
      {R"("moves": 18446744073709551616, "shortest": true)", R"(entry 1 (level 7): "moves" is 1.8446744073709552e+19)" + bad},
      {R"("moves": "9", "shortest": true)", R"(entry 1 (level 7): "moves" is "9")" + bad},
      {R"("moves": 9.0, "shortest": true)", R"(entry 1 (level 7): "moves" is 9.0)" + bad},
      {R"("moves": true, "shortest": true)", R"(entry 1 (level 7): "moves" is true)" + bad},
      {R"("moves": null, "shortest": true)", R"(entry 1 (level 7): "moves" is null)" + bad},
      {R"("shortest": true)", R"(entry 1 (level 7): no "moves"; left out)"},
      {R"("moves": 9, "shortest": "true")", R"(entry 1 (level 7): "shortest" is "true", not true or false; left out)"},
      {R"("moves": 9, "shortest": 1)", R"(entry 1 (level 7): "shortest" is 1, not true or false; left out)"},
      {R"("moves": 9, "colours": 13)", R"(entry 1 (level 7): "colours" is 13, not a whole number from 1 to 12; left out)"},
      {R"("moves": 9, "posts": 65)", R"(entry 1 (level 7): "posts" is 65, not a whole number from 1 to 64; left out)"},
      {R"("moves": 9, "posts": "5")", R"(entry 1 (level 7): "posts" is "5", not a whole number from 1 to 64; left out)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    PackRecord record = Read(R"([{"file": "data7.bytes", )" + c.fields + "}]");
    EXPECT_TRUE(record.entries.empty());
    EXPECT_EQ(record.ProvenPar(7), std::nullopt);
    // Comparing the whole list also catches a second warning for the same entry.
    EXPECT_EQ(record.warnings, std::vector<std::string>{c.warning});
  }
  // These warnings carry no "(level N)", because the level comes from the file name and here none
  // can be read from it.
  const std::string notAFile = R"(, not data followed by a level number and .bytes; left out)";
  // Level 0, a leading zero, a sign, a path in front and a number past 32 bits are all refused. A
  // long value is cut in the warning: of the hundred x's in quotes the first 40 characters stay,
  // the opening quote and 39 x's, followed by "...".
  const struct {
    std::string file, warning;
  } files[] = {
      {R"("data0.bytes")", R"(entry 1: "file" is "data0.bytes")" + notAFile},
      {R"("data07.bytes")", R"(entry 1: "file" is "data07.bytes")" + notAFile},
      {R"("data-7.bytes")", R"(entry 1: "file" is "data-7.bytes")" + notAFile},
      {R"("data7.byte")", R"(entry 1: "file" is "data7.byte")" + notAFile},
      {R"("../data7.bytes")", R"(entry 1: "file" is "../data7.bytes")" + notAFile},
      {R"("data99999999999.bytes")", R"(entry 1: "file" is "data99999999999.bytes")" + notAFile},
      {"7", R"(entry 1: "file" is 7)" + notAFile},
      {R"(")" + std::string(100, 'x') + R"(")", R"(entry 1: "file" is ")" + std::string(39, 'x') + "..." + notAFile},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    // The value goes in as raw JSON, so each case brings its own quotes and the bare 7 arrives as
    // a number.
    PackRecord record = Read(R"([{"file": )" + f.file + R"(, "moves": 9, "shortest": true}])");
    EXPECT_TRUE(record.entries.empty());
    EXPECT_EQ(record.warnings, std::vector<std::string>{f.warning});
  }
}

TEST(PackRecord, TheRecordAsAWholeDuplicatesEmptyListsAndShapesNotARecord) {
  // The first entry of a level stands; an entry that is not one is left out; the rest read.
  PackRecord record = Read(R"([{"file": "data1.bytes", "moves": 4, "shortest": true},
                               3,
                               {"file": "data1.bytes", "moves": 2, "shortest": true},
                               {"moves": 5},
                               {"file": "data2.bytes", "moves": 30, "shortest": false, "later": {"kept": "aside"}}])");
  // The later entry for level 1 claims a shorter par of 2, and still does not replace the first.
  EXPECT_EQ(record.ProvenPar(1), 4);
  EXPECT_EQ(record.ProvenPar(2), std::nullopt) << "a par only found, not proven, earns no stars";
  // Find returns an entry whether or not its par is proven, unlike ProvenPar. The assertion stops
  // the test before the next line could follow a null pointer.
  ASSERT_NE(record.Find(2), nullptr);
  EXPECT_EQ(record.Find(2)->moves, 30);
  // Entries are numbered from 1 by their place in the list, left-out ones included. The unknown
  // "later" field of entry 5 draws no warning.
  EXPECT_EQ(record.warnings, (std::vector<std::string>{
                                 R"(entry 2: not an object with a "file" and "moves": 3; left out)",
                                 "entry 3 (level 1): the level is listed again (first in entry 1); left out",
                                 R"(entry 4: no "file"; left out)",
                             }));
  // An empty list is still a record: it reads successfully and only warns.
  EXPECT_EQ(Read("[]").warnings, std::vector<std::string>{"the record lists no levels"});

  // Faults that refuse the whole text, with no entry salvaged. In the "solution" case the outer
  // list and the object are two levels and the seven brackets make nine, one past the limit. The
  // last case would be a valid empty list but for its size, two bytes over kMaxPackBytes.
  const struct {
    std::string json, reason;
  } refused[] = {
      {"", "not a JSON list"},
      {"{}", "not a JSON list"},
      {R"([{"file": "data1.bytes")", "not a JSON list"},
      {std::string(200000, '[') + std::string(200000, ']'), "nested deeper than 8 levels"},
      {R"([{"file": "data1.bytes", "moves": 1, "solution": [[[[[[[0]]]]]]]}])", "nested deeper than 8 levels"},
      {"[" + std::string(kMaxPackBytes, ' ') + "]", "larger than the limit of 4194304 bytes"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.json.substr(0, 60));
    // Filled beforehand, so that the empty entries expected below show that a refused read clears
    // what the record held.
    PackRecord kept = Read(R"([{"file": "data9.bytes", "moves": 9, "shortest": true}])");
    std::string reason;
    EXPECT_FALSE(ReadPackRecord(r.json, kept, reason));
    EXPECT_EQ(reason, r.reason);
    EXPECT_TRUE(kept.entries.empty());
  }
  // Brackets inside a string are text, not nesting.
  EXPECT_EQ(Read(R"([{"file": "data1.bytes", "moves": 1, "note": "[[[[[[[[[[[["}])").entries.size(), 1u);
}

TEST(PackRecord, ASolutionThatDoesNotReadIsLeftOutAloneAndTheParStands) {
  // An empty fault means the solution is accepted, and 63 is the highest index since a board has
  // at most 64 posts. Moves are numbered from 1 in the faults, and a list whose length differs
  // from "moves" is faulty even if each pair is sound.
  const struct {
    std::string solution, fault;
  } cases[] = {
      {"[[0, 2], [1, 63]]", ""},
      {"[[0, 2]]", "has 1 moves for a par of 2"},
      {"[[0, 2], [0, 64]]", "move 2 is [0,64], not a pair of post indices from 0 to 63"},
      {"[[-1, 0], [0, 1]]", "move 1 is [-1,0], not a pair of post indices from 0 to 63"},
      {"[[0, 1, 2], [0, 1]]", "move 1 is [0,1,2], not a pair of post indices from 0 to 63"},
      {"[[0, 1.5], [0, 1]]", "move 1 is [0,1.5], not a pair of post indices from 0 to 63"},
      {"[[18446744073709551615, 0], [0, 1]]", "move 1 is [18446744073709551615,0], not a pair of post indices from 0 to 63"},
      {"[[\"0\", 1], [0, 1]]", "move 1 is [\"0\",1], not a pair of post indices from 0 to 63"},
      {"\"0 1\"", "is not a list of moves"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.solution);
    PackRecord record = Read(R"([{"file": "data20.bytes", "moves": 2, "shortest": true, "solution": )" + c.solution + "}]");
    // The fault is kept in the entry's solutionFault and not among the warnings, since the entry
    // itself stays.
    EXPECT_TRUE(record.warnings.empty());
    EXPECT_EQ(record.ProvenPar(20), 2);
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].solutionFault, c.fault);
    if (c.fault.empty()) {
      ASSERT_NE(record.ProvenSolution(20), nullptr);
      EXPECT_EQ(*record.ProvenSolution(20), (std::vector<Move>{{0, 2}, {1, 63}}));
    } else {
      // A faulty solution is withheld entirely, including the moves before the fault.
      EXPECT_EQ(record.ProvenSolution(20), nullptr);
    }
  }
}

TEST(PackRecord, OnlyARegularFileIsReadAndWhatIsWrittenReadsBackTheSame) {
  rp::testing::TempDir dir;
  std::vector<PackEntry> entries(2);
  entries[0].file = "data1.bytes";
  entries[0].colours = 2, entries[0].posts = 3, entries[0].moves = 4, entries[0].shortest = true;
  entries[0].hasSolution = true;
  entries[0].solution = {{0, 1}, {2, 1}, {2, 0}, {2, 1}};
  entries[1].file = "data2.bytes";
  // The largest values the reader accepts for all three fields, in an entry without a solution.
  entries[1].colours = 12, entries[1].posts = 64, entries[1].moves = 2147483647;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(dir / "pack.json") << WritePackRecord(entries);
  PackRecord record;
  std::string reason;
  ASSERT_TRUE(ReadPackFile(dir / "pack.json", record, reason)) << reason;
  EXPECT_TRUE(record.warnings.empty());
  ASSERT_EQ(record.entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const PackEntry& e = record.entries[i];
    // Entries are compared through their written form; the level is checked separately, as it was
    // never set in the originals and comes from the file name.
    EXPECT_EQ(WritePackEntry(e), WritePackEntry(entries[i]));
    EXPECT_EQ(e.level, int(i) + 1);
  }

  // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends,
  // so a reader that did not check the file's kind first could hang here. The symbolic link
  // requires that check to look at the target.
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder.json");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
  for (const char* name : {"fifo.json", "folder.json", "zero.json", "missing.json"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadPackFile(dir / name, record, reason));
    EXPECT_NE(reason.find((dir / name).string()), std::string::npos) << reason;
    // On the first pass the record still holds the two entries read above, so this shows that a
    // failed read empties it.
    EXPECT_TRUE(record.entries.empty());
  }
  std::ofstream(dir / "text.json") << "not json";
  EXPECT_FALSE(ReadPackFile(dir / "text.json", record, reason));
  // A fault in the text gets the path put in front, while ReadPackRecord gives the bare reason.
  EXPECT_EQ(reason, (dir / "text.json").string() + ": not a JSON list");
}

}  // namespace
}  // namespace rp::rules
