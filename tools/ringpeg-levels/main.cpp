// ringpeg-levels: generate, solve, validate and dump the level files.
#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/file_read.h"
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "game/rules/pack_record.h"

#include "formats/nrbf/level.h"
#include "game/rules/generator.h"
#include "game/rules/level_limits.h"
#include "game/rules/level_maker.h"
#include "game/rules/replay.h"
#include "game/rules/solver.h"
#include "tools/levelkit/validator.h"
#include "tools/ringpeg-levels/serve.h"

namespace fs = std::filesystem;
using namespace rp;

namespace {

int Usage() {
  std::cerr << "usage: ringpeg-levels generate [--seed S] [--count N] DIR\n"
               "       ringpeg-levels solve [--seconds S] FILE\n"
               "       ringpeg-levels validate [--seconds S] [--allow-unproven] [--write-pack] [--stats] DIR\n"
               "       ringpeg-levels dump FILE\n"
               "       ringpeg-levels daily YYYY-MM-DD\n"
               "       ringpeg-levels endless N\n"
               "       ringpeg-levels serve [--host H] [--port P] [--max-bytes N] [--threads N] [--max-connections N]\n"
               "                            [--timeout S] [--seconds S] DIR\n"
               "       ringpeg-levels pack [--seconds S] STORED_DIR PACK_DIR\n";
  return 2;
}

// Reads a level file, printing the reason when it does not read: only a regular file of a level's
// size is read, so a folder, a FIFO or a device is an error rather than an abort or a hang.
bool Load(const fs::path& path, nrbf::Level& level, std::string& error) {
  auto bytes = rp::ReadRegularFile(path);
  if (!bytes.ok()) {
    error = bytes.error();
    return false;
  }
  auto read = nrbf::ReadLevel(bytes.value());
  if (!read) {
    error = read.error();
    return false;
  }
  // Assigned only after both the read and the parse succeed, so a failure changes `error` and
  // leaves `level` as it was.
  level = std::move(read.value());
  return true;
}

// Seven significant digits when they give the float back, nine otherwise, as the fixtures print.
std::string Float(float v) {
  char buffer[48];
  // Each try is parsed back and compared. 1.65f prints as 1.65 and returns the same float, so
  // seven digits do; its lower neighbour also rounds to 1.65 at seven digits, does not come back,
  // and is printed as 1.64999986. Nine digits are accepted without the comparison, which also ends
  // the loop for a NaN.
  for (int digits : {7, 9}) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits).ptr;
    float back = 0;
    std::from_chars(buffer, end, back);
    if (back == v || digits == 9) return std::string(buffer, end);
  }
  return {};
}

// Positions go through Float, so a finite coordinate reads back as the same float. Empty slots are
// not filtered out: kNullColor is printed as its number.
std::string Dump(const nrbf::Level& level) {
  std::string out = "{\"vialContents\": [";
  for (size_t i = 0; i < level.vialContents.size(); ++i) {
    out += i ? ", [" : "[";
    for (size_t j = 0; j < level.vialContents[i].size(); ++j)
      out += (j ? ", " : "") + std::to_string(level.vialContents[i][j]);
    out += "]";
  }
  out += "], \"vialPositions\": [";
  for (size_t i = 0; i < level.vialPositions.size(); ++i)
    out += (i ? ", [" : "[") + Float(level.vialPositions[i][0]) + ", " + Float(level.vialPositions[i][1]) + "]";
  return out + "]}";
}

// Succeeds only when the whole text is an unsigned decimal number that fits: an empty text, "-1",
// "+5", "12x" and an overflow all fail. "12x" has already stored 12 by then, so `out` may be used
// only after a true result.
bool ParseNumber(const std::string& text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A proven level's entry carries its shortest solution, [from, to] in record order, so the game's
// hint answers along it without searching.
rules::PackEntry EntryOf(const std::string& name, const nrbf::Level& level, int par, bool shortest,
                         const std::vector<rules::Move>* solution = nullptr) {
  std::vector<int32_t> colours;
  for (const auto& vial : level.vialContents)
    for (int32_t c : vial)
      if (c != nrbf::kNullColor && std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  rules::PackEntry entry;
  entry.file = name;
  entry.colours = int(colours.size());
  entry.posts = int(level.vialContents.size());
  entry.moves = par;
  entry.shortest = shortest;
  if (solution) {
    entry.hasSolution = true;
    entry.solution = *solution;
  }
  return entry;
}

int Generate(int argc, char** argv) {
  uint64_t seed = 1, count = 100;
  std::string dir;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--seed" || arg == "--count") && i + 1 < argc) {
      if (!ParseNumber(argv[++i], arg == "--seed" ? seed : count)) return Usage();
    } else if (dir.empty() && arg.rfind("--", 0) != 0) {
      dir = arg;
    } else {
      return Usage();
    }
  }
  if (dir.empty() || count == 0 || count > 100000) return Usage();
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::vector<rules::PackEntry> manifest;
  for (uint64_t n = 1; n <= count; ++n) {
    rules::GeneratedLevel g = rules::GenerateLevel(int(n), seed);
    if (g.level.vialContents.empty()) {
      std::cerr << "level " << n << ": no level could be made\n";
      return 1;
    }
    std::string name = "data" + std::to_string(n) + ".bytes";
    auto bytes = nrbf::WriteLevel(g.level);
    std::ofstream out(fs::path(dir) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      std::cerr << "cannot write " << (fs::path(dir) / name).string() << "\n";
      return 1;
    }
    std::printf("%s: %d colours, %zu posts, %d moves%s\n", name.c_str(), g.colours, g.level.vialContents.size(), g.moves,
                g.optimal ? "" : " (upper bound)");
    manifest.push_back(EntryOf(name, g.level, g.moves, g.optimal, g.optimal ? &g.solution : nullptr));
  }
  // Beside the levels, not named "data...", so the game never counts it as one.
  std::ofstream(fs::path(dir) / "pack.json") << rules::WritePackRecord(manifest);
  return 0;
}

// The per-level search limits of solve and validate: a time budget, and a table of positions
// small enough for any machine that builds the game.
bool ParseSeconds(const std::string& text, rules::SolveLimits& limits) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The first test catches text with no number, the second a tail as in "5s". Writing `!(v > 0)`
  // rather than `v <= 0` also turns away a NaN, and infinity falls to the upper limit. `limits` is
  // untouched on failure.
  if (end == text.c_str() || *end != '\0' || !(v > 0) || v > 86400) return false;
  limits.seconds = v;
  return true;
}

void PrintMoves(const std::vector<rules::Move>& moves) {
  for (const auto& m : moves) std::printf("%d -> %d\n", m.from, m.to);
}

int SolveFile(int argc, char** argv) {
  rules::SolveLimits limits;
  std::string file;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      if (!ParseSeconds(argv[++i], limits)) return Usage();
    } else if (file.empty() && arg.rfind("--", 0) != 0) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  nrbf::Level level;
  std::string error;
  if (!Load(file, level, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  // The game's own limits: what it refuses is refused here, and what it mends is mended and said.
  bool refused = false;
  for (const auto& f : rules::CheckRecordLimits(level)) {
    std::cerr << fs::path(file).filename().string() << f.text << "\n";
    refused = refused || f.refused;
  }
  if (refused) return 1;
  rules::Board board;
  if (!rules::BoardFromLevel(level, board, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  if (rules::AtStart(board) == rules::StartState::NoLegalMove) {
    std::cerr << "no legal move from its start\n";
    return 1;
  }
  rules::Solution s = rules::SolveBoard(board, limits);
  switch (s.status) {
    case rules::Solution::Status::Unsolvable:
      std::cerr << "no solution exists\n";
      return 1;
    case rules::Solution::Status::Proven:
      std::printf("%zu moves, proven shortest\n", s.moves.size());
      PrintMoves(s.moves);
      return 0;
    case rules::Solution::Status::Unproven:
      if (s.moves.empty()) std::printf("unproven: no solution found; none has fewer than %d moves\n", s.bound);
      else std::printf("unproven: %zu moves found; none has fewer than %d moves\n", s.moves.size(), s.bound);
      PrintMoves(s.moves);
      return 3;
  }
  return 1;
}

// Every fault of the solution an entry lists for `level`: it must be as long as the par listed and
// replay to solved under the rules. Empty when there is none or it is sound.
std::string SolutionFault(const rules::PackEntry& listed, const nrbf::Level& level) {
  if (!listed.hasSolution) return {};
  if (!listed.solutionFault.empty()) return "pack.json's solution " + listed.solutionFault;
  rules::Board board;
  std::string why;
  if (!rules::BoardFromLevel(level, board, why) || !rules::ReplaysToSolved(board, listed.solution, why))
    return "pack.json's solution does not solve it: " + why;
  return {};
}

// What pack.json lists; a missing file lists nothing, and one that cannot be read, or entries
// that do not, are said on the error stream.
rules::PackRecord ReadPack(const fs::path& file) {
  rules::PackRecord record;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return record;
  std::string reason;
  if (!rules::ReadPackFile(file, record, reason)) std::cerr << "pack list not read: " << reason << "\n";
  for (const std::string& warning : record.warnings) std::cerr << file.string() << ": " << warning << "\n";
  return record;
}

int Validate(int argc, char** argv) {
  rules::SolveLimits limits;
  bool writePack = false, allowUnproven = false, stats = false;
  std::string dirName;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      if (!ParseSeconds(argv[++i], limits)) return Usage();
    } else if (arg == "--write-pack") {
      writePack = true;
    } else if (arg == "--stats") {
      stats = true;
    } else if (arg == "--allow-unproven") {
      allowUnproven = true;
    } else if (dirName.empty() && arg.rfind("--", 0) != 0) {
      dirName = arg;
    } else {
      return Usage();
    }
  }
  if (dirName.empty()) return Usage();
  fs::path dir(dirName);
  std::error_code ec;
  std::map<int, fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("data", 0) != 0 || entry.path().extension() != ".bytes") continue;
    std::string digits = name.substr(4, name.size() - 4 - 6);
    uint64_t n = 0;
    if (!ParseNumber(digits, n) || n == 0 || digits[0] == '0' || n > 1000000) {
      std::printf("%s: not named data followed by a level number\n", name.c_str());
      files[-1] = entry.path();
      continue;
    }
    files[int(n)] = entry.path();
  }
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", dirName.c_str(), ec.message().c_str());
    return 1;
  }
  if (files.empty()) {
    std::printf("%s: no level files\n", dirName.c_str());
    return 1;
  }
  auto pack = ReadPack(dir / "pack.json");
  std::vector<rules::PackEntry> manifest;
  int failed = files.count(-1) ? 1 : 0, expect = 1, unproven = 0;
  uint64_t positions = 0, mostPositions = 0;
  size_t peak = 0;
  auto started = std::chrono::steady_clock::now();
  // The whole run ends within its levels' time together: a level that starts late, after the
  // loading and checking of those before it, gets only what is left of that total.
  const double perLevel = limits.seconds;
  const double total = perLevel * double(files.size());
  for (const auto& [n, path] : files) {
    if (n < 0) continue;
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    limits.seconds = std::max(1e-3, std::min(perLevel, total - spent));
    for (; expect < n; ++expect) {
      std::printf("data%d.bytes: missing, levels must be numbered from 1 without gaps\n", expect);
      ++failed;
    }
    expect = n + 1;
    std::string name = path.filename().string();
    nrbf::Level level;
    std::string error;
    std::vector<std::string> reasons;
    rules::Solution solution;
    if (!Load(path, level, error)) reasons.push_back(error);
    else reasons = levelkit::ValidateLevel(level, {}, limits, &solution);
    positions += solution.positions;
    mostPositions = std::max(mostPositions, solution.positions);
    peak = std::max(peak, solution.peakBytes);
    const rules::PackEntry* listed = pack.Find(n);
    bool proven = reasons.empty();
    if (!proven && allowUnproven && reasons.size() == 1 && solution.status == rules::Solution::Status::Unproven) {
      // Solvable, but the shortest is beyond these limits: what pack.json lists must not undercut
      // the bound proved, nor claim a shortest longer than a solution found.
      ++unproven;
      std::printf("%s: %s\n", name.c_str(), reasons[0].c_str());
      reasons.clear();
      int found = solution.moves.empty() ? INT32_MAX : int(solution.moves.size());
      int best = found;
      if (listed) {
        int par = listed->moves;
        best = std::min(best, par);
        if (par < solution.bound)
          reasons.push_back("pack.json lists " + std::to_string(par) + " moves, fewer than the proven bound of " + std::to_string(solution.bound));
        else if (listed->shortest && found < par)
          reasons.push_back("pack.json lists " + std::to_string(par) + " moves as the shortest, but " + std::to_string(found) + " solve it");
        // A solution listed is checked even where this run proves nothing, unless --write-pack replaces it.
        std::string fault = writePack ? std::string() : SolutionFault(*listed, level);
        if (!fault.empty()) reasons.push_back(fault);
      } else if (!writePack) {
        reasons.push_back("pack.json lists no par");
      }
      if (best == INT32_MAX) reasons.push_back("no solution found");
      else manifest.push_back(EntryOf(name, level, best, false));
    } else if (proven) {
      int par = int(solution.moves.size());
      manifest.push_back(EntryOf(name, level, par, true, &solution.moves));
      std::string fault;
      if (writePack)
        ;  // the proven par and solution replace what was listed
      else if (!listed || listed->moves != par || !listed->shortest)
        fault = "pack.json lists " + (!listed ? std::string("no par") : "a par of " + std::to_string(listed->moves)) +
                ", the proven shortest is " + std::to_string(par) + " moves";
      else if (!listed->hasSolution)
        fault = "pack.json lists no solution; --write-pack records the proven one";
      else
        fault = SolutionFault(*listed, level);
      if (!fault.empty()) reasons.push_back(fault);
    }
    for (const auto& reason : reasons) std::printf("%s: %s\n", name.c_str(), reason.c_str());
    if (!reasons.empty()) ++failed;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (failed) {
    std::printf("%d of %d levels fail\n", failed, std::max(expect - 1, 1));
    return 1;
  }
  if (writePack) {
    std::ofstream out(dir / "pack.json");
    out << rules::WritePackRecord(manifest);
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / "pack.json").string().c_str());
      return 1;
    }
  }
  if (unproven) std::printf("%zu levels valid, %d pars unproven\n", files.size(), unproven);
  else std::printf("%zu levels valid, every par proven shortest\n", files.size());
  if (stats)
    std::printf("%.2f s, %llu positions (at most %llu for one level), peak %.1f MB\n", seconds,
               static_cast<unsigned long long>(positions), static_cast<unsigned long long>(mostPositions), double(peak) / (1024.0 * 1024.0));
  return 0;
}

// A level the game makes for itself, as dump prints a file, with its proven par and solution.
int PrintMade(const rules::MadeLevel& made, const std::string& what) {
  if (!made.made) {
    std::cerr << what << ": no level could be made\n";
    return 1;
  }
  std::string out = Dump(made.level);
  out.pop_back();
  out += ", \"par\": " + std::to_string(made.par) + ", \"solution\": [";
  for (size_t k = 0; k < made.solution.size(); ++k)
    out += (k ? ", [" : "[") + std::to_string(made.solution[k].from) + ", " + std::to_string(made.solution[k].to) + "]";
  std::printf("%s]}\n", out.c_str());
  return 0;
}


// Takes the proven levels a server stored (data<N>.dat, in order of N) into a new pack folder as
// data1.bytes, data2.bytes, ... with their pars and solutions in pack.json. A folder that already
// holds levels or a pack list is left alone: numbering must run from 1 without gaps.
int Pack(int argc, char** argv) {
  rules::SolveLimits limits;
  std::vector<std::string> dirs;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      if (!ParseSeconds(argv[++i], limits)) return Usage();
    } else if (arg.rfind("--", 0) != 0 && dirs.size() < 2) {
      dirs.push_back(arg);
    } else {
      return Usage();
    }
  }
  if (dirs.size() != 2) return Usage();
  fs::path from(dirs[0]), to(dirs[1]);
  std::error_code ec;
  std::map<int, fs::path> stored;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() < 5 || name.substr(name.size() - 4) != ".dat") continue;
    auto form = levels::ParseFormName(name.substr(0, name.size() - 4));
    if (form && form->data) stored[form->number] = e.path();
  }
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", from.string().c_str(), ec.message().c_str());
    return 1;
  }
  if (stored.empty()) {
    std::printf("%s: no stored levels\n", from.string().c_str());
    return 1;
  }
  fs::create_directories(to, ec);
  for (const auto& e : fs::directory_iterator(to, ec)) {
    std::string name = e.path().filename().string();
    if (name == "pack.json" || (name.rfind("data", 0) == 0 && e.path().extension() == ".bytes")) {
      std::fprintf(stderr, "%s already holds a pack; give a new folder\n", to.string().c_str());
      return 1;
    }
  }
  if (ec) {
    std::fprintf(stderr, "cannot use %s: %s\n", to.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<rules::PackEntry> manifest;
  int next = 1, skipped = 0;
  for (const auto& [n, path] : stored) {
    std::string shown = path.filename().string();
    nrbf::Level level;
    std::string error;
    rules::Board board;
    if (!Load(path, level, error) || !rules::BoardFromLevel(level, board, error)) {
      std::printf("%s: left out: %s\n", shown.c_str(), error.c_str());
      ++skipped;
      continue;
    }
    rules::Solution s = rules::SolveBoard(board, limits);
    if (s.status != rules::Solution::Status::Proven) {
      std::printf("%s: left out: %s\n", shown.c_str(),
                  s.status == rules::Solution::Status::Unsolvable ? "no solution exists" : "its shortest is not proven in the time given");
      ++skipped;
      continue;
    }
    std::string name = "data" + std::to_string(next) + ".bytes";
    // The bytes as uploaded: they read as this record, and the pack keeps what its maker made.
    auto read = rp::ReadRegularFile(path);
    if (!read.ok()) {
      std::fprintf(stderr, "cannot read %s: %s\n", path.string().c_str(), read.error().c_str());
      return 1;
    }
    const auto& bytes = read.value();
    std::ofstream out(to / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (to / name).string().c_str());
      return 1;
    }
    std::printf("%s -> %s: %zu moves, proven shortest\n", shown.c_str(), name.c_str(), s.moves.size());
    manifest.push_back(EntryOf(name, level, int(s.moves.size()), true, &s.moves));
    ++next;
  }
  if (next == 1) {
    std::printf("no stored level is proven; nothing packed\n");
    return 1;
  }
  std::ofstream(to / "pack.json") << rules::WritePackRecord(manifest);
  std::printf("%d levels packed, %d left out\n", next - 1, skipped);
  return skipped ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "generate") return Generate(argc - 2, argv + 2);
  if (command == "solve") return SolveFile(argc - 2, argv + 2);
  if (command == "validate") return Validate(argc - 2, argv + 2);
  if (command == "serve") return levels::Serve(argc - 2, argv + 2);
  if (command == "pack") return Pack(argc - 2, argv + 2);
  if (argc != 3) return Usage();
  if (command == "daily") {
    auto date = rules::ParseDate(argv[2]);
    if (!date) return Usage();
    return PrintMade(rules::MakeDaily(*date), argv[2]);
  }
  if (command == "endless") {
    uint64_t n = 0;
    if (!ParseNumber(argv[2], n) || n == 0 || n > 1000000) return Usage();
    return PrintMade(rules::MakeEndless(int(n)), argv[2]);
  }
  if (command == "dump") {
    nrbf::Level level;
    std::string error;
    if (!Load(argv[2], level, error)) {
      std::cerr << error << "\n";
      return 1;
    }
    std::printf("%s\n", Dump(level).c_str());
    return 0;
  }
  return Usage();
}
