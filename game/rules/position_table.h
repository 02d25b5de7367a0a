#pragma once
// The solver's table: positions by their canonical key, with what the searches learned about each.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/rules/packed_board.h"

namespace rp::rules::packed {

// Positions by their canonical key, with what the searches learned about each: the lowest depth
// at which the current pass reached it, and a lower bound on the moves it still needs.
class Table {
 public:
  struct Entry {
    uint16_t stamp;  // the pass that last reached the position; 0 marks a free slot
    uint8_t depth;
    uint8_t bound;
  };

  // Starts small and doubles as it fills, so a small board costs little. `bytes` bounds what the
  // table holds at any moment, its growth included: while it doubles, the old slots and the new
  // are held together. False, with no slots, when not even a small table fits.
  bool Reset(int words, size_t bytes) {
    words_ = words;
    limit_ = bytes;
    used_ = 0;
    size_t slots = size_t(1) << 12;
    while (slots > kFewestSlots && slots * SlotBytes() > bytes) slots /= 2;
    if (slots * SlotBytes() > bytes) {
      keys_.clear(), keys_.shrink_to_fit();
      entries_.clear(), entries_.shrink_to_fit();
      mask_ = 0;
      peak_ = 0;
      return false;
    }
    Allocate(slots);
    peak_ = Bytes();
    return true;
  }
  bool Empty() const { return entries_.empty(); }
  size_t Bytes() const { return keys_.size() * sizeof(uint64_t) + entries_.size() * sizeof(Entry); }
  // The most the table held at once since it was reset, a doubling's old and new slots together.
  size_t PeakBytes() const { return peak_; }
  void Forget() {
    std::fill(entries_.begin(), entries_.end(), Entry{0, 0, 0});
    used_ = 0;
  }

  Entry* Find(const uint64_t* key, uint64_t hash) {
    for (size_t k = 0; k < kProbe; ++k) {
      size_t i = (size_t(hash) + k) & mask_;
      const uint64_t* at = &keys_[i * size_t(words_)];
      if (entries_[i].stamp && at[0] == key[0] && std::memcmp(at, key, sizeof(uint64_t) * size_t(words_)) == 0) return &entries_[i];
    }
    return nullptr;
  }

  // The position's entry, claiming a slot for it when it has none: a free one, else the one
  // that is worth least (from an earlier pass, and with the weakest bound).
  Entry* Claim(const uint64_t* key, uint64_t hash, uint16_t stamp) {
    if (Entry* e = Find(key, hash)) return e;
    size_t victim = size_t(hash) & mask_;
    int worth = INT32_MAX;
    for (size_t k = 0; k < kProbe; ++k) {
      size_t i = (size_t(hash) + k) & mask_;
      const Entry& e = entries_[i];
      int w = e.stamp == 0 ? -1 : (e.stamp == stamp ? 256 : 0) + e.bound;
      if (w < worth) {
        worth = w;
        victim = i;
      }
    }
    if (entries_[victim].stamp == 0) ++used_;
    std::memcpy(&keys_[victim * size_t(words_)], key, sizeof(uint64_t) * size_t(words_));
    entries_[victim] = Entry{stamp, 255, 0};
    // Doubling holds the old slots beside twice as many new ones.
    if (used_ * 2 > entries_.size() && Bytes() * 3 <= limit_) {
      Grow();
      return Find(key, hash);
    }
    return &entries_[victim];
  }

 private:
  static constexpr size_t kProbe = 8;
  static constexpr size_t kFewestSlots = 64;
  size_t SlotBytes() const { return size_t(words_) * sizeof(uint64_t) + sizeof(Entry); }

  void Allocate(size_t slots) {
    keys_.assign(slots * size_t(words_), 0);
    entries_.assign(slots, Entry{0, 0, 0});
    mask_ = slots - 1;
  }

  void Grow() {
    std::vector<uint64_t> keys;
    std::vector<Entry> entries;
    keys.swap(keys_);
    entries.swap(entries_);
    Allocate(entries.size() * 2);
    peak_ = std::max(peak_, Bytes() + keys.size() * sizeof(uint64_t) + entries.size() * sizeof(Entry));
    used_ = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].stamp) continue;
      const uint64_t* key = &keys[i * size_t(words_)];
      uint64_t hash = HashKey(key, words_);
      for (size_t k = 0; k < kProbe; ++k) {
        size_t j = (size_t(hash) + k) & mask_;
        if (entries_[j].stamp) continue;
        std::memcpy(&keys_[j * size_t(words_)], key, sizeof(uint64_t) * size_t(words_));
        entries_[j] = entries[i];
        ++used_;
        break;
      }
    }
  }

  int words_ = 1;
  size_t limit_ = 0, used_ = 0, peak_ = 0;
  size_t mask_ = 0;
  std::vector<uint64_t> keys_;
  std::vector<Entry> entries_;
};

}  // namespace rp::rules::packed
