/*
 * Keeps every known setting in memory and passes writes on to a Backing handed in per call. Reads
 * are answered from the map alone, through accessors that check a value's kind and type. A single
 * write stays in memory even when the backing refuses it; the flag for stopped saving then makes
 * later writes go through WriteBack until one succeeds. A group write is undone in memory when it
 * fails.
 */
#include "engine/prefs/settings_copy.h"

#include <limits>

#include "engine/core/log.h"

namespace rp::prefs {

Value Value::OfInt(int32_t n) {
  Value v;
  v.kind = Kind::Int;
  v.type = Type::Integer;
  v.integer = n;
  return v;
}

Value Value::OfFloat(float f) {
  Value v;
  v.kind = Kind::Float;
  v.type = Type::Real;
  v.real = f;
  return v;
}

Value Value::OfString(std::string_view s) {
  Value v;
  v.kind = Kind::String;
  v.type = Type::Text;
  v.text = std::string(s);
  return v;
}

std::optional<int64_t> WideIntOf(const std::optional<Value>& value) {
  if (!value || value->kind != Kind::Int || value->type != Value::Type::Integer) return std::nullopt;
  return value->integer;
}

// The range check comes before the cast, so a stored 2147483648 gives nothing here instead of a
// wrapped negative number, while WideIntOf still returns it.
std::optional<int32_t> IntOf(const std::optional<Value>& value) {
  auto wide = WideIntOf(value);
  if (!wide || *wide < std::numeric_limits<int32_t>::min() || *wide > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*wide);
}

std::optional<float> FloatOf(const std::optional<Value>& value) {
  if (!value || value->kind != Kind::Float || value->type != Value::Type::Real) return std::nullopt;
  return static_cast<float>(value->real);
}

std::optional<std::string> StringOf(const std::optional<Value>& value) {
  if (!value || value->kind != Kind::String || value->type != Value::Type::Text) return std::nullopt;
  return value->text;
}

std::optional<Value> SettingsCopy::Find(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void SettingsCopy::Remember(std::string key, Value value) { values_[std::move(key)] = std::move(value); }

void SettingsCopy::RememberUnlessKnown(std::string key, Value value) { values_.try_emplace(std::move(key), std::move(value)); }

// Leaves the saving flag as it was: after a failed write, the next Put still goes through
// WriteBack.
void SettingsCopy::Clear() {
  values_.clear();
  unsaved_.clear();
}

void SettingsCopy::StopSaving(const std::string& why) {
  if (!saving_) return;
  saving_ = false;
  LogError("settings: " + why + "; progress is kept in memory and not saved until writing works again");
}

bool SettingsCopy::WriteBack(Backing& backing) {
  if (!backing.WriteBack(*this)) return false;
  unsaved_.clear();
  saving_ = true;
  Log("settings: " + backing.Recovered() + "; all progress is saved");
  return true;
}

bool SettingsCopy::Put(std::string_view key, Value value, Backing* backing) {
  std::string name(key);
  values_[name] = std::move(value);
  if (!backing) return true;
  // Marked before any attempt, so a WriteBack that consults Unsaved() finds this key too; the mark
  // goes only once a write succeeds.
  unsaved_.insert(name);
  if (!saving_) return WriteBack(*backing);
  std::string why;
  if (backing->Write(key, values_[name], &why)) {
    unsaved_.erase(name);
    return true;
  }
  StopSaving(why);
  return false;
}

bool SettingsCopy::PutTogether(const Values& values, Backing* backing) {
  if (!backing) {
    for (const auto& [key, value] : values) values_[key] = value;
    return true;
  }
  std::string why;
  // What waits goes first, on its own: the set itself must stay all or none.
  if (!saving_ && !WriteBack(*backing)) {
    why = backing->Refusing();
  } else {
    // Holds copies of the old values, with nothing for a key that was absent, so that undoing
    // erases such a key instead of leaving an empty value. Saving is not stopped by this failure,
    // since memory again matches what it held before.
    std::vector<std::optional<Value>> before;
    for (const auto& [key, value] : values) {
      before.push_back(Find(key));
      values_[key] = value;
    }
    if (backing->WriteTogether(values, &why)) return true;
    for (size_t i = 0; i < values.size(); ++i) {
      if (before[i]) values_[values[i].first] = *before[i];
      else values_.erase(values[i].first);
    }
  }
  LogError("settings: writing " + std::to_string(values.size()) + " keys together: " + why + "; none of them is kept");
  return false;
}

bool SettingsCopy::Flush(Backing* backing) {
  // While saving works nothing waits, because a failed Put clears the flag as it leaves its key
  // unsaved.
  if (saving_ || !backing) return true;
  return WriteBack(*backing);
}

}  // namespace rp::prefs
