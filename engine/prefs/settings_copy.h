#pragma once
// What both settings stores (the SQLite file and the browser's storage) keep of a run: every
// value known, which of them have not reached the backing yet, and the rule for failed writes:
// the value holds for the rest of the run, one line says saving stopped, every later write
// retries, and one line says when it works again.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rp::prefs {

// Stored in the file's kind column; the numbers are part of the file format, never renumber them.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

// One value as it was written or found. `type` says which field holds it: a value whose type
// does not match its kind (a row another program wrote, a damaged entry) reads as every caller's
// default, yet is kept as found.
struct Value {
  enum class Type { None, Integer, Real, Text };
  Kind kind = Kind::Int;
  Type type = Type::None;
  int64_t integer = 0;
  double real = 0;
  std::string text;

  static Value OfInt(int32_t n);
  static Value OfFloat(float f);
  static Value OfString(std::string_view s);
};

// The value as the accessor of that kind reads it; nothing when the key holds another kind or a
// number out of the kind's range.
std::optional<int32_t> IntOf(const std::optional<Value>& value);
// An integer of any width.
std::optional<int64_t> WideIntOf(const std::optional<Value>& value);
std::optional<float> FloatOf(const std::optional<Value>& value);
std::optional<std::string> StringOf(const std::optional<Value>& value);

using Values = std::vector<std::pair<std::string, Value>>;

class SettingsCopy;

// Where values outlive the run.
class Backing {
 public:
  virtual ~Backing() = default;
  // One value; on failure `why` says what went wrong, as the start of a log line.
  virtual bool Write(std::string_view key, const Value& value, std::string* why) = 0;
  // All of them or none.
  virtual bool WriteTogether(const Values& values, std::string* why) = 0;
  // After failed writes: whatever of the copy the backing may lack. Quiet on failure, since the
  // line that saving stopped has been said.
  virtual bool WriteBack(const SettingsCopy& copy) = 0;
  // The starts of the lines for a write refused while saving has stopped, and for saving that
  // works again.
  virtual std::string Refusing() const = 0;
  virtual std::string Recovered() const = 0;
};

class SettingsCopy {
 public:
  std::optional<Value> Find(std::string_view key) const;
  // A value read from the backing: not a write, so it is not waiting to be saved.
  void Remember(std::string key, Value value);
  // The same, unless the run already knows the key (the run's values are newer than a file's).
  void RememberUnlessKnown(std::string key, Value value);
  void Clear();

  const std::map<std::string, Value, std::less<>>& All() const { return values_; }
  // Keys written this run that have not reached the backing.
  const std::set<std::string, std::less<>>& Unsaved() const { return unsaved_; }
  bool Saving() const { return saving_; }

  // The value holds for the rest of the run either way; true once the backing has it. A null
  // backing keeps values in memory only, and every write holds.
  bool Put(std::string_view key, Value value, Backing* backing);
  // All of them, in the backing and in memory alike, or none (false, with a logged error): a
  // caller that writes several values together acts on them only when they hold.
  bool PutTogether(const Values& values, Backing* backing);

  // One line per stretch of failed writes; `why` begins it.
  void StopSaving(const std::string& why);
  // Tries once more to save what is waiting (a clean exit does); true when nothing is.
  bool Flush(Backing* backing);

 private:
  bool WriteBack(Backing& backing);

  std::map<std::string, Value, std::less<>> values_;
  std::set<std::string, std::less<>> unsaved_;
  bool saving_ = true;
};

}  // namespace rp::prefs
