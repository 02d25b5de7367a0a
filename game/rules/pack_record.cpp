/*
 * Reads a JSON list of level entries into a PackRecord, answers lookups on it and writes entries
 * back as text. ReadPackFile loads the bytes for ReadPackRecord, which tests size and nesting
 * before it parses and then has ReadEntry check the elements one by one. Trouble with the whole
 * text fails the read with a reason, trouble with one entry leaves that entry out with a warning,
 * and a bad solution keeps its entry but is noted in solutionFault.
 */
#include "game/rules/pack_record.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/file_read.h"

namespace rp::rules {

namespace {

using nlohmann::json;

// A value as a line quotes it: enough to recognise, never a whole damaged file.
std::string Shown(const json& value) {
  constexpr size_t kMost = 40;
  std::string text = value.dump();
  return text.size() > kMost ? text.substr(0, kMost) + "..." : text;
}

// A whole number from `lowest` to `highest`: integers only, so 9.0, "9" and true are refused, and
// a number past 64 bits or past the range never wraps into it.
std::optional<int> WholeNumber(const json& value, int lowest, int highest) {
  // The parser keeps non-negative integers as unsigned, and is_number_integer is true for them
  // too, so this case must come first: 18446744073709551615 taken as int64_t would turn into -1.
  if (value.is_number_unsigned()) {
    uint64_t n = value.get<uint64_t>();
    // `lowest` is compared only when positive, since a negative one cast to uint64_t would become
    // huge and refuse everything.
    if (n > uint64_t(highest) || (lowest > 0 && n < uint64_t(lowest))) return std::nullopt;
    return int(n);
  }
  if (value.is_number_integer()) {
    int64_t n = value.get<int64_t>();
    if (n < lowest || n > highest) return std::nullopt;
    return int(n);
  }
  // An integer too large for 64 bits is parsed as a floating-point number, so it ends here as
  // well.
  return std::nullopt;
}

// The one reading of a move: [from, to], each a post index the rules allow.
std::optional<Move> PostPair(const json& move) {
  if (!move.is_array() || move.size() != 2) return std::nullopt;
  auto from = WholeNumber(move[0], 0, kMaxPosts - 1);
  auto to = WholeNumber(move[1], 0, kMaxPosts - 1);
  if (!from || !to) return std::nullopt;
  return Move{*from, *to};
}

// Empty when the solution reads: a list of as many pairs of post indices as the par.
std::string ReadSolution(const json& list, int par, std::vector<Move>& moves) {
  moves.clear();
  if (!list.is_array()) return "is not a list of moves";
  for (const auto& m : list) {
    auto move = PostPair(m);
    if (!move) {
      std::string fault = "move " + std::to_string(moves.size() + 1) + " is " + Shown(m) +
                          ", not a pair of post indices from 0 to " + std::to_string(kMaxPosts - 1);
      // Cleared only after the text is built, which needs the count so far; a faulty list never
      // leaves half its moves behind.
      moves.clear();
      return fault;
    }
    moves.push_back(*move);
  }
  if (moves.size() != size_t(par)) {
    std::string fault = "has " + std::to_string(moves.size()) + " moves for a par of " + std::to_string(par);
    moves.clear();
    return fault;
  }
  return {};
}

// How deeply the text nests lists and objects, counted before parsing, so a record of nothing but
// brackets is refused at once rather than built.
bool NestsDeeperThan(std::string_view text, int most) {
  // Brackets inside strings are not counted. Whether they match is left to the parser; with `most`
  // at 2, the third bracket of "[[[" ends the scan.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // An escape covers one character only, so after two backslashes a quote does end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > most) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// One entry, checked as a whole; a reason naming the field when it is left out (with the level
// set once the file name has read).
std::string ReadEntry(const json& e, PackEntry& entry) {
  if (!e.is_object()) return "not an object with a \"file\" and \"moves\": " + Shown(e);
  auto file = e.find("file");
  if (file == e.end()) return "no \"file\"";
  // The level is assigned inside the test, and the short circuit keeps get<std::string>() from
  // throwing on a value that is not a string.
  if (!file->is_string() || (entry.level = LevelOfPackFile(file->get<std::string>())) == 0)
    return "\"file\" is " + Shown(*file) + ", not data followed by a level number and .bytes";
  entry.file = file->get<std::string>();
  auto moves = e.find("moves");
  if (moves == e.end()) return "no \"moves\"";
  auto par = WholeNumber(*moves, 1, INT_MAX);
  if (!par) return "\"moves\" is " + Shown(*moves) + ", not a whole number from 1 to " + std::to_string(INT_MAX);
  entry.moves = *par;
  // An absent key leaves the field at its default, but a key with a wrong value costs the whole
  // entry; the counts below follow the same rule.
  if (auto shortest = e.find("shortest"); shortest != e.end()) {
    if (!shortest->is_boolean()) return "\"shortest\" is " + Shown(*shortest) + ", not true or false";
    entry.shortest = shortest->get<bool>();
  }
  const struct {
    const char* key;
    int highest;
    int* out;
  } counts[] = {{"colours", kMaxColours, &entry.colours}, {"posts", kMaxPosts, &entry.posts}};
  for (const auto& c : counts) {
    auto found = e.find(c.key);
    if (found == e.end()) continue;
    auto n = WholeNumber(*found, 1, c.highest);
    if (!n)
      return "\"" + std::string(c.key) + "\" is " + Shown(*found) + ", not a whole number from 1 to " + std::to_string(c.highest);
    *c.out = *n;
  }
  // Read after "moves", because the length is checked against that par. A fault here does not drop
  // the entry, whose par can still be used.
  if (auto solution = e.find("solution"); solution != e.end()) {
    entry.hasSolution = true;
    entry.solutionFault = ReadSolution(*solution, entry.moves, entry.solution);
  }
  return {};
}

}  // namespace

int LevelOfPackFile(std::string_view file) {
  constexpr std::string_view prefix = "data", suffix = ".bytes";
  // Requiring more than the 10 characters of prefix and suffix leaves at least one for digits[0]:
  // "data.bytes" gives 0, "data12.bytes" leaves "12".
  if (file.size() <= prefix.size() + suffix.size() || !file.starts_with(prefix) || !file.ends_with(suffix)) return 0;
  std::string_view digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
  // "data012.bytes" is not the asset "data12" the game would look for.
  if (digits[0] == '0') return 0;
  int level = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // from_chars stops at the first character it cannot use, so the end must be reached:
  // "data1x.bytes" gives 0. It also accepts a minus sign, which the last test refuses, and reports
  // overflow through ec.
  if (ec != std::errc() || end != digits.data() + digits.size() || level <= 0) return 0;
  return level;
}

const PackEntry* PackRecord::Find(int level) const {
  for (const PackEntry& e : entries)
    if (e.level == level) return &e;
  return nullptr;
}

std::optional<int> PackRecord::ProvenPar(int level) const {
  const PackEntry* e = Find(level);
  // Without `shortest` the entry's moves are not handed out as proven, just as if the level were
  // not listed.
  if (!e || !e->shortest) return std::nullopt;
  return e->moves;
}

const std::vector<Move>* PackRecord::ProvenSolution(int level) const {
  const PackEntry* e = Find(level);
  if (!e || !e->shortest || !e->hasSolution || !e->solutionFault.empty()) return nullptr;
  // Points into `entries`, so it holds only while the record lives and its entries stay unchanged.
  return &e->solution;
}

bool ReadPackRecord(std::string_view text, PackRecord& record, std::string& reason) {
  // Emptied first, so a failed read leaves nothing from an earlier one.
  record = {};
  if (text.size() > kMaxPackBytes) {
    reason = "larger than the limit of " + std::to_string(kMaxPackBytes) + " bytes";
    return false;
  }
  if (NestsDeeperThan(text, kMaxPackDepth)) {
    reason = "nested deeper than " + std::to_string(kMaxPackDepth) + " levels";
    return false;
  }
  // The last argument turns exceptions off: broken text gives a discarded value, caught by the
  // next test.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) {
    reason = "not a JSON list";
    return false;
  }
  if (doc.empty()) record.warnings.push_back("the record lists no levels");
  std::map<int, size_t> firstEntry;
  for (size_t i = 0; i < doc.size(); ++i) {
    PackEntry entry;
    std::string why = ReadEntry(doc[i], entry);
    std::string where = "entry " + std::to_string(i + 1);
    if (entry.level > 0) where += " (level " + std::to_string(entry.level) + ")";
    if (!why.empty()) {
      record.warnings.push_back(where + ": " + why + "; left out");
      continue;
    }
    // Only entries that passed are noted here, so a damaged one does not block a later good one
    // for its level. If entries 2 and 5 both list level 7, entry 5 is left out and its warning
    // names entry 2.
    auto [first, added] = firstEntry.try_emplace(entry.level, i + 1);
    if (!added) {
      record.warnings.push_back(where + ": the level is listed again (first in entry " + std::to_string(first->second) +
                                "); left out");
      continue;
    }
    record.entries.push_back(std::move(entry));
  }
  return true;
}

bool ReadPackFile(const std::filesystem::path& file, PackRecord& record, std::string& reason) {
  record = {};
  auto bytes = ReadRegularFile(file, kMaxPackBytes);
  if (!bytes.ok()) {
    reason = bytes.error();
    return false;
  }
  if (ReadPackRecord(std::string_view(reinterpret_cast<const char*>(bytes.value().data()), bytes.value().size()), record,
                     reason))
    return true;
  // The path is added only to faults in the content; an error from reading the file is passed on
  // as it came.
  reason = file.string() + ": " + reason;
  return false;
}

std::string WritePackEntry(const PackEntry& e) {
  // The file name goes through dump() for its quotes and escapes; numbers and booleans need none.
  std::string line = "  {\"file\": " + json(e.file).dump() + ", \"colours\": " + std::to_string(e.colours) +
                     ", \"posts\": " + std::to_string(e.posts) + ", \"moves\": " + std::to_string(e.moves) +
                     ", \"shortest\": " + (e.shortest ? "true" : "false");
  if (e.hasSolution) {
    line += ", \"solution\": [";
    // The comma goes before each pair except the first, so moves 0 to 2 and 1 to 0 give [0, 2],
    // [1, 0].
    for (size_t k = 0; k < e.solution.size(); ++k)
      line += (k ? ", [" : "[") + std::to_string(e.solution[k].from) + ", " + std::to_string(e.solution[k].to) + "]";
    line += "]";
  }
  return line + "}";
}

std::string WritePackRecord(const std::vector<PackEntry>& entries) {
  std::string out = "[\n";
  // JSON allows no comma after the last entry. With no entries the result is still a list, which
  // ReadPackRecord accepts with a warning.
  for (size_t i = 0; i < entries.size(); ++i) out += WritePackEntry(entries[i]) + (i + 1 < entries.size() ? ",\n" : "\n");
  return out + "]\n";
}

}  // namespace rp::rules
