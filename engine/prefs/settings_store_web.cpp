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
    return 0;
  }
});
// clang-format on

namespace rp {

namespace fs = std::filesystem;

namespace {
constexpr const char* kMarkerKey = "\n";  // no game key holds a line break
}

struct SettingsStore::Impl {
  SettingsOpenResult result = SettingsOpenResult::MemoryOnly;
  fs::path file;
  fs::path movedAside;
  std::string prefix;
  bool memoryOnly = false;
  std::map<std::string, std::string, std::less<>> memory;

  std::string Name(std::string_view key) const { return prefix + std::string(key); }

  std::optional<std::string> Read(std::string_view key) const {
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

  bool Write(std::string_view key, const std::string& value) {
    if (memoryOnly) {
      memory[std::string(key)] = value;
      return true;
    }
    std::string name = Name(key);
    if (rp_storage_set(name.data(), static_cast<int>(name.size()), value.data(), static_cast<int>(value.size())))
      return true;
    LogError("settings: writing key '" + std::string(key) + "' failed: the browser's storage refused it (full?)");
    return false;
  }

  void Open(const fs::path& path) {
    file = path;
    prefix = "ringpeg:" + path.string() + "\n";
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
  }
};

fs::path DefaultDataDir() { return "/ringpeg"; }

SettingsStore SettingsStore::Open(const fs::path& dir) { return SettingsStore(dir / kFileName); }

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
  return impl_->Write(key, "i" + std::to_string(value));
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
  return impl_->Write(key, text);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  AssertUsable();
  return impl_->Write(key, "s" + std::string(value));
}

SettingsOpenResult SettingsStore::OpenResult() const { return impl_->result; }
const fs::path& SettingsStore::File() const { return impl_->file; }
const fs::path& SettingsStore::MovedAside() const { return impl_->movedAside; }

}  // namespace rp
