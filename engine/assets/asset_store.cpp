#include "engine/assets/asset_store.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/core/file_read.h"
#include "engine/core/log.h"

namespace rp {

namespace fs = std::filesystem;

namespace {

// extension() returns just the last suffix, dot included, so "a.txt.bak" is compared as ".bak" and
// refused.
bool IsTextAsset(const fs::path& file) {
  static const std::array<std::string_view, 3> kExtensions{".bytes", ".txt", ".json"};
  std::string ext = file.extension().string();
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}


}  // namespace

AssetStore::AssetStore(fs::path root) : root_(std::move(root)) {
  std::error_code ec;
  if (!fs::is_directory(root_, ec)) {
    LogError("assets: the folder " + root_.string() + " does not exist or cannot be read");
    return;
  }
  std::vector<fs::path> files;
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (!IsTextAsset(it->path())) continue;
    if (it->is_regular_file(typeEc)) files.push_back(it->path());
    // A FIFO, a device or a folder under an asset's name would hang or fail the read; its absence
    // must not pass for a pack without that file.
    else LogWarning("assets: " + it->path().string() + " is not a regular file; skipped");
  }
  if (ec) LogError("assets: scanning " + root_.string() + " stopped early: " + ec.message());
  // Directory order differs between file systems; sorting makes the winner of a clash the same everywhere.
  // Each file's key is made once: made inside the comparison, a slow phone's start spent tens of
  // milliseconds on it.
  std::vector<std::pair<std::string, fs::path>> keyed;
  keyed.reserve(files.size());
  for (fs::path& f : files) keyed.emplace_back(f.lexically_relative(root_).generic_string(), std::move(f));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, file] : keyed) {
    std::string name = file.stem().string();
    auto [found, added] = entries_.try_emplace(name, Entry{file, nullptr});
    if (!added)
      LogWarning("assets: the name \"" + name + "\" is used by " + found->second.file.string() + " and " +
                 file.string() + "; using the first");
  }
}

std::vector<std::string> AssetStore::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

bool AssetStore::Contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }

fs::path AssetStore::PathOf(std::string_view name) const {
  auto found = entries_.find(name);
  return found == entries_.end() ? fs::path() : found->second.file;
}

AssetBytes AssetStore::Load(std::string_view name) {
  auto found = entries_.find(name);
  if (found == entries_.end()) {
    LogError("assets: no text asset named \"" + std::string(name) + "\"");
    return nullptr;
  }
  Entry& entry = found->second;
  if (entry.cached) return entry.cached;
  // A file swapped for a FIFO or a device after the scan is refused, never waited on or read forever.
  auto bytes = ReadRegularFile(entry.file);
  if (!bytes.ok()) {
    LogError("assets: could not read the asset \"" + std::string(name) + "\": " + bytes.error());
    return nullptr;
  }
  // Only a successful read is stored, so after a failure the next Load tries the file again.
  entry.cached = std::make_shared<const std::vector<uint8_t>>(std::move(bytes.value()));
  return entry.cached;
}

std::optional<std::string> AssetStore::LoadText(std::string_view name) {
  AssetBytes bytes = Load(name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

int AssetStore::UnloadUnused() {
  int released = 0;
  for (auto& [name, entry] : entries_) {
    // The cache's own reference is the only one left when the count is 1.
    if (entry.cached && entry.cached.use_count() == 1) {
      // The entry keeps its path, so a later Load reads the file afresh.
      entry.cached.reset();
      ++released;
    }
  }
  return released;
}

int AssetStore::CachedCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const auto& pair) { return pair.second.cached != nullptr; }));
}

}  // namespace rp
