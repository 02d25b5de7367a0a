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

#include <nlohmann/json.hpp>

#include "formats/nrbf/level.h"
#include "game/rules/generator.h"
#include "game/rules/level_maker.h"
#include "game/rules/replay.h"
#include "game/rules/solver.h"
#include "tools/levelkit/validator.h"

namespace fs = std::filesystem;
using namespace rp;

namespace {

int Usage() {
  std::cerr << "usage: ringpeg-levels generate [--seed S] [--count N] DIR\n"
               "       ringpeg-levels solve [--seconds S] FILE\n"
               "       ringpeg-levels validate [--seconds S] [--allow-unproven] [--write-pack] [--stats] DIR\n"
               "       ringpeg-levels dump FILE\n"
               "       ringpeg-levels daily YYYY-MM-DD\n"
               "       ringpeg-levels endless N\n";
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
  level = std::move(read.value());
  return true;
}

// Seven significant digits when they give the float back, nine otherwise, as the fixtures print.
std::string Float(float v) {
  char buffer[48];
  for (int digits : {7, 9}) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits).ptr;
    float back = 0;
    std::from_chars(buffer, end, back);
    if (back == v || digits == 9) return std::string(buffer, end);
  }
  return {};
}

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

bool ParseNumber(const std::string& text, uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A proven level's entry carries its shortest solution, [from, to] in record order, so the game's
// hint answers along it without searching.
std::string PackEntry(const std::string& name, const nrbf::Level& level, int par, bool shortest,
                      const std::vector<rules::Move>* solution = nullptr) {
  std::vector<int32_t> colours;
  for (const auto& vial : level.vialContents)
    for (int32_t c : vial)
      if (c != nrbf::kNullColor && std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  std::string entry = "  {\"file\": \"" + name + "\", \"colours\": " + std::to_string(colours.size()) + ", \"posts\": " +
                      std::to_string(level.vialContents.size()) + ", \"moves\": " + std::to_string(par) +
                      ", \"shortest\": " + (shortest ? "true" : "false");
  if (solution) {
    entry += ", \"solution\": [";
    for (size_t k = 0; k < solution->size(); ++k)
      entry += (k ? ", [" : "[") + std::to_string((*solution)[k].from) + ", " + std::to_string((*solution)[k].to) + "]";
    entry += "]";
  }
  return entry + "}";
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
  std::string manifest = "[\n";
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
    manifest += PackEntry(name, g.level, g.moves, g.optimal, g.optimal ? &g.solution : nullptr) + (n < count ? ",\n" : "\n");
  }
  // Beside the levels, not named "data...", so the game never counts it as one.
  std::ofstream(fs::path(dir) / "pack.json") << manifest << "]\n";
  return 0;
}

// The per-level search limits of solve and validate: a time budget, and a table of positions
// small enough for any machine that builds the game.
bool ParseSeconds(const std::string& text, rules::SolveLimits& limits) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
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
  rules::Board board;
  if (!rules::BoardFromLevel(level, board, error)) {
    std::cerr << error << "\n";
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

// What pack.json lists for one level: its par, whether it is proven shortest, and the solution
// given, if any (`solutionFault` says why one given could not be read).
struct Listed {
  int par = 0;
  bool shortest = false;
  bool hasSolution = false;
  std::vector<rules::Move> solution;
  std::string solutionFault;
};

void ReadListedSolution(const nlohmann::json& list, Listed& listed) {
  listed.hasSolution = true;
  if (!list.is_array()) {
    listed.solutionFault = "is not a list of moves";
    return;
  }
  for (const auto& m : list) {
    if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() || !m[1].is_number_integer() ||
        m[0].get<int64_t>() < 0 || m[1].get<int64_t>() < 0 || m[0].get<int64_t>() >= rules::kMaxPosts ||
        m[1].get<int64_t>() >= rules::kMaxPosts) {
      listed.solutionFault = "has a move that is not a pair of post indices";
      listed.solution.clear();
      return;
    }
    listed.solution.push_back({m[0].get<int>(), m[1].get<int>()});
  }
}

// Every fault of the solution an entry lists for `level`: it must be as long as the par listed and
// replay to solved under the rules. Empty when there is none or it is sound.
std::string SolutionFault(const Listed& listed, const nrbf::Level& level) {
  if (!listed.hasSolution) return {};
  if (!listed.solutionFault.empty()) return "pack.json's solution " + listed.solutionFault;
  if (int(listed.solution.size()) != listed.par)
    return "pack.json's solution has " + std::to_string(listed.solution.size()) + " moves, its par " + std::to_string(listed.par);
  rules::Board board;
  std::string why;
  if (!rules::BoardFromLevel(level, board, why) || !rules::ReplaysToSolved(board, listed.solution, why))
    return "pack.json's solution does not solve it: " + why;
  return {};
}

// The pars pack.json lists by file name; a missing or unreadable file lists none. Only a regular
// file of bounded size is read, so a FIFO there cannot hang the check.
std::map<std::string, Listed> ReadPack(const fs::path& file) {
  std::map<std::string, Listed> out;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return out;
  auto bytes = rp::ReadRegularFile(file);
  if (!bytes.ok()) {
    std::cerr << "pack list not read: " << bytes.error() << "\n";
    return out;
  }
  nlohmann::json json = nlohmann::json::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
  if (!json.is_array()) return out;
  for (const auto& e : json)
    if (e.is_object() && e.contains("file") && e["file"].is_string() && e["file"] != "" && e.contains("moves") &&
        e["moves"].is_number_integer()) {
      Listed& listed = out[e["file"].get<std::string>()];
      listed = {};
      listed.par = e["moves"].get<int>();
      listed.shortest = e.contains("shortest") && e["shortest"].is_boolean() && e["shortest"].get<bool>();
      if (e.contains("solution")) ReadListedSolution(e["solution"], listed);
    }
  return out;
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
  std::string manifest = "[\n";
  int failed = files.count(-1) ? 1 : 0, expect = 1, unproven = 0;
  uint64_t positions = 0, mostPositions = 0;
  size_t peak = 0;
  auto started = std::chrono::steady_clock::now();
  for (const auto& [n, path] : files) {
    if (n < 0) continue;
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
    auto listed = pack.find(name);
    bool proven = reasons.empty();
    if (!proven && allowUnproven && reasons.size() == 1 && solution.status == rules::Solution::Status::Unproven) {
      // Solvable, but the shortest is beyond these limits: what pack.json lists must not undercut
      // the bound proved, nor claim a shortest longer than a solution found.
      ++unproven;
      std::printf("%s: %s\n", name.c_str(), reasons[0].c_str());
      reasons.clear();
      int found = solution.moves.empty() ? INT32_MAX : int(solution.moves.size());
      int best = found;
      if (listed != pack.end()) {
        int par = listed->second.par;
        best = std::min(best, par);
        if (par < solution.bound)
          reasons.push_back("pack.json lists " + std::to_string(par) + " moves, fewer than the proven bound of " + std::to_string(solution.bound));
        else if (listed->second.shortest && found < par)
          reasons.push_back("pack.json lists " + std::to_string(par) + " moves as the shortest, but " + std::to_string(found) + " solve it");
        // A solution listed is checked even where this run proves nothing, unless --write-pack replaces it.
        std::string fault = writePack ? std::string() : SolutionFault(listed->second, level);
        if (!fault.empty()) reasons.push_back(fault);
      } else if (!writePack) {
        reasons.push_back("pack.json lists no par");
      }
      if (best == INT32_MAX) reasons.push_back("no solution found");
      else manifest += (manifest.size() > 2 ? ",\n" : "") + PackEntry(name, level, best, false);
    } else if (proven) {
      int par = int(solution.moves.size());
      manifest += (manifest.size() > 2 ? ",\n" : "") + PackEntry(name, level, par, true, &solution.moves);
      std::string fault;
      if (writePack)
        ;  // the proven par and solution replace what was listed
      else if (listed == pack.end() || listed->second.par != par || !listed->second.shortest)
        fault = "pack.json lists " + (listed == pack.end() ? std::string("no par") : "a par of " + std::to_string(listed->second.par)) +
                ", the proven shortest is " + std::to_string(par) + " moves";
      else if (!listed->second.hasSolution)
        fault = "pack.json lists no solution; --write-pack records the proven one";
      else
        fault = SolutionFault(listed->second, level);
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
    out << manifest << "\n]\n";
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "generate") return Generate(argc - 2, argv + 2);
  if (command == "solve") return SolveFile(argc - 2, argv + 2);
  if (command == "validate") return Validate(argc - 2, argv + 2);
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
