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
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/log.h"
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
}  // namespace

struct SettingsStore::Impl {
  SettingsOpenResult result = SettingsOpenResult::MemoryOnly;
  fs::path file;
  fs::path movedAside;
  std::string prefix;
  bool memoryOnly = false;
  std::map<std::string, std::string, std::less<>> memory;
  // Values the storage refused: they hold for the rest of the visit, and every later write tries
  // to store them again.
  std::map<std::string, std::string, std::less<>> unsaved;

  std::string Name(std::string_view key) const { return prefix + std::string(key); }

  std::optional<std::string> Read(std::string_view key) const {
    if (auto it = unsaved.find(key); it != unsaved.end()) return it->second;
    if (memoryOnly) {
      auto it = memory.find(key);
      if (it == memory.end()) return std::nullopt;
      return it->second;
    }
    std::string name = Name(key);
    int length = 0;
    char* bytes = rp_storage_get(name.data(), static_cast<int>(name.size()), &length);
    if (!bytes) return std::nullopt;
    std::string value(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return value;
  }

  bool Store(std::string_view key, const std::string& value) {
    std::string name = Name(key);
    return rp_storage_set(name.data(), static_cast<int>(name.size()), value.data(), static_cast<int>(value.size()));
  }

  // One value; false when the storage refused it.
  bool Write(std::string_view key, const std::string& value) {
    if (memoryOnly) {
      memory[std::string(key)] = value;
      return true;
    }
    return Store(key, value);
  }

  // A value of the game's: it holds for the visit whatever happens; true once the storage has it.
  // After a refusal every write first tries to store the values still waiting.
  bool Keep(std::string_view key, const std::string& value) {
    if (memoryOnly) return Write(key, value);
    bool wasSaving = unsaved.empty();
    unsaved.erase(std::string(key));
    for (auto it = unsaved.begin(); it != unsaved.end();) it = Store(it->first, it->second) ? unsaved.erase(it) : std::next(it);
    bool stored = Store(key, value);
    if (!stored) unsaved[std::string(key)] = value;
    if (unsaved.empty()) {
      if (!wasSaving) Log("settings: the browser's storage takes writes again; all progress is saved");
    } else if (wasSaving) {
      LogError("settings: writing key '" + std::string(key) +
               "' failed: the browser's storage refused it (full?); progress is kept in memory and not saved "
               "until writing works again");
    }
    return stored;
  }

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
    bool existed = Read(kMarkerKey).has_value();
    if (!existed && !Write(kMarkerKey, "1")) {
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
    auto journal = Read(kJournalKey);
    if (!journal || journal->empty()) return;
    auto entries = DecodeJournal(*journal);
    if (!entries) {
      LogError("settings: dropping an unreadable set of unfinished writes");
    } else {
      for (const auto& [key, value] : *entries) Write(key, value);
      Log("settings: finished " + std::to_string(entries->size()) + " writes that the last visit left unfinished");
    }
    Write(kJournalKey, "");
  }

  // All of the values are kept, or none (false): the journal entry makes them one write.
  bool WriteAll(const std::vector<std::pair<std::string, std::string>>& entries) {
    if (memoryOnly) {
      for (const auto& [key, value] : entries) memory[key] = value;
      return true;
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const auto& [key, value] : entries) before.emplace_back(key, Read(key));
    if (!Write(kJournalKey, EncodeJournal(entries))) return false;
    bool ok = true;
    for (const auto& [key, value] : entries)
      if (ok) ok = Write(key, value);
    // The journal goes first: a rollback cut short must not be replayed as done at the next open.
    Write(kJournalKey, "");
    if (ok)
      for (const auto& [key, value] : entries) unsaved.erase(key);
    if (!ok) {
      // Back to what was there; a key that was missing reads as missing again (an empty entry).
      for (const auto& [key, value] : before) Write(key, value.value_or(""));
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
  auto v = impl_->Read(key);
  if (!v || v->size() < 2 || (*v)[0] != 'i') return defaultValue;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(v->c_str() + 1, &end, 10);
  if (errno || *end || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    return defaultValue;
  return static_cast<int32_t>(n);
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  AssertUsable();
  auto v = impl_->Read(key);
  if (!v || v->size() < 2 || (*v)[0] != 'f') return defaultValue;
  char* end = nullptr;
  float f = std::strtof(v->c_str() + 1, &end);
  if (*end) return defaultValue;
  return f;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  AssertUsable();
  auto v = impl_->Read(key);
  if (!v || v->empty() || (*v)[0] != 's') return std::string(defaultValue);
  return v->substr(1);
}

bool SettingsStore::HasKey(std::string_view key) const {
  AssertUsable();
  auto v = impl_->Read(key);
  return v && !v->empty() && (((*v)[0] == 'i') || (*v)[0] == 'f' || (*v)[0] == 's');
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
  AssertUsable();
  return impl_->Keep(key, "i" + std::to_string(value));
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
  AssertUsable();
  if (std::isnan(value)) {
    LogError("settings: refusing to store NaN under key '" + std::string(key) + "'");
    return false;
  }
  // Nine significant digits bring every float back exactly (this libc++ has no float to_chars).
  char text[32];
  std::snprintf(text, sizeof text, "f%.9g", static_cast<double>(value));
  return impl_->Keep(key, text);
}

bool SettingsStore::SetInts(std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  AssertUsable();
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [key, value] : values) entries.emplace_back(std::string(key), "i" + std::to_string(value));
  return impl_->WriteAll(entries);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  AssertUsable();
  return impl_->Keep(key, "s" + std::string(value));
}

SettingsOpenResult SettingsStore::OpenResult() const { return impl_->result; }
const fs::path& SettingsStore::File() const { return impl_->file; }
const fs::path& SettingsStore::MovedAside() const { return impl_->movedAside; }

}  // namespace rp
