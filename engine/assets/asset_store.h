#pragma once
// Text assets by name over a folder tree. An asset's name is its file name without the last
// extension, whatever folder it sits in: <root>/text/intro12.bytes is the asset "intro12".
// Files ending in ".bytes", ".txt" or ".json" (exact, lower case) are text assets; others are
// not seen. When two files share a name, the one first in sorted relative-path order wins and a
// warning names both.
//
// The folder is scanned once, at construction. Bytes are read on first Load and cached while
// anyone holds the handle; UnloadUnused drops what only the cache still holds. Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rp {

using AssetBytes = std::shared_ptr<const std::vector<uint8_t>>;

class AssetStore {
 public:
  // A missing or unreadable root logs an error and yields an empty store.
  explicit AssetStore(std::filesystem::path root);

  // Every text asset's name, sorted, each once.
  std::vector<std::string> Names() const;
  bool Contains(std::string_view name) const;
  // The file behind a name, or empty when there is no such asset.
  std::filesystem::path PathOf(std::string_view name) const;

  // The asset's bytes, or null (with a logged error) when the name is unknown or the file cannot
  // be read. Repeated loads while a handle is alive return the same bytes without reading again.
  AssetBytes Load(std::string_view name);
  // The same bytes as a string.
  std::optional<std::string> LoadText(std::string_view name);

  // Releases every cached asset that no handle outside the store refers to; returns how many.
  int UnloadUnused();
  // How many assets are cached now, referenced or not.
  int CachedCount() const;

  const std::filesystem::path& Root() const { return root_; }

 private:
  struct Entry {
    std::filesystem::path file;
    AssetBytes cached;
  };
  std::filesystem::path root_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace rp
