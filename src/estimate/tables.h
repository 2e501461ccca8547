// The two tables the estimator derives from the counts: pooled allele
// frequencies per locus, and allele copies per population and locus.
// Indexed from 1 like the record, and sized by it: row l of the frequencies
// holds allele numbers 0..nAlleles[l], row p of the sample sizes loci
// 0..nloci; element 0 of each is not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/sample_data.h"

// Rows of different lengths in one block.
template <typename T>
class TableRows {
 public:
  // Lays out `rows` rows, row i of length(i) elements, all zero.  May throw
  // std::bad_alloc.
  template <typename Length>
  void layout(int rows, Length length) {
    start_.assign(static_cast<size_t>(rows), 0);
    size_t at = 0;
    for (int i = 0; i < rows; ++i) {
      start_[static_cast<size_t>(i)] = at;
      at += static_cast<size_t>(length(i));
    }
    values_.assign(at, T{});
  }
  T* operator[](int i) { return values_.data() + start_[static_cast<size_t>(i)]; }
  const T* operator[](int i) const {
    return values_.data() + start_[static_cast<size_t>(i)];
  }

 private:
  std::vector<T> values_;
  std::vector<size_t> start_;
};

struct AlleleFreqTable {
  TableRows<float> freq;  // freq[locus][allele number]
};

struct SampleSizeTable {
  TableRows<int32_t> size;  // size[population][locus]
};

// Pooled frequency of each allele at each locus, in single precision.  The
// pooled counts are summed in the table itself, each addition rounded to
// single precision; the locus total is summed in double precision.  A locus
// whose alleles have no copies gets 0/0, never read afterwards.  Lays the
// table out for the record first; may throw std::bad_alloc.
void buildAlleleFreqTable(const SampleData& d, AlleleFreqTable& freq);

// Copies per population and locus: the sum of the counts over the locus's
// allele numbers.  Lays the table out for the record first; may throw
// std::bad_alloc.
void buildSampleSizeTable(const SampleData& d, SampleSizeTable& sizes);
