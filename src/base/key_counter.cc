// The key counter: open addressing with linear probing, at most three
// quarters full.
#include "base/key_counter.h"

#include <algorithm>

namespace {

// A 64-bit mix (splitmix64's finaliser), so that keys that differ in a few
// low bits spread over the table.
uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

uint64_t KeyCounter::countOf(const Slot& s) const {
  if (s.count != kLarge) return s.count;
  const uint64_t key = s.key;
  for (const auto& [k, n] : large_)
    if (k == key) return n;
  return kLarge;  // not reached: a kLarge slot has its count in large_
}

void KeyCounter::add(uint64_t key, uint64_t times) {
  if (times == 0) return;
  if ((used_ + 1) * 4 > slots_.size() * 3) grow(slots_.empty() ? 64 : slots_.size() * 2);
  const size_t mask = slots_.size() - 1;
  for (size_t i = mix(key) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.count == 0 || s.key == key) {
      if (s.count == 0) {
        s.key = key;
        ++used_;
      }
      const uint64_t was = s.count;
      if (was < kLarge && times < kLarge - was) {
        s.count = static_cast<uint32_t>(was + times);
      } else if (was < kLarge) {
        large_.emplace_back(key, was + times);
        s.count = kLarge;
      } else {
        for (auto& [k, n] : large_)
          if (k == key) n += times;
      }
      return;
    }
  }
}

uint64_t KeyCounter::count(uint64_t key) const {
  if (slots_.empty()) return 0;
  const size_t mask = slots_.size() - 1;
  for (size_t i = mix(key) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.count == 0) return 0;
    if (s.key == key) return countOf(s);
  }
}

void KeyCounter::reserve(size_t keys) {
  size_t want = 64;
  while (want * 3 < (keys + 1) * 4) want *= 2;
  if (want > slots_.size()) grow(want);
}

void KeyCounter::grow(size_t slots) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(slots, Slot{});
  // The slots move; the large counts stay as they are, by key.
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.count == 0) continue;
    size_t i = mix(s.key) & mask;
    while (slots_[i].count != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::vector<std::pair<uint64_t, uint64_t>> KeyCounter::sorted() const {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  out.reserve(used_);
  forEach([&](uint64_t key, uint64_t count) { out.emplace_back(key, count); });
  std::sort(out.begin(), out.end());
  return out;
}

void KeyCounter::clear() {
  slots_.clear();
  large_.clear();
  used_ = 0;
}
