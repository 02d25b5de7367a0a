#include "engine/prefs/settings_file.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

namespace rp::prefs {

namespace fs = std::filesystem;

namespace {

// Long enough to ride out another process's commit, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT kind, value FROM settings WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

bool IsDamageCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A write the disk had no room for (or, under a file size limit, refused to grow for).
bool IsNoRoom(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// Runs a statement that yields rows of one text column, e.g. a pragma.
std::optional<std::vector<std::string>> QueryTexts(sqlite3* db, const char* sql, int* rcOut) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::vector<std::string> rows;
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  *rcOut = rc;
  if (rc != SQLITE_OK) return std::nullopt;
  return rows;
}

// An empty view may carry a null pointer, which SQLite would store as NULL instead of "".
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The kind and value columns starting at `column`.
Value ReadValue(sqlite3_stmt* stmt, int column) {
  Value value;
  value.kind = static_cast<Kind>(sqlite3_column_int(stmt, column));
  switch (sqlite3_column_type(stmt, column + 1)) {
    case SQLITE_INTEGER:
      value.type = Value::Type::Integer;
      value.integer = sqlite3_column_int64(stmt, column + 1);
      break;
    case SQLITE_FLOAT:
      value.type = Value::Type::Real;
      value.real = sqlite3_column_double(stmt, column + 1);
      break;
    case SQLITE_TEXT:
      value.type = Value::Type::Text;
      if (const unsigned char* text = sqlite3_column_text(stmt, column + 1))
        value.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column + 1)));
      break;
    default: break;
  }
  return value;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &utc);
  return buffer;
}

// SQLite reads a cut-off page as zeros and its quick check can miss it, so the header's own page
// count and size are held against the file's length first.
std::optional<std::string> CheckLength(const fs::path& path) {
  std::error_code ec;
  // A process killed in the middle of a checkpoint leaves a short file that its WAL still completes.
  if (fs::file_size(path.native() + "-wal", ec) > 0 && !ec) return std::nullopt;
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size < 100) return std::nullopt;
  unsigned char header[100];
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) return std::nullopt;
  auto be32 = [&](int at) {
    return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 | header[at + 3];
  };
  uint32_t pageSize = uint32_t(header[16]) << 8 | header[17];
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
  if (size % pageSize != 0) return "the file ends inside a page";
  // The page count is only meaningful when the change counter matches the version-valid-for field.
  bool countValid = be32(24) == be32(92);
  if (countValid && size < uintmax_t(be32(28)) * pageSize) return "the file is shorter than its pages";
  return std::nullopt;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  return fs::path(file.native() + std::string(suffix));
}

std::string UriPath(const fs::path& path) {
  std::string out;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  for (char c : (ec ? path : absolute).string()) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string SettingsFile::Message() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

OpenFailure SettingsFile::Fail(int rc, const std::string& what) const {
  return OpenFailure{IsDamageCode(rc), what + ": " + Message()};
}

void SettingsFile::Close() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  select_ = upsert_ = nullptr;
  if (!db_) return;
  // Closing folds the journal back too, but only when no other connection has the file open;
  // this hands every page back to the file while others still read it.
  if (sqlite3_db_readonly(db_, "main") == 0) sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Checks that the tables are exactly ours; reports whether there are none yet. Reads only, so a
// file that turns out to be foreign is moved aside exactly as it was found.
std::optional<OpenFailure> SettingsFile::CheckShape(bool* empty) {
  int rc = SQLITE_OK;
  auto tables = QueryTexts(
      db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", &rc);
  if (!tables) return Fail(rc, "reading the schema failed");
  *empty = tables->empty();
  if (*empty) return std::nullopt;
  if (tables->size() != 1 || (*tables)[0] != "settings") return OpenFailure{true, "it holds tables of another program"};
  auto columns = QueryTexts(db_, "SELECT name || ':' || pk FROM pragma_table_info('settings')", &rc);
  if (!columns) return Fail(rc, "reading the table shape failed");
  if (*columns != std::vector<std::string>{"key:1", "kind:0", "value:0"})
    return OpenFailure{true, "its settings table has another shape"};
  return std::nullopt;
}

std::optional<OpenFailure> SettingsFile::Open(const fs::path& path, SettingsCopy& copy, bool overwrite) {
  Close();
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // A file that exists but cannot be opened as a database at all is unreadable to us.
  std::error_code ec;
  if (rc != SQLITE_OK) return OpenFailure{fs::exists(path, ec), "opening failed: " + Message()};
  sqlite3_extended_result_codes(db_, 1);
  // SQLite opens a file it may not write read-only without a word; every write would then fail.
  if (sqlite3_db_readonly(db_, "main") == 1) return OpenFailure{false, "the file is read-only"};
  if (auto cut = CheckLength(path)) return OpenFailure{true, *cut};
  // Another copy of the game may hold a lock for a moment; wait rather than call it damage.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  int queryRc = SQLITE_OK;
  auto check = QueryTexts(db_, "PRAGMA quick_check", &queryRc);
  if (!check) return Fail(queryRc, "the integrity check failed");
  if (*check != std::vector<std::string>{"ok"})
    return OpenFailure{true, "the integrity check found: " + (check->empty() ? std::string("nothing") : (*check)[0])};
  bool empty = false;
  if (auto failure = CheckShape(&empty)) return failure;
  auto mode = QueryTexts(db_, "PRAGMA journal_mode=WAL", &queryRc);
  if (!mode) return Fail(queryRc, "switching to the WAL journal failed");
  if (mode->empty() || (*mode)[0] != "wal") return OpenFailure{false, "the WAL journal is not available"};
  // With WAL, NORMAL commits reach the kernel before the call returns; only power loss can undo them.
  if (sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(sqlite3_extended_errcode(db_), "setting the sync mode failed");
  // The default folds the journal back only at about 4 MB, which on a nearly full disk is all
  // the room there is.
  sqlite3_wal_autocheckpoint(db_, kJournalPages);
  std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kJournalLimitBytes);
  if (sqlite3_exec(db_, limit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(sqlite3_extended_errcode(db_), "limiting the journal failed");
  if (empty && sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
    return Fail(sqlite3_extended_errcode(db_), "creating the settings table failed");
  if (sqlite3_prepare_v2(db_, kSelect, -1, &select_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) != SQLITE_OK)
    return Fail(sqlite3_extended_errcode(db_), "preparing statements failed");
  return Load(copy, overwrite);
}

// Copies every row into the copy; the table is a handful of keys.
std::optional<OpenFailure> SettingsFile::Load(SettingsCopy& copy, bool overwrite) {
  sqlite3_stmt* all = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM settings", -1, &all, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(all)) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(all, 0);
    std::string name = key ? reinterpret_cast<const char*>(key) : "";
    if (overwrite) copy.Remember(std::move(name), ReadValue(all, 1));
    else copy.RememberUnlessKnown(std::move(name), ReadValue(all, 1));
    rc = SQLITE_OK;
  }
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) return Fail(sqlite3_extended_errcode(db_), "reading the settings failed");
  return std::nullopt;
}

bool SettingsFile::ReadOnlyCopy(const fs::path& path, SettingsCopy& copy) {
  Close();
  // Without a WAL file there is nothing but the file to read, and an immutable open makes no
  // -shm file; one made now would carry the file's read-only mode and block writes once the
  // file itself is writable again.
  std::error_code ec;
  bool hasWal = fs::exists(WithSuffix(path, "-wal"), ec);
  std::vector<const char*> suffixes{"?immutable=1"};
  if (hasWal) suffixes.insert(suffixes.begin(), "");
  for (const char* suffix : suffixes) {
    std::string uri = "file:" + UriPath(path) + suffix;
    if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      bool empty = false;
      copy.Clear();
      bool ok = !CheckShape(&empty) && (empty || !Load(copy, true));
      Close();
      if (ok) return true;
    }
    Close();
  }
  copy.Clear();
  return false;
}

fs::path SettingsFile::MoveAside(const fs::path& path) {
  std::string stamp = UtcStamp();
  fs::path target = WithSuffix(path, ".damaged-" + stamp);
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec); ++n) target = WithSuffix(path, ".damaged-" + stamp + "-" + std::to_string(n));
  fs::rename(path, target, ec);
  if (ec) {
    LogError("settings: could not move the damaged file " + path.string() + " aside: " + ec.message());
    return {};
  }
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    fs::path from = WithSuffix(path, companion);
    if (fs::exists(from, ec)) fs::rename(from, WithSuffix(target, companion), ec);
  }
  return target;
}

std::optional<Value> SettingsFile::Find(std::string_view key, bool* failed) {
  *failed = false;
  sqlite3_reset(select_);
  BindText(select_, 1, key);
  int rc = sqlite3_step(select_);
  std::optional<Value> value;
  if (rc == SQLITE_ROW) value = ReadValue(select_, 0);
  else if (rc != SQLITE_DONE) *failed = true;
  // A statement left on a row keeps a read snapshot open and stops the WAL from being checkpointed.
  sqlite3_reset(select_);
  return value;
}

int SettingsFile::Step(sqlite3_stmt* stmt, std::string_view key, const Value& value) {
  sqlite3_reset(stmt);
  BindText(stmt, 1, key);
  sqlite3_bind_int(stmt, 2, static_cast<int>(value.kind));
  switch (value.type) {
    case Value::Type::Integer: sqlite3_bind_int64(stmt, 3, value.integer); break;
    case Value::Type::Real: sqlite3_bind_double(stmt, 3, value.real); break;
    case Value::Type::Text: BindText(stmt, 3, value.text); break;
    case Value::Type::None: sqlite3_bind_null(stmt, 3); break;
  }
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) error_ = Message();
  sqlite3_reset(stmt);
  return rc;
}

void SettingsFile::Shrink() {
  sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool SettingsFile::Write(std::string_view key, const Value& value) {
  if (!db_) return false;
  int rc = Step(upsert_, key, value);
  if (rc == SQLITE_DONE) return true;
  // The journal's pages may be all the disk lacks: fold them back and try once more.
  if (!IsNoRoom(rc)) return false;
  Shrink();
  return Step(upsert_, key, value) == SQLITE_DONE;
}

template <typename Writes>
bool SettingsFile::InTransaction(const Writes& writes) {
  if (!db_) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = writes();
      if (rc == SQLITE_DONE) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) return true;
    }
    error_ = Message();
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (attempt > 0 || !IsNoRoom(rc)) return false;
    Shrink();
  }
  return false;
}

bool SettingsFile::WriteTogether(const Values& values) {
  return InTransaction([&] {
    for (const auto& [key, value] : values)
      if (int rc = Step(upsert_, key, value); rc != SQLITE_DONE) return rc;
    return SQLITE_DONE;
  });
}

bool SettingsFile::WriteAll(const SettingsCopy& copy) {
  return InTransaction([&] {
    for (const auto& [key, value] : copy.All())
      if (int rc = Step(upsert_, key, value); rc != SQLITE_DONE) return rc;
    return SQLITE_DONE;
  });
}

}  // namespace rp::prefs
