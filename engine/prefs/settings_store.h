#pragma once
// The persistent settings store: 32-bit integer, 32-bit float and string values by key, one row
// per key in an SQLite file.
//
// Durability: every Set* runs as its own transaction in a WAL journal with synchronous=NORMAL.
// When the call returns, the commit record is in the WAL file (handed to the kernel), so a killed
// process loses nothing it was told was written; a power cut may roll back the last few commits
// but never leaves a damaged file. The store is never flushed by callers. The journal is folded
// back into the file every few commits and at close, so it stays a few pages long and a write
// needs room on the disk for little more than its own pages.
//
// Kinds: a key holds one value of one kind; a Set* of another kind replaces it. A Get* of a key
// that is missing, or that holds a value of another kind, returns the caller's default.
//
// Damage: a file that is not a database, fails SQLite's quick check, or holds tables of another
// shape is moved aside (settings.db -> settings.db.damaged-YYYYMMDD-HHMMSS, with its -wal and -shm
// files), an error is logged, and the store starts empty. When no file can be opened at all the
// store keeps values in memory for this run and says so in the log; a file that can be read but
// not written (a read-only file or folder) starts the run from what it holds.
//
// Failed writes: the value still holds for the rest of the run. One line says that progress is
// not being saved and why; every later write retries, and the first that succeeds writes every
// value of the run to the file at once (a file damaged meanwhile is moved aside first), with one
// line that saving works again. Closing the store (a clean exit) tries once more.
//
// Main thread only.
//
// The browser build keeps the same interface and rules in the page's localStorage instead
// (settings_store_web.cpp): synchronous, so a value is kept when Set* returns there too. Both keep
// the run's values and the rule for failed writes in one place (settings_copy.h).
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rp {

// How the store came up, for callers and tests that want to know why they see defaults.
enum class SettingsOpenResult {
  Opened,        // an existing, sound file
  Created,       // no file was there; a new one was made
  Recovered,     // the file was damaged, moved aside, and a new one was made
  MemoryOnly,    // nothing could be opened on disk; values last until the process ends
};

// The program's folder `name` under $XDG_DATA_HOME when that is an absolute path, else under
// ~/.local/share (in the browser, /name).
std::filesystem::path DefaultDataDir(std::string_view name);

class SettingsStore {
 public:
  // The file name the store uses inside a data folder.
  static constexpr const char* kFileName = "settings.db";

  // Opens (or creates) dir/settings.db, creating the folder and its parents when missing, and logs
  // where progress is kept. An empty `dir` keeps everything in memory.
  static SettingsStore Open(const std::filesystem::path& dir);

  // Opens (or creates) the database file at `file`; its folder must exist. Empty: memory only.
  explicit SettingsStore(const std::filesystem::path& file);
  ~SettingsStore();
  SettingsStore(SettingsStore&&) noexcept;
  SettingsStore& operator=(SettingsStore&&) noexcept;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  // True when the key holds a value of any kind.
  bool HasKey(std::string_view key) const;
  // The integer under `key` whatever its width (another program may have stored one past 32
  // bits), for callers that bring stored values back into range; nothing for a missing key or a
  // value of another kind.
  std::optional<int64_t> GetWideInt(std::string_view key) const;

  // Each returns true once the value is committed (or, memory-only, held); false when it did not
  // reach the file, which keeps the value in memory and retries with the next write (see above).
  // SetFloat refuses NaN and keeps the old value.
  bool SetInt(std::string_view key, int32_t value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  // Several integers in one transaction: all are committed, or none (false, with a logged error);
  // unlike a single Set*, values that do not reach the file are not kept in memory either.
  bool SetInts(std::initializer_list<std::pair<std::string_view, int32_t>> values);

  SettingsOpenResult OpenResult() const;
  // The file the store writes to (empty when memory-only).
  const std::filesystem::path& File() const;
  // Where a damaged file was moved (empty unless OpenResult() is Recovered).
  const std::filesystem::path& MovedAside() const;

 private:
  struct Impl;
  void AssertUsable() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rp
