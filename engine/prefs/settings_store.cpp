/*
 * Serves typed settings from an SQLite file, with an in-memory copy that takes over when the file
 * cannot be used. Getters go through Impl::Find, which asks the file while saving works and the
 * copy otherwise, and fall back to the caller's default. Setters hand their value to the copy
 * together with Target(), through which the copy can call back into Impl to reach the file.
 * Opening settles how the store starts, and an empty `file` path marks it as memory-only from then
 * on.
 */
#include "engine/prefs/settings_store.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/prefs/settings_copy.h"
#include "engine/prefs/settings_file.h"

namespace rp {

namespace fs = std::filesystem;

namespace {

std::string Quoted(std::string_view key) { return std::string("'").append(key).append("'"); }

}  // namespace

// The file as the copy's backing: a write-back reopens it (the old connection may be read-only or
// see a damaged file), and a file damaged meanwhile is moved aside and replaced, its values
// being in the copy.
struct SettingsStore::Impl final : prefs::Backing {
  prefs::SettingsFile db;
  prefs::SettingsCopy copy;
  SettingsOpenResult result = SettingsOpenResult::MemoryOnly;
  // Stays set while the file merely refuses writes, so that Target() and the destructor keep
  // offering it for another try.
  fs::path file;
  fs::path movedAside;

  // A clean exit writes back what failed writes left in memory; quiet when it still cannot.
  ~Impl() override {
    // This body runs before `db` and `copy` are destroyed, so a write-back started here still has
    // both.
    if (!file.empty()) copy.Flush(this);
  }

  // Null while memory-only: writes then hold without a file.
  prefs::Backing* Target() { return file.empty() ? nullptr : this; }

  void OpenInMemory(const std::string& why) {
    db.Close();
    file.clear();
    result = SettingsOpenResult::MemoryOnly;
    LogError("settings: " + why + "; progress is kept in memory only, for this run");
  }

  void Open(const fs::path& path) {
    file = path;
    std::error_code ec;
    // Must be asked before db.Open, which creates a missing file; afterwards a new file could not
    // be told from an old one.
    bool existed = fs::exists(path, ec);
    auto failure = db.Open(path, copy, true);
    if (!failure) {
      result = existed ? SettingsOpenResult::Opened : SettingsOpenResult::Created;
      return;
    }
    // A failed Open can leave its connection open, and the file should not be renamed under it.
    // `failure` holds its reason as a string, so closing loses nothing.
    db.Close();
    if (!failure->damaged) {
      if (existed && db.ReadOnlyCopy(path, copy)) {
        result = SettingsOpenResult::Opened;
        // `file` is kept although `db` is closed: reads come from the copy, and later writes still
        // have a backing that can reopen the file.
        copy.StopSaving("could not open " + path.string() + " for writing (" + failure->reason +
                        "); starting from the progress stored there");
        return;
      }
      OpenInMemory("could not open " + path.string() + " (" + failure->reason + ")");
      return;
    }
    movedAside = prefs::SettingsFile::MoveAside(path);
    if (movedAside.empty()) {
      OpenInMemory(path.string() + " is damaged (" + failure->reason + ") and stays where it is");
      return;
    }
    LogError("settings: " + path.string() + " is damaged (" + failure->reason + "); moved it to " +
             movedAside.string() + " and starting from defaults");
    // The failed Open may have copied some rows before it reached the damage; they must not mix
    // with the defaults.
    copy.Clear();
    if (auto again = db.Open(path, copy, true)) {
      OpenInMemory("could not create a new " + path.string() + " (" + again->reason + ")");
      return;
    }
    result = SettingsOpenResult::Recovered;
  }

  bool Write(std::string_view key, const prefs::Value& value, std::string* why) override {
    if (db.Write(key, value)) return true;
    *why = "writing key " + Quoted(key) + " to " + file.string() + " failed: " + db.Error();
    return false;
  }

  bool WriteTogether(const prefs::Values& values, std::string* why) override {
    if (db.WriteTogether(values)) return true;
    *why = "the write failed: " + db.Error();
    return false;
  }

  bool WriteBack(const prefs::SettingsCopy&) override {
    // With overwrite false, rows from the file only fill gaps. If the copy has a=7 and the file
    // has a=5 and b=3, the copy ends up with a=7 and b=3, and WriteAll stores both.
    auto failure = db.Open(file, copy, false);
    if (failure && failure->damaged) {
      db.Close();
      // Kept in a local, so MovedAside() goes on describing what happened at opening.
      fs::path aside = prefs::SettingsFile::MoveAside(file);
      if (aside.empty()) return false;
      LogError("settings: " + file.string() + " is damaged (" + failure->reason + "); moved it to " + aside.string() +
               " and writing the progress kept in memory to a new file");
      failure = db.Open(file, copy, false);
    }
    if (failure || !db.WriteAll(copy)) {
      // A connection left open here would pass the IsOpen() test in Find, which should answer from
      // the copy instead.
      db.Close();
      return false;
    }
    return true;
  }

  std::string Refusing() const override { return file.string() + " takes no writes"; }
  std::string Recovered() const override { return "writing to " + file.string() + " works again"; }

  std::optional<prefs::Value> Find(std::string_view key) {
    // After a failed write the file is behind the copy, so asking it would return old values.
    if (!copy.Saving() || !db.IsOpen()) return copy.Find(key);
    bool failed = false;
    auto value = db.Find(key, &failed);
    if (failed) {
      LogError("settings: reading key " + Quoted(key) + " failed: " + db.Message());
      return copy.Find(key);
    }
    // Another copy of the game may have written it; what the file holds is the latest.
    if (value) copy.Remember(std::string(key), *value);
    // A key that the open file lacks counts as missing; the copy is not asked.
    return value;
  }
};

// Only builds a path and creates nothing. An empty variable counts as unset: with
// XDG_DATA_HOME=data, HOME=/home/u and name "game", the relative value is skipped and the result
// is /home/u/.local/share/game.
fs::path DefaultDataDir(std::string_view name) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the base-directory convention and must be ignored.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / name;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / name;
  // Without a home there is nowhere better than the working folder.
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  // The leading dot hides the folder among the working folder's other entries.
  return (ec ? fs::path(".") : here) / ("." + std::string(name));
}

SettingsStore SettingsStore::Open(const fs::path& dir) {
  if (dir.empty()) {
    SettingsStore store(fs::path{});
    return store;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Only logged, because opening the file below decides whether the store has a file or runs in
  // memory.
  if (ec) LogError("settings: could not create the folder " + dir.string() + ": " + ec.message());
  SettingsStore store(dir / kFileName);
  // The other ways to start have already logged why progress is not being saved.
  if (store.impl_->copy.Saving() && !store.impl_->file.empty()) Log("settings: progress is kept in " + store.impl_->file.string());
  return store;
}

void SettingsStore::AssertUsable() const {
  // A move leaves impl_ null. The assert vanishes under NDEBUG, so callers have to keep this rule
  // themselves.
  assert(impl_ && "this SettingsStore was moved from; use the store it was moved into");
}

SettingsStore::SettingsStore(const fs::path& file) : impl_(std::make_unique<Impl>()) {
  if (file.empty()) impl_->OpenInMemory("no data folder was given");
  else impl_->Open(file);
}
// Defaulted here because unique_ptr needs the complete Impl to delete it. A move passes on only
// the pointer, so Impl keeps its address; move assignment destroys the target's old Impl, which
// flushes and closes it.
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

// Const applies to the pointer, not to Impl, so even a getter may refresh the copy through Find.
int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  AssertUsable();
  return prefs::IntOf(impl_->Find(key)).value_or(defaultValue);
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  AssertUsable();
  return prefs::FloatOf(impl_->Find(key)).value_or(defaultValue);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  AssertUsable();
  auto text = prefs::StringOf(impl_->Find(key));
  return text ? std::move(*text) : std::string(defaultValue);
}

bool SettingsStore::HasKey(std::string_view key) const {
  AssertUsable();
  return impl_->Find(key).has_value();
}

std::optional<int64_t> SettingsStore::GetWideInt(std::string_view key) const {
  AssertUsable();
  return prefs::WideIntOf(impl_->Find(key));
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
  AssertUsable();
  return impl_->copy.Put(key, prefs::Value::OfInt(value), impl_->Target());
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
  AssertUsable();
  // SQLite turns NaN into NULL, which would read back as the default; refuse it openly instead.
  if (std::isnan(value)) {
    LogError("settings: refusing to store NaN under key " + Quoted(key));
    return false;
  }
  return impl_->copy.Put(key, prefs::Value::OfFloat(value), impl_->Target());
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  AssertUsable();
  return impl_->copy.Put(key, prefs::Value::OfString(value), impl_->Target());
}

bool SettingsStore::SetInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  AssertUsable();
  prefs::Values rows;
  // WriteTogether upserts rows in order, so when a key is listed twice its later value is the one
  // left in the file.
  for (const auto& [key, value] : values) rows.emplace_back(std::string(key), prefs::Value::OfInt(value));
  return impl_->copy.PutTogether(rows, impl_->Target());
}

// Tells how opening ended; a later write-back does not change it.
SettingsOpenResult SettingsStore::OpenResult() const { return impl_->result; }
const fs::path& SettingsStore::File() const { return impl_->file; }
const fs::path& SettingsStore::MovedAside() const { return impl_->movedAside; }

}  // namespace rp
