#include "engine/prefs/settings_store.h"

#include <sqlite3.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace rp {

namespace fs = std::filesystem;

namespace {

// Stored in the kind column; the numbers are part of the file format, never renumber them.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

// Long enough to ride out another process's commit, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT kind, value FROM settings WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

// Why an open attempt failed: damage means the file itself is at fault and may be moved aside;
// anything else (a lock held elsewhere, a missing folder) must leave the file alone.
struct OpenFailure {
  bool damaged = false;
  std::string reason;
};

std::string Quoted(std::string_view key) { return std::string("'").append(key).append("'"); }

bool IsDamageCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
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

// One stored row, copied out so the statement can be reset and no read stays open.
struct Row {
  Kind kind = Kind::Int;
  int type = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string text;
};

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

}  // namespace

struct SettingsStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  SettingsOpenResult result = SettingsOpenResult::MemoryOnly;
  fs::path file;
  fs::path movedAside;
  // Every value known this run, from the file and from writes: what the game goes on with while
  // the file cannot take writes, and what is written back in one go once it can again.
  std::map<std::string, Row, std::less<>> mirror;
  // False while writes do not reach the file; every write then retries.
  bool saving = true;

  ~Impl() { Close(); }

  void Close() {
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
    select = upsert = nullptr;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string Message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  OpenFailure Fail(int rc, std::string what) const {
    return OpenFailure{IsDamageCode(rc), what + ": " + Message()};
  }

  // Checks that the tables are exactly ours; reports whether there are none yet. Reads only, so a
  // file that turns out to be foreign is moved aside exactly as it was found.
  std::optional<OpenFailure> CheckShape(bool* empty) {
    int rc = SQLITE_OK;
    auto tables = QueryTexts(
        db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
        &rc);
    if (!tables) return Fail(rc, "reading the schema failed");
    *empty = tables->empty();
    if (*empty) return std::nullopt;
    if (tables->size() != 1 || (*tables)[0] != "settings")
      return OpenFailure{true, "it holds tables of another program"};
    auto columns = QueryTexts(db, "SELECT name || ':' || pk FROM pragma_table_info('settings')", &rc);
    if (!columns) return Fail(rc, "reading the table shape failed");
    if (*columns != std::vector<std::string>{"key:1", "kind:0", "value:0"})
      return OpenFailure{true, "its settings table has another shape"};
    return std::nullopt;
  }

  std::optional<OpenFailure> TryOpen(const fs::path& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A file that exists but cannot be opened as a database at all is unreadable to us.
    std::error_code ec;
    if (rc != SQLITE_OK) return OpenFailure{fs::exists(path, ec), "opening failed: " + Message()};
    sqlite3_extended_result_codes(db, 1);
    // SQLite opens a file it may not write read-only without a word; every write would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) return OpenFailure{false, "the file is read-only"};
    if (auto cut = CheckLength(path)) return OpenFailure{true, *cut};
    // Another copy of the game may hold a lock for a moment; wait rather than call it damage.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int queryRc = SQLITE_OK;
    auto check = QueryTexts(db, "PRAGMA quick_check", &queryRc);
    if (!check) return Fail(queryRc, "the integrity check failed");
    if (*check != std::vector<std::string>{"ok"})
      return OpenFailure{true, "the integrity check found: " + (check->empty() ? std::string("nothing") : (*check)[0])};
    bool empty = false;
    if (auto failure = CheckShape(&empty)) return failure;
    auto mode = QueryTexts(db, "PRAGMA journal_mode=WAL", &queryRc);
    if (!mode) return Fail(queryRc, "switching to the WAL journal failed");
    if (mode->empty() || (*mode)[0] != "wal") return OpenFailure{false, "the WAL journal is not available"};
    // With WAL, NORMAL commits reach the kernel before the call returns; only power loss can undo them.
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
      return Fail(sqlite3_extended_errcode(db), "setting the sync mode failed");
    if (empty && sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
      return Fail(sqlite3_extended_errcode(db), "creating the settings table failed");
    if (auto failure = PrepareStatements()) return failure;
    return LoadMirror();
  }

  // Copies every row into the mirror; the table is a handful of keys.
  std::optional<OpenFailure> LoadMirror() {
    sqlite3_stmt* all = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM settings", -1, &all, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(all)) == SQLITE_ROW) {
      const unsigned char* key = sqlite3_column_text(all, 0);
      mirror[key ? reinterpret_cast<const char*>(key) : ""] = ReadRow(all, 1);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return Fail(sqlite3_extended_errcode(db), "reading the settings failed");
    return std::nullopt;
  }

  // The kind and value columns starting at `column`.
  static Row ReadRow(sqlite3_stmt* stmt, int column) {
    Row row;
    row.kind = static_cast<Kind>(sqlite3_column_int(stmt, column));
    row.type = sqlite3_column_type(stmt, column + 1);
    if (row.type == SQLITE_INTEGER) row.integer = sqlite3_column_int64(stmt, column + 1);
    if (row.type == SQLITE_FLOAT) row.real = sqlite3_column_double(stmt, column + 1);
    if (row.type == SQLITE_TEXT)
      if (const unsigned char* text = sqlite3_column_text(stmt, column + 1))
        row.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column + 1)));
    return row;
  }

  std::optional<OpenFailure> PrepareStatements() {
    if (sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr) != SQLITE_OK)
      return Fail(sqlite3_extended_errcode(db), "preparing statements failed");
    return std::nullopt;
  }

  // Renames the file and its journal companions; returns the new name, or empty on failure.
  fs::path MoveAside(const fs::path& path) {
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

  void OpenInMemory(const std::string& why) {
    Close();
    file.clear();
    saving = false;
    result = SettingsOpenResult::MemoryOnly;
    LogError("settings: " + why + "; progress is kept in memory only, for this run");
  }

  // Reads what a file that cannot be opened for writing holds (a read-only folder or file), so
  // the game starts from the stored progress rather than from defaults.
  bool ReadOnlyCopy(const fs::path& path) {
    // Without a WAL file there is nothing but the file to read, and an immutable open makes no
    // -shm file; one made now would carry the file's read-only mode and block writes once the
    // file itself is writable again.
    std::error_code ec;
    bool hasWal = fs::exists(WithSuffix(path, "-wal"), ec);
    std::vector<const char*> suffixes{"?immutable=1"};
    if (hasWal) suffixes.insert(suffixes.begin(), "");
    for (const char* suffix : suffixes) {
      std::string uri = "file:" + UriPath(path) + suffix;
      if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        bool empty = false;
        mirror.clear();
        bool ok = !CheckShape(&empty) && (empty || !LoadMirror());
        Close();
        if (ok) return true;
      }
      Close();
    }
    mirror.clear();
    return false;
  }

  static std::string UriPath(const fs::path& path) {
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

  void Open(const fs::path& path) {
    file = path;
    std::error_code ec;
    bool existed = fs::exists(path, ec);
    auto failure = TryOpen(path);
    if (!failure) {
      result = existed ? SettingsOpenResult::Opened : SettingsOpenResult::Created;
      return;
    }
    Close();
    if (!failure->damaged) {
      if (existed && ReadOnlyCopy(path)) {
        result = SettingsOpenResult::Opened;
        StopSaving("could not open " + path.string() + " for writing (" + failure->reason +
                   "); starting from the progress stored there");
        return;
      }
      OpenInMemory("could not open " + path.string() + " (" + failure->reason + ")");
      return;
    }
    movedAside = MoveAside(path);
    if (movedAside.empty()) {
      OpenInMemory(path.string() + " is damaged (" + failure->reason + ") and stays where it is");
      return;
    }
    LogError("settings: " + path.string() + " is damaged (" + failure->reason + "); moved it to " +
             movedAside.string() + " and starting from defaults");
    mirror.clear();
    if (auto again = TryOpen(path)) {
      OpenInMemory("could not create a new " + path.string() + " (" + again->reason + ")");
      return;
    }
    result = SettingsOpenResult::Recovered;
  }

  // Said once per stretch of failed writes; the game goes on with the values in memory.
  void StopSaving(const std::string& why) {
    saving = false;
    LogError("settings: " + why + "; progress is kept in memory and not saved until writing works again");
  }

  // A fresh connection (the old one may be read-only or see a damaged file) and every known value
  // in one transaction. Quiet on failure: the line that saving stopped has been said.
  bool WriteBack() {
    Close();
    auto failure = TryOpenQuietly();
    if (failure) {
      Close();
      return false;
    }
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const auto& [key, row] : mirror) {
      if (!Write(key, row)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
      }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    saving = true;
    Log("settings: writing to " + file.string() + " works again; all progress is saved");
    return true;
  }

  // Reopens the file for a write-back; a file damaged meanwhile is moved aside and replaced, its
  // values being in the mirror.
  std::optional<OpenFailure> TryOpenQuietly() {
    std::map<std::string, Row, std::less<>> known = mirror;
    auto failure = TryOpen(file);
    if (failure && failure->damaged) {
      Close();
      fs::path aside = MoveAside(file);
      if (aside.empty()) return failure;
      LogError("settings: " + file.string() + " is damaged (" + failure->reason + "); moved it to " + aside.string() +
               " and writing the progress kept in memory to a new file");
      failure = TryOpen(file);
    }
    // The file's own rows are older than what this run knows.
    for (auto& [key, row] : known) mirror[key] = row;
    return failure;
  }

  std::optional<Row> Known(std::string_view key) const {
    auto found = mirror.find(key);
    if (found == mirror.end()) return std::nullopt;
    return found->second;
  }

  std::optional<Row> Find(std::string_view key) {
    if (!saving || !db) return Known(key);
    sqlite3_reset(select);
    BindText(select, 1, key);
    int rc = sqlite3_step(select);
    std::optional<Row> row;
    if (rc == SQLITE_ROW) {
      row = ReadRow(select, 0);
      mirror[std::string(key)] = *row;
    } else if (rc != SQLITE_DONE) {
      LogError("settings: reading key " + Quoted(key) + " failed: " + Message());
      row = Known(key);
    }
    // A statement left on a row keeps a read snapshot open and stops the WAL from being checkpointed.
    sqlite3_reset(select);
    return row;
  }

  bool Write(std::string_view key, const Row& row) {
    sqlite3_reset(upsert);
    BindText(upsert, 1, key);
    sqlite3_bind_int(upsert, 2, static_cast<int>(row.kind));
    switch (row.type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(upsert, 3, row.integer); break;
      case SQLITE_FLOAT: sqlite3_bind_double(upsert, 3, row.real); break;
      case SQLITE_TEXT: BindText(upsert, 3, row.text); break;
      default: sqlite3_bind_null(upsert, 3); break;
    }
    int rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    return rc == SQLITE_DONE;
  }

  // All or none, in the file and in memory alike: a caller that writes several values together
  // acts on them only when they hold.
  bool PutTogether(const std::vector<std::pair<std::string, Row>>& rows) {
    std::vector<std::optional<Row>> before;
    for (const auto& [key, row] : rows) {
      before.push_back(Known(key));
      mirror[key] = row;
    }
    if (file.empty()) return true;
    std::string why;
    if (!saving) {
      if (WriteBack()) return true;
      why = file.string() + " takes no writes";
    } else if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      why = "starting the write failed: " + Message();
    } else {
      bool ok = true;
      for (const auto& [key, row] : rows) ok = ok && Write(key, row);
      if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
      why = "the write failed: " + Message();
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      if (before[i]) mirror[rows[i].first] = *before[i];
      else mirror.erase(rows[i].first);
    }
    LogError("settings: writing " + std::to_string(rows.size()) + " keys together: " + why + "; none of them is kept");
    return false;
  }

  // True once the value is in the file. Either way the value holds for the rest of the run.
  bool Put(std::string_view key, Row row) {
    mirror[std::string(key)] = row;
    if (file.empty()) return true;
    if (!saving) return WriteBack();
    if (Write(key, row)) return true;
    StopSaving("writing key " + Quoted(key) + " to " + file.string() + " failed: " + Message());
    return false;
  }
};

fs::path DefaultDataDir(std::string_view name) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the base-directory convention and must be ignored.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / name;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / name;
  // Without a home there is nowhere better than the working folder.
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return (ec ? fs::path(".") : here) / ("." + std::string(name));
}

SettingsStore SettingsStore::Open(const fs::path& dir) {
  if (dir.empty()) {
    SettingsStore store(fs::path{});
    return store;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) LogError("settings: could not create the folder " + dir.string() + ": " + ec.message());
  SettingsStore store(dir / kFileName);
  if (store.impl_->saving && !store.impl_->file.empty()) Log("settings: progress is kept in " + store.impl_->file.string());
  return store;
}

void SettingsStore::AssertUsable() const {
  assert(impl_ && "this SettingsStore was moved from; use the store it was moved into");
}

SettingsStore::SettingsStore(const fs::path& file) : impl_(std::make_unique<Impl>()) {
  if (file.empty()) impl_->OpenInMemory("no data folder was given");
  else impl_->Open(file);
}
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  AssertUsable();
  auto row = impl_->Find(key);
  if (!row || row->kind != Kind::Int || row->type != SQLITE_INTEGER) return defaultValue;
  if (row->integer < std::numeric_limits<int32_t>::min() || row->integer > std::numeric_limits<int32_t>::max())
    return defaultValue;
  return static_cast<int32_t>(row->integer);
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  AssertUsable();
  auto row = impl_->Find(key);
  if (!row || row->kind != Kind::Float || row->type != SQLITE_FLOAT) return defaultValue;
  return static_cast<float>(row->real);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  AssertUsable();
  auto row = impl_->Find(key);
  if (!row || row->kind != Kind::String || row->type != SQLITE_TEXT) return std::string(defaultValue);
  return std::move(row->text);
}

bool SettingsStore::HasKey(std::string_view key) const {
  AssertUsable();
  return impl_->Find(key).has_value();
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
  AssertUsable();
  Row row;
  row.kind = Kind::Int;
  row.type = SQLITE_INTEGER;
  row.integer = value;
  return impl_->Put(key, std::move(row));
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
  AssertUsable();
  // SQLite turns NaN into NULL, which would read back as the default; refuse it openly instead.
  if (std::isnan(value)) {
    LogError("settings: refusing to store NaN under key " + Quoted(key));
    return false;
  }
  Row row;
  row.kind = Kind::Float;
  row.type = SQLITE_FLOAT;
  row.real = value;
  return impl_->Put(key, std::move(row));
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  AssertUsable();
  Row row;
  row.kind = Kind::String;
  row.type = SQLITE_TEXT;
  row.text = std::string(value);
  return impl_->Put(key, std::move(row));
}

bool SettingsStore::SetInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  AssertUsable();
  std::vector<std::pair<std::string, Row>> rows;
  for (const auto& [key, value] : values) {
    Row row;
    row.kind = Kind::Int;
    row.type = SQLITE_INTEGER;
    row.integer = value;
    rows.emplace_back(std::string(key), row);
  }
  return impl_->PutTogether(rows);
}

SettingsOpenResult SettingsStore::OpenResult() const { return impl_->result; }
const fs::path& SettingsStore::File() const { return impl_->file; }
const fs::path& SettingsStore::MovedAside() const { return impl_->movedAside; }

}  // namespace rp
