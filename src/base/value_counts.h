// Whole numbers counted by value and read back in increasing order, each
// with its number: how a locus's few small values (each population's
// copies of an allele) are put in order, for every allele of every site,
// without the comparisons of a sort.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class ValueCounts {
 public:
  // Values below this are counted in a table; larger ones are sorted.
  static constexpr int64_t kTabled = 1024;

  // Counts v >= 0.  May throw std::bad_alloc.
  void add(int64_t v) {
    if (v < kTabled) {
      if (table_.empty()) table_.assign(static_cast<size_t>(kTabled), 0);
      ++table_[static_cast<size_t>(v)];
      top_ = std::max(top_, v + 1);
    } else {
      large_.push_back(v);
    }
    ++size_;
  }
  // The values counted since the last drain.
  size_t size() const { return size_; }
  // Calls f(value, times) once per distinct value, in increasing order, and
  // empties the counts.
  template <typename F>
  void drain(F f) {
    for (int64_t v = 0; v < top_; ++v) {
      uint32_t& n = table_[static_cast<size_t>(v)];
      if (n == 0) continue;
      f(v, static_cast<uint64_t>(n));
      n = 0;
    }
    top_ = 0;
    std::sort(large_.begin(), large_.end());
    for (size_t i = 0; i < large_.size();) {
      size_t j = i + 1;
      while (j < large_.size() && large_[j] == large_[i]) ++j;
      f(large_[i], static_cast<uint64_t>(j - i));
      i = j;
    }
    large_.clear();
    size_ = 0;
  }

 private:
  std::vector<uint32_t> table_;  // by value below kTabled
  int64_t top_ = 0;              // table_ is 0 from here on
  std::vector<int64_t> large_;
  size_t size_ = 0;
};
