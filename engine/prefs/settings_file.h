#pragma once
// The settings store's SQLite file: opening it, checking that it is sound and ours, moving a
// damaged one aside, and reading and writing its rows with a journal that stays small.
//
// Journal: the WAL is folded back into the file every few commits and at close, so it never
// grows past a few pages; a write that finds the disk full folds the journal back at once and
// tries again, so a write needs room for no more than its own pages.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/prefs/settings_copy.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rp::prefs {

// Why an open attempt failed: damage means the file itself is at fault and may be moved aside;
// anything else (a lock held elsewhere, a missing folder) must leave the file alone.
struct OpenFailure {
  bool damaged = false;
  std::string reason;
};

class SettingsFile {
 public:
  // Commits in the journal before it is folded back into the file; the journal's file is cut
  // back to kJournalLimitBytes whenever it starts over.
  static constexpr int kJournalPages = 8;
  static constexpr long long kJournalLimitBytes = 64 * 1024;

  SettingsFile() = default;
  ~SettingsFile() { Close(); }
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Opens (or creates) the file for writing, checks it and copies every row into `copy`.
  std::optional<OpenFailure> Open(const std::filesystem::path& path, SettingsCopy& copy, bool overwrite);
  // Reads what a file that cannot be opened for writing holds (a read-only folder or file), so the
  // game starts from the stored progress rather than from defaults; closed again afterwards.
  bool ReadOnlyCopy(const std::filesystem::path& path, SettingsCopy& copy);
  // Folds the journal back and closes; a no-op when closed.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Found, missing (nothing), or an error with a logged line (`failed` set).
  std::optional<Value> Find(std::string_view key, bool* failed);
  bool Write(std::string_view key, const Value& value);
  // One transaction: all are in the file, or none.
  bool WriteTogether(const Values& values);
  // Every value of the copy in one transaction.
  bool WriteAll(const SettingsCopy& copy);

  std::string Message() const;
  // Why the last failed write failed.
  const std::string& Error() const { return error_; }

  // Renames the file and its journal companions; returns the new name, or empty on failure.
  static std::filesystem::path MoveAside(const std::filesystem::path& path);

 private:
  OpenFailure Fail(int rc, const std::string& what) const;
  std::optional<OpenFailure> CheckShape(bool* empty);
  std::optional<OpenFailure> Load(SettingsCopy& copy, bool overwrite);
  int Step(sqlite3_stmt* stmt, std::string_view key, const Value& value);
  template <typename Writes>
  bool InTransaction(const Writes& writes);
  // Folds the whole journal back and cuts its file to nothing, to make room on a full disk.
  void Shrink();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::string error_;
};

}  // namespace rp::prefs
