// The settings store in the browser: the page's localStorage, which is synchronous, so a value is
// kept the moment Set* returns, as the desktop's SQLite store keeps it; a closed tab, a reload or
// a killed browser right after a write loses nothing. One storage entry per key, under a name
// made of the store's file path and the key, so stores of different folders never meet:
//   "ringpeg:" + file + "\n" + key  ->  "i" + decimal | "f" + decimal | "s" + text
// Bytes of strings travel one to a character, so any byte string round-trips. Where the page may
// not use the storage (disabled, private modes of some browsers), the store keeps its values in
// memory for this visit and says so in the log, like the desktop store without a usable file.
#include <emscripten/emscripten.h>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/settings_copy.h"
#include "engine/prefs/settings_store.h"

// clang-format off
EM_JS(int, rp_storage_usable, (), {
  try {
    var s = globalThis.localStorage;
    if (!s) return 0;
    s.setItem("ringpeg:probe", "1");
    s.removeItem("ringpeg:probe");
    return 1;
  } catch (e) {
    if (Module["onStorageRefused"]) Module["onStorageRefused"]();
    return 0;
  }
});

// Returns a malloc'ed copy of the value's bytes (length through lengthOut), or 0 when missing.
EM_JS(char*, rp_storage_get, (const char* key, int keyLength, int* lengthOut), {
  var name = "";
  for (var i = 0; i < keyLength; i++) name += String.fromCharCode(HEAPU8[key + i]);
  var value = null;
  try { value = globalThis.localStorage.getItem(name); } catch (e) { value = null; }
  if (value === null) return 0;
  var out = _malloc(value.length + 1);
  for (var j = 0; j < value.length; j++) HEAPU8[out + j] = value.charCodeAt(j) & 255;
  HEAP32[lengthOut >> 2] = value.length;
  return out;
});

// 1 once the browser has taken the value; 0 when it refused (the storage is full or gone).
EM_JS(int, rp_storage_set, (const char* key, int keyLength, const char* value, int valueLength), {
  var name = "";
  for (var i = 0; i < keyLength; i++) name += String.fromCharCode(HEAPU8[key + i]);
  var text = "";
  for (var j = 0; j < valueLength; j++) text += String.fromCharCode(HEAPU8[value + j]);
  try {
    globalThis.localStorage.setItem(name, text);
    return 1;
  } catch (e) {
    // The page tells the player, once: the log line alone goes unseen.
    if (Module["onStorageRefused"]) Module["onStorageRefused"]();
    return 0;
  }
});
// clang-format on

namespace rp {

namespace fs = std::filesystem;

namespace {
// Names no game key takes: they hold a line break.
constexpr const char* kMarkerKey = "\n";
// Several values written together: the whole set, written before them and cleared after, so a
// browser that dies between two of them still gets all of them at the next open.
constexpr const char* kJournalKey = "\njournal";

// "5:level=i3;8:gemcount=i40;" for the pairs (key, stored value).
std::string EncodeJournal(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [key, value] : entries) out += std::to_string(key.size()) + ":" + key + "=" + value + ";";
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> DecodeJournal(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> entries;
  size_t at = 0;
  while (at < text.size()) {
    size_t colon = text.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    char* end = nullptr;
    unsigned long length = std::strtoul(text.c_str() + at, &end, 10);
    if (end != text.c_str() + colon || colon + 1 + length >= text.size() || text[colon + 1 + length] != '=')
      return std::nullopt;
    size_t semicolon = text.find(';', colon + 2 + length);
    if (semicolon == std::string::npos) return std::nullopt;
    entries.emplace_back(text.substr(colon + 1, length), text.substr(colon + 2 + length, semicolon - colon - 2 - length));
    at = semicolon + 1;
  }
  return entries;
}
// One entry's text: "i" + decimal, "f" + decimal, "s" + bytes.
std::string Encode(const prefs::Value& value) {
  switch (value.type) {
    case prefs::Value::Type::Integer: return "i" + std::to_string(value.integer);
    case prefs::Value::Type::Real: {
      // Nine significant digits bring every float back exactly (this libc++ has no float to_chars).
      char text[32];
      std::snprintf(text, sizeof text, "f%.9g", value.real);
      return text;
    }
    case prefs::Value::Type::Text: return "s" + value.text;
    case prefs::Value::Type::None: break;
  }
  return "";
}

// Nothing for an entry of no kind; a kind whose number or text does not read is kept as
// unreadable, so it reads as every caller's default.
std::optional<prefs::Value> Decode(const std::string& text) {
  if (text.empty()) return std::nullopt;
  prefs::Value value;
  const char* digits = text.c_str() + 1;
  char* end = nullptr;
  switch (text[0]) {
    case 'i': {
      value.kind = prefs::Kind::Int;
      errno = 0;
      long long n = std::strtoll(digits, &end, 10);
      if (text.size() > 1 && !errno && !*end) {
        value.type = prefs::Value::Type::Integer;
        value.integer = n;
      }
      return value;
    }
    case 'f': {
      value.kind = prefs::Kind::Float;
      float f = std::strtof(digits, &end);
      if (text.size() > 1 && !*end) {
        value.type = prefs::Value::Type::Real;
        value.real = f;
      }
      return value;
    }
    case 's': return prefs::Value::OfString(std::string_view(text).substr(1));
    default: return std::nullopt;
  }
}
}  // namespace

// The page's storage as the copy's backing.
struct SettingsStore::Impl final : prefs::Backing {
  SettingsOpenResult result = SettingsOpenResult::MemoryOnly;
  fs::path file;
  fs::path movedAside;
  std::string prefix;
  bool memoryOnly = false;
  prefs::SettingsCopy copy;

  std::string Name(std::string_view key) const { return prefix + std::string(key); }

  // Null while memory-only: writes then hold without the storage.
  prefs::Backing* Target() { return memoryOnly ? nullptr : this; }

  std::optional<std::string> ReadStored(std::string_view key) const {
    std::string name = Name(key);
    int length = 0;
    char* bytes = rp_storage_get(name.data(), static_cast<int>(name.size()), &length);
    if (!bytes) return std::nullopt;
    std::string value(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return value;
  }

  // What the page holds wins, except for values it refused this visit.
  std::optional<prefs::Value> Find(std::string_view key) const {
    if (memoryOnly || copy.Unsaved().contains(key)) return copy.Find(key);
    auto stored = ReadStored(key);
    if (!stored) return std::nullopt;
    return Decode(*stored);
  }

  bool Store(std::string_view key, const std::string& value) {
    std::string name = Name(key);
    return rp_storage_set(name.data(), static_cast<int>(name.size()), value.data(), static_cast<int>(value.size()));
  }

  bool Write(std::string_view key, const prefs::Value& value, std::string* why) override {
    if (Store(key, Encode(value))) return true;
    *why = "writing key '" + std::string(key) + "' failed: the browser's storage refused it (full?)";
    return false;
  }

  bool WriteBack(const prefs::SettingsCopy& values) override {
    bool all = true;
    for (const std::string& key : values.Unsaved())
      if (auto value = values.Find(key)) all = Store(key, Encode(*value)) && all;
    return all;
  }

  std::string Refusing() const override { return "the browser's storage takes no writes"; }
  std::string Recovered() const override { return "the browser's storage takes writes again"; }

  void Open(const fs::path& path) {
    file = path;
    prefix = "ringpeg:" + path.string() + "\n";
    if (path.empty()) {
      memoryOnly = true;
      result = SettingsOpenResult::MemoryOnly;
      return;
    }
    if (!rp_storage_usable()) {
      memoryOnly = true;
      result = SettingsOpenResult::MemoryOnly;
      file.clear();
      LogError("settings: the browser's storage cannot be used; keeping settings in memory for this visit only");
      return;
    }
    bool existed = ReadStored(kMarkerKey).has_value();
    if (!existed && !Store(kMarkerKey, "1")) {
      memoryOnly = true;
      result = SettingsOpenResult::MemoryOnly;
      file.clear();
      LogError("settings: the browser's storage takes nothing; keeping settings in memory for this visit only");
      return;
    }
    result = existed ? SettingsOpenResult::Opened : SettingsOpenResult::Created;
    FinishJournal();
  }

  // Completes a set of writes that a closed page left half done.
  void FinishJournal() {
    auto journal = ReadStored(kJournalKey);
    if (!journal || journal->empty()) return;
    auto entries = DecodeJournal(*journal);
    if (!entries) {
      LogError("settings: dropping an unreadable set of unfinished writes");
    } else {
      for (const auto& [key, value] : *entries) Store(key, value);
      Log("settings: finished " + std::to_string(entries->size()) + " writes that the last visit left unfinished");
    }
    Store(kJournalKey, "");
  }

  // All of the values are kept, or none: the journal entry makes them one write.
  bool WriteTogether(const prefs::Values& values, std::string* why) override {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : values) entries.emplace_back(key, Encode(value));
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const auto& [key, value] : entries) before.emplace_back(key, ReadStored(key));
    *why = "the browser's storage refused it (full?)";
    if (!Store(kJournalKey, EncodeJournal(entries))) return false;
    bool ok = true;
    for (const auto& [key, value] : entries)
      if (ok) ok = Store(key, value);
    // The journal goes first: a rollback cut short must not be replayed as done at the next open.
    Store(kJournalKey, "");
    if (!ok) {
      // Back to what was there; a key that was missing reads as missing again (an empty entry).
      for (const auto& [key, value] : before) Store(key, value.value_or(""));
    }
    return ok;
  }
};

fs::path DefaultDataDir(std::string_view name) { return fs::path("/") / name; }

SettingsStore SettingsStore::Open(const fs::path& dir) {
  if (dir.empty()) return SettingsStore(fs::path());
  return SettingsStore(dir / kFileName);
}

void SettingsStore::AssertUsable() const {
  assert(impl_ && "this SettingsStore was moved from; use the store it was moved into");
}

SettingsStore::SettingsStore(const fs::path& file) : impl_(std::make_unique<Impl>()) { impl_->Open(file); }
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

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
  if (std::isnan(value)) {
    LogError("settings: refusing to store NaN under key '" + std::string(key) + "'");
    return false;
  }
  return impl_->copy.Put(key, prefs::Value::OfFloat(value), impl_->Target());
}

bool SettingsStore::SetInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  AssertUsable();
  prefs::Values rows;
  for (const auto& [key, value] : values) rows.emplace_back(std::string(key), prefs::Value::OfInt(value));
  return impl_->copy.PutTogether(rows, impl_->Target());
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  AssertUsable();
  return impl_->copy.Put(key, prefs::Value::OfString(value), impl_->Target());
}

SettingsOpenResult SettingsStore::OpenResult() const { return impl_->result; }
const fs::path& SettingsStore::File() const { return impl_->file; }
const fs::path& SettingsStore::MovedAside() const { return impl_->movedAside; }

}  // namespace rp
