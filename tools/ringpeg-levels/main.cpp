// ringpeg-levels: generate, solve, validate and dump the level files.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/file_read.h"
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "formats/nrbf/level.h"
#include "tools/levelkit/generator.h"
#include "tools/levelkit/solver.h"
#include "tools/levelkit/validator.h"

namespace fs = std::filesystem;
using namespace rp;

namespace {

int Usage() {
  std::cerr << "usage: ringpeg-levels generate [--seed S] [--count N] DIR\n"
               "       ringpeg-levels solve FILE\n"
               "       ringpeg-levels validate DIR\n"
               "       ringpeg-levels dump FILE\n";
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
    error = read.Message();
    return false;
  }
  level = std::move(read.Value());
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
    levelkit::GeneratedLevel g = levelkit::GenerateLevel(int(n), seed);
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
    manifest += "  {\"file\": \"" + name + "\", \"colours\": " + std::to_string(g.colours) + ", \"posts\": " +
                std::to_string(g.level.vialContents.size()) + ", \"moves\": " + std::to_string(g.moves) +
                ", \"shortest\": " + (g.optimal ? "true" : "false") + "}" + (n < count ? ",\n" : "\n");
  }
  // Beside the levels, not named "data...", so the game never counts it as one.
  std::ofstream(fs::path(dir) / "pack.json") << manifest << "]\n";
  return 0;
}

int SolveFile(const char* file) {
  nrbf::Level level;
  std::string error;
  if (!Load(file, level, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  levelkit::Board board;
  if (!levelkit::BoardFromLevel(level, board, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  levelkit::SolveOutcome outcome = levelkit::SolveBoard(board, {3'000'000, 1.0});
  if (outcome.status == levelkit::SolveOutcome::Status::Unsolvable) {
    std::cerr << "no solution exists\n";
    return 1;
  }
  if (outcome.status == levelkit::SolveOutcome::Status::OverBudget) {
    levelkit::SolveOutcome quick = levelkit::SolveBoard(board, {3'000'000, 4.0});
    std::cerr << "the shortest solution is beyond the search budget";
    if (quick.status == levelkit::SolveOutcome::Status::Solved) std::cerr << "; one of " << quick.moves.size() << " moves exists";
    std::cerr << "\n";
    return 1;
  }
  std::printf("%zu moves\n", outcome.moves.size());
  for (const auto& m : outcome.moves) std::printf("%d -> %d\n", m.from, m.to);
  return 0;
}

int Validate(const char* dirName) {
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
    std::fprintf(stderr, "cannot read %s: %s\n", dirName, ec.message().c_str());
    return 1;
  }
  if (files.empty()) {
    std::printf("%s: no level files\n", dirName);
    return 1;
  }
  int failed = files.count(-1) ? 1 : 0, expect = 1;
  for (const auto& [n, path] : files) {
    if (n < 0) continue;
    for (; expect < n; ++expect) {
      std::printf("data%d.bytes: missing, levels must be numbered from 1 without gaps\n", expect);
      ++failed;
    }
    expect = n + 1;
    nrbf::Level level;
    std::string error;
    std::vector<std::string> reasons;
    if (!Load(path, level, error)) reasons.push_back(error);
    else reasons = levelkit::ValidateLevel(level);
    for (const auto& reason : reasons) std::printf("%s: %s\n", path.filename().string().c_str(), reason.c_str());
    if (!reasons.empty()) ++failed;
  }
  if (failed) {
    std::printf("%d of %d levels fail\n", failed, std::max(expect - 1, 1));
    return 1;
  }
  std::printf("%zu levels valid\n", files.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "generate") return Generate(argc - 2, argv + 2);
  if (argc != 3) return Usage();
  if (command == "solve") return SolveFile(argv[2]);
  if (command == "validate") return Validate(argv[2]);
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
