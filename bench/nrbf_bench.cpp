// Reader speed on the committed pack and on one very large board.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/file_read.h"
#include "formats/nrbf/level.h"
#include "formats/nrbf/reader.h"

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
  const char* dir = std::getenv("RINGPEG_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::current_path();
}

std::vector<std::vector<uint8_t>> Pack() {
  std::vector<std::vector<uint8_t>> files;
  for (int n = 1;; ++n) {
    std::ifstream in(SourceDir() / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes"), std::ios::binary);
    if (!in) break;
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

void ReadPack(benchmark::State& state) {
  auto files = Pack();
  if (files.empty()) {
    state.SkipWithError("no pack under assets/levels: run from the repository root or set RINGPEG_SOURCE_DIR");
    return;
  }
  size_t bytes = 0;
  for (const auto& f : files) bytes += f.size();
  for (auto _ : state)
    for (const auto& f : files) {
      auto level = rp::nrbf::ReadLevel(f);
      if (!level.ok()) state.SkipWithError(level.error().c_str());
      benchmark::DoNotOptimize(level);
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["files"] = double(files.size());
  state.counters["per_file"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReadPack);

std::vector<uint8_t> Board400() {
  rp::nrbf::Level level;
  for (int i = 0; i < 400; ++i) {
    level.vialContents.push_back({-1, i % 12, (i * 7) % 12, (i * 5) % 12});
    level.vialPositions.push_back({float(i % 20) * 1.65f, float(i / 20) * 2.2f});
  }
  return rp::nrbf::WriteLevel(level);
}

void Read400Posts(benchmark::State& state) {
  auto bytes = Board400();
  for (auto _ : state) {
    auto level = rp::nrbf::ReadLevel(bytes);
    if (!level.ok()) state.SkipWithError(level.error().c_str());
    benchmark::DoNotOptimize(level);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(Read400Posts);

void WritePack(benchmark::State& state) {
  std::vector<rp::nrbf::Level> levels;
  for (const auto& f : Pack()) levels.push_back(rp::nrbf::ReadLevel(f).value());
  for (auto _ : state)
    for (const auto& level : levels) benchmark::DoNotOptimize(rp::nrbf::WriteLevel(level));
  state.counters["per_file"] = benchmark::Counter(double(levels.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WritePack);

}  // namespace

namespace {

// The graph alone, without the mapping onto a level: shows where the time of ReadPack goes.
void ReadPackGraphOnly(benchmark::State& state) {
  auto files = Pack();
  rp::nrbf::Graph graph;
  rp::nrbf::ReadBuffers buffers;
  std::string error;
  for (auto _ : state)
    for (const auto& f : files) {
      if (!rp::nrbf::ReadGraphInto(f, {}, graph, buffers, error)) state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(graph);
    }
  state.counters["per_file"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReadPackGraphOnly);

}  // namespace

namespace {

// Files named by RINGPEG_NRBF_FILES (separated by ':'), for scripts/nrbf-vs-mono.sh: the shapes
// the reference serializer writes, read by the general path, from memory and from disk. Without
// it, the pack.
std::vector<fs::path> NamedFiles() {
  std::vector<fs::path> out;
  const char* list = std::getenv("RINGPEG_NRBF_FILES");
  if (!list) {
    for (int n = 1;; ++n) {
      fs::path p = SourceDir() / "assets" / "levels" / ("data" + std::to_string(n) + ".bytes");
      if (!fs::exists(p)) break;
      out.push_back(p);
    }
    return out;
  }
  std::string all = list;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) out.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The file as the game reads it: a regular file only, up to the size limit, never waiting on a FIFO.
std::vector<uint8_t> ReadFile(const fs::path& p) {
  auto bytes = rp::ReadRegularFile(p);
  return bytes.ok() ? std::move(bytes.value()) : std::vector<uint8_t>{};
}

// Every named file parsed by `read` per iteration: from bytes already in memory, or opened and
// read each time, as a level start does.
template <typename Read>
void FromMemory(benchmark::State& state, Read read) {
  std::vector<std::vector<uint8_t>> files;
  for (const auto& p : NamedFiles()) files.push_back(ReadFile(p));
  if (files.empty()) return state.SkipWithError("no files: set RINGPEG_NRBF_FILES or run from the repository root");
  rp::nrbf::LevelBuffers buffers;
  for (auto _ : state)
    for (const auto& f : files) {
      auto level = read(f, buffers);
      if (!level.ok()) state.SkipWithError(level.error().c_str());
      benchmark::DoNotOptimize(level);
    }
  state.counters["per_file"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Read>
void FromDisk(benchmark::State& state, Read read) {
  auto paths = NamedFiles();
  if (paths.empty()) return state.SkipWithError("no files: set RINGPEG_NRBF_FILES or run from the repository root");
  rp::nrbf::LevelBuffers buffers;
  for (auto _ : state)
    for (const auto& p : paths) {
      auto level = read(ReadFile(p), buffers);
      if (!level.ok()) state.SkipWithError(level.error().c_str());
      benchmark::DoNotOptimize(level);
    }
  state.counters["per_file"] = benchmark::Counter(double(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The general reader: the object graph, whatever the stream.
auto ThroughGraph = [](const std::vector<uint8_t>& f, rp::nrbf::LevelBuffers& b) { return rp::nrbf::ReadLevelThroughGraph(f, b); };
// The reader as a level start calls it: the direct path for the shapes the reference serializer
// writes, the graph for any other stream.
auto AsALevelStart = [](const std::vector<uint8_t>& f, rp::nrbf::LevelBuffers& b) { return rp::nrbf::ReadLevel(f, b); };

void GeneralFromMemory(benchmark::State& state) { FromMemory(state, ThroughGraph); }
BENCHMARK(GeneralFromMemory);
void GeneralFromDisk(benchmark::State& state) { FromDisk(state, ThroughGraph); }
BENCHMARK(GeneralFromDisk);
void ReaderFromMemory(benchmark::State& state) { FromMemory(state, AsALevelStart); }
BENCHMARK(ReaderFromMemory);
void ReaderFromDisk(benchmark::State& state) { FromDisk(state, AsALevelStart); }
BENCHMARK(ReaderFromDisk);

// Under GeneralFromDisk: the same files opened and read as the game reads them, nothing parsed.
void OpenAndReadOnly(benchmark::State& state) {
  auto paths = NamedFiles();
  if (paths.empty()) return state.SkipWithError("no files: set RINGPEG_NRBF_FILES or run from the repository root");
  for (auto _ : state)
    for (const auto& p : paths) benchmark::DoNotOptimize(ReadFile(p));
  state.counters["per_file"] = benchmark::Counter(double(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(OpenAndReadOnly);

// The floor under that: the four system calls the checks need (open, fstat for the kind and the
// size, one read, close) made bare, into a buffer kept between files, with no check acted on.
void SyscallFloor(benchmark::State& state) {
  auto paths = NamedFiles();
  if (paths.empty()) return state.SkipWithError("no files: set RINGPEG_NRBF_FILES or run from the repository root");
  std::vector<std::string> names;
  for (const auto& p : paths) names.push_back(p.string());
  std::vector<char> buffer(size_t(1) << 20);
  for (auto _ : state)
    for (const auto& name : names) {
      int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      struct stat info {};
      ::fstat(fd, &info);
      benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
      ::close(fd);
    }
  state.counters["per_file"] = benchmark::Counter(double(paths.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SyscallFloor);

}  // namespace
