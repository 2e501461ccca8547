// Whole numbers counted by 64-bit keys: the histograms of the score's terms,
// and the sparse tables of the readers (counts by allele and population,
// the rows that named them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Whole numbers counted by 64-bit keys, in an open-addressing table: memory
// follows the distinct keys, never the additions.  A slot holds its count
// in 32 bits (12 bytes a slot, for genomes' millions of keys); the rare
// count that passes them is held whole beside the table.
class KeyCounter {
 public:
  // Adds `times` to key's count.  May throw std::bad_alloc.
  void add(uint64_t key, uint64_t times);
  // The key's count: 0 for a key never added.
  uint64_t count(uint64_t key) const;
  // Makes room for `keys` keys at once, so that adding them does not grow
  // the table step by step.  May throw std::bad_alloc.
  void reserve(size_t keys);
  size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  // Every (key, count) with a count above 0, in increasing order of keys.
  std::vector<std::pair<uint64_t, uint64_t>> sorted() const;
  // Calls f(key, count) for every key, in no particular order.
  template <typename F>
  void forEach(F f) const {
    for (const Slot& s : slots_)
      if (s.count != 0) f(static_cast<uint64_t>(s.key), countOf(s));
  }
  void clear();
  size_t bytes() const { return slots_.size() * sizeof(Slot) + large_.size() * 16; }

 private:
  struct __attribute__((packed)) Slot {
    uint64_t key = 0;
    uint32_t count = 0;  // 0: empty; kLarge: the count is in large_
  };
  static_assert(sizeof(Slot) == 12, "a slot is 12 bytes");
  static constexpr uint32_t kLarge = UINT32_MAX;
  uint64_t countOf(const Slot& s) const;
  void grow(size_t slots);
  std::vector<Slot> slots_;
  size_t used_ = 0;
  // Counts of kLarge or more, by key, in no order.
  std::vector<std::pair<uint64_t, uint64_t>> large_;
};
