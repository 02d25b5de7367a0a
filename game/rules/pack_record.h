#pragma once
// The pack record (assets/levels/pack.json): what the level tool proved about each level of the
// pack, written by the tool beside the levels and read by the game for pars, stars and hints.
//
//   [
//     {"file": "data1.bytes", "colours": 2, "posts": 3, "moves": 4, "shortest": true,
//      "solution": [[0, 1], [2, 1], [2, 0], [2, 1]]},
//     ...
//   ]
//
// "moves" is the par (proven shortest when "shortest" is true); "solution", given for proven
// levels, is one shortest line as pairs of post indices in record order. Entries are checked as a
// whole: an entry with a field of the wrong type or out of range is left out with one warning
// naming the level and the field; a solution that does not read is left out alone and the par
// still counts. Other fields are ignored, so a newer tool's record still reads.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/board.h"

namespace rp::rules {

// Bounds of what is read at all: a record of every level of a large pack is far below them.
inline constexpr size_t kMaxPackBytes = size_t{4} << 20;
inline constexpr int kMaxPackDepth = 8;
// Hoop colours there are (0 to 11).
inline constexpr int kMaxColours = 12;

struct PackEntry {
  std::string file;  // "data12.bytes"
  int level = 0;     // 12, from the file name
  int colours = 0, posts = 0;
  int moves = 0;
  bool shortest = false;
  bool hasSolution = false;
  std::vector<Move> solution;
  // Why the solution given was left out (empty when it reads or none is given).
  std::string solutionFault;
};

struct PackRecord {
  // In the record's order; only entries that read as a whole, the first of each level.
  std::vector<PackEntry> entries;
  // One line for each entry left out (a field that does not read, a level listed again) and for a
  // record of no levels. A solution left out is its entry's solutionFault instead: the game and
  // the tool say it in their own words.
  std::vector<std::string> warnings;

  const PackEntry* Find(int level) const;
  // The par a level has proven, and its shortest line when the record gives a sound one: a par
  // that is only the best found so far would give stars the player cannot earn.
  std::optional<int> ProvenPar(int level) const;
  const std::vector<Move>* ProvenSolution(int level) const;
};

// "data12.bytes" is level 12; zero when the name is anything else.
int LevelOfPackFile(std::string_view file);

// Reads a record's text. False with a reason when it cannot be read at all (not JSON, not a list,
// too large or nested too deep); `record` is then empty.
bool ReadPackRecord(std::string_view json, PackRecord& record, std::string& reason);
// Reads the record from a file: only a regular file of at most kMaxPackBytes, so a FIFO, a device
// or a folder in its place is a reason, never a wait.
bool ReadPackFile(const std::filesystem::path& file, PackRecord& record, std::string& reason);

// One entry's line, as ReadPackRecord reads it back, and a whole record of them.
std::string WritePackEntry(const PackEntry& entry);
std::string WritePackRecord(const std::vector<PackEntry>& entries);

}  // namespace rp::rules
