#pragma once
// Locating and loading the level files made outside the project (kept in the tree, as written).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rp::testing {

inline std::filesystem::path SourceDir() {
  const char* dir = std::getenv("RINGPEG_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

inline std::filesystem::path NrbfFixtureDir() { return SourceDir() / "tests" / "formats" / "nrbf" / "fixtures"; }

// A file that cannot be opened gives an empty vector and no error, so callers must check for that
// themselves.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace rp::testing
