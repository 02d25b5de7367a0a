#pragma once
// The lookup tables a graph keeps while it is read and after: objects by id, libraries by id and
// the type names a stream repeats, each reused from one read to the next without freeing memory.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rp::nrbf {

// Object ids as a serializer hands them out are small numbers of either sign, kept in one table
// with positive and negative ids interleaved (0, -1, 1, -2, ...); others go to a map.
class IdIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  void Reserve(size_t dense) { limit_ = 2 * dense; }
  // Forgets every id and keeps the memory.
  void Clear() {
    std::fill(slots_.begin(), slots_.begin() + std::ptrdiff_t(used_), kNone);
    used_ = 0;
    sparse_.clear();
  }
  uint32_t Find(int32_t id) const {
    // The table never grows past the dense range, so an id inside it is never in the map.
    if (uint32_t k = Key(id); k < slots_.size()) return slots_[k];
    return sparse_.empty() ? kNone : FindSparse(id);
  }
  // False when the id is taken.
  bool Insert(int32_t id, uint32_t index) {
    uint32_t k = Key(id);
    if (k >= slots_.size()) [[unlikely]]
      return InsertOutside(id, index);
    if (slots_[k] != kNone) return false;
    slots_[k] = index;
    used_ = std::max(used_, size_t(k) + 1);
    return true;
  }

 private:
  size_t limit_ = 2048;
  std::vector<uint32_t> slots_;
  // One past the highest slot written since the last Clear.
  size_t used_ = 0;
  std::unordered_map<int32_t, uint32_t> sparse_;
  static uint32_t Key(int32_t id) { return (uint32_t(id) << 1) ^ uint32_t(id >> 31); }
  [[gnu::noinline]] uint32_t FindSparse(int32_t id) const {
    auto it = sparse_.find(id);
    return it == sparse_.end() ? kNone : it->second;
  }
  [[gnu::noinline]] bool InsertOutside(int32_t id, uint32_t index) {
    size_t k = Key(id);
    if (k >= limit_) return sparse_.emplace(id, index).second;
    slots_.resize(std::min(std::max({k + 1, slots_.size() * 2, size_t(512)}), limit_), kNone);
    return Insert(id, index);
  }
};

// Library names by id. A stream names one or two; a long list is looked up through a map.
class LibraryTable {
 public:
  size_t size() const { return count_; }
  const std::string* Find(int32_t id) const {
    if (count_ > kLinear) {
      auto it = index_.find(id);
      return it == index_.end() ? nullptr : &names_[it->second];
    }
    for (size_t i = 0; i < count_; ++i)
      if (ids_[i] == id) return &names_[i];
    return nullptr;
  }
  // False when the id is taken.
  bool Add(int32_t id, std::string_view name) {
    if (Find(id)) return false;
    if (count_ == names_.size()) {
      names_.emplace_back();
      ids_.push_back(0);
    }
    ids_[count_] = id;
    names_[count_].assign(name);
    if (count_ == kLinear)
      for (size_t i = 0; i < count_; ++i) index_.emplace(ids_[i], uint32_t(i));
    if (count_ >= kLinear) index_.emplace(id, uint32_t(count_));
    ++count_;
    return true;
  }
  // Forgets every library and keeps the names' memory for the next read.
  void Clear() {
    count_ = 0;
    index_.clear();
  }

 private:
  static constexpr size_t kLinear = 8;
  size_t count_ = 0;
  std::vector<int32_t> ids_;
  std::vector<std::string> names_;
  std::unordered_map<int32_t, uint32_t> index_;
};

// Names a stream repeats, the declared types of members and array elements, each held once.
class NameTable {
 public:
  size_t size() const { return count_; }
  const std::string& operator[](uint32_t index) const { return names_[index]; }
  uint32_t Intern(std::string_view name) {
    // Arrays of one element type mostly follow one another.
    if (last_ < count_ && names_[last_] == name) return last_;
    last_ = Find(name);
    return last_;
  }
  // Forgets every name and keeps their memory for the next read.
  void Clear() {
    count_ = 0;
    index_.clear();
  }

 private:
  uint32_t Find(std::string_view name) {
    if (count_ > kLinear) {
      auto it = index_.find(name);
      if (it != index_.end()) return it->second;
    } else {
      for (size_t i = 0; i < count_; ++i)
        if (names_[i] == name) return uint32_t(i);
    }
    if (count_ == names_.size()) names_.emplace_back();
    names_[count_].assign(name);
    if (count_ == kLinear)
      for (size_t i = 0; i < count_; ++i) index_.emplace(names_[i], uint32_t(i));
    if (count_ >= kLinear) index_.emplace(names_[count_], uint32_t(count_));
    return uint32_t(count_++);
  }

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static constexpr size_t kLinear = 8;
  size_t count_ = 0;
  uint32_t last_ = 0;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> index_;
};

}  // namespace rp::nrbf
