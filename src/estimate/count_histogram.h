// What the estimate of theta keeps of the data, in memory that does not
// grow with the number of loci: the score is a sum over populations and
// loci of terms that depend on a few numbers only, and a histogram of those
// numbers is all it needs.
//
// For population P at locus l, with c_a copies of allele a, n copies in all
// and p_a the allele's pooled frequency (single precision, made as the
// whole estimate makes it), the score's part is
//
//   sum_a p_a D(theta p_a, c_a) - D(theta, n),   D(x, c) = sum_{k<c} 1/(x + k),
//
// so it depends on the pairs (p_a, c_a) and on n alone.  CountHistogram
// counts how many times each pair (an "allele term") and each n (a "sample
// term") occurs over the data.  Loci where fewer than two alleles have
// copies add exactly nothing to the score and are left out.  Histograms add
// up exactly (whole numbers), across sites, files and machines; the key
// space is bounded by the copies per population, so a histogram stops
// growing once the data have shown the pairs they hold.
//
// The score is summed in the order of the sorted keys, so the same data in
// any order (one file, or summaries merged) give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/key_counter.h"
#include "base/value_counts.h"
#include "input/locus_sink.h"

// An allele term's key: the frequency's bits above, the copies below.
inline uint64_t alleleKey(float p, uint32_t copies);
float keyFrequency(uint64_t key);
uint32_t keyCopies(uint64_t key);

// The pooled frequencies of one locus, as the whole estimate makes them:
// each allele's copies summed over populations in single precision, the
// locus total in double precision, the quotient rounded to single
// precision.  `counts` as in LocusView; `freq` gets one value per allele.
// Returns the number of alleles with copies anywhere.
int32_t pooledFrequencies(const int64_t* counts, int32_t alleles, int32_t populations,
                          std::vector<float>& freq);

class CountHistogram {
 public:
  // Adds the terms of one locus; loci showing fewer than two alleles add
  // nothing.  May throw std::bad_alloc.
  void addLocus(const LocusView& locus);
  // The same for populations p1 and p2 (1-based) alone, pooled over the two:
  // the terms of the pair's own estimate.
  void addPair(const LocusView& locus, int32_t p1, int32_t p2);
  // The terms addPair(locus, p1, p2) would add, appended to `terms` one key
  // each instead (an allele term's alleleKey, whose frequency bits above
  // are never 0; a sample term's copies, below 2^32), the locus counted as
  // informative when it has terms.  addTerm adds them later: terms of many
  // pairs are then added pair by pair, each table staying in the cache.
  void pairTerms(const LocusView& locus, int32_t p1, int32_t p2, std::vector<uint64_t>& terms);
  // Adds one term as pairTerms gives it.  May throw std::bad_alloc.
  void addTerm(uint64_t key) {
    if (key >> 32)
      allele_.add(key, 1);
    else
      sample_.add(key, 1);
  }
  // Adds every count of `other`.  May throw std::bad_alloc.
  void merge(const CountHistogram& other);
  // Adds a count to a key directly.
  void addAlleleTerm(uint64_t key, uint64_t times) { allele_.add(key, times); }
  void addSampleTerm(uint64_t n, uint64_t times) { sample_.add(n, times); }
  // (key, count) lists in increasing order of keys, each key once.
  using Counts = std::vector<std::pair<uint64_t, uint64_t>>;
  // Adds such lists (summaries read back), kept as they are: histograms
  // made so merge in one pass over their keys, where adding key by key to
  // a table would wait on memory at nearly every key.  May throw
  // std::bad_alloc.
  void addSorted(Counts alleleTerms, Counts sampleTerms);

  // Loci that added terms.
  int64_t informativeLoci() const { return loci_; }
  void addInformativeLoci(int64_t n) { loci_ += n; }
  bool empty() const {
    return allele_.empty() && sample_.empty() && sortedAllele_.empty() && sortedSample_.empty();
  }

  // Every allele term and every sample term with its count, in increasing
  // order of keys.  May throw std::bad_alloc.
  Counts alleleTerms() const;
  Counts sampleTerms() const;

 private:
  // The counts are those of the tables and of the sorted lists together.
  KeyCounter allele_;  // alleleKey(p, c) -> occurrences
  KeyCounter sample_;  // n -> occurrences
  Counts sortedAllele_, sortedSample_;
  Counts spare_;  // working space of merging sorted lists
  int64_t loci_ = 0;
  // Adds the terms of `populations` populations' counts (as in LocusView).
  void addCounts(const int64_t* counts, int32_t alleles, int32_t populations);
  // Puts the counts of populations p1 and p2 alone in pair_, as a locus of
  // two populations.
  void pairCounts(const LocusView& locus, int32_t p1, int32_t p2);
  std::vector<float> freq_;    // working space: one locus's frequencies
  std::vector<int64_t> sampleCopies_;  // working space: one locus's terms
  ValueCounts values_;                 // working space: one locus's copies, in order
  std::vector<int64_t> pair_;  // working space: a pair's counts
};

// A histogram frozen for evaluation: its keys sorted, each frequency's
// terms together.  Evaluations allocate nothing.
class HistogramScore {
 public:
  HistogramScore() = default;
  // May throw std::bad_alloc.
  explicit HistogramScore(const CountHistogram& h) { assign(h); }
  void assign(const CountHistogram& h);
  // The terms of one locus alone, reusing the space held.  May throw
  // std::bad_alloc.
  void assignLocus(const LocusView& locus);

  bool informative() const { return !alleles_.empty() || !samples_.empty(); }
  // The derivative of the log-likelihood at theta > 0, and minus its second
  // derivative (the information).  Each within about 1e-12 of the sum of
  // its terms' sizes of the exact sums over the same data (the tests hold
  // them to that).
  double score(double theta) const;
  double information(double theta) const;
  // The log-likelihood at theta, up to a constant free of theta.
  double logLikelihood(double theta) const;

 private:
  using Counts = CountHistogram::Counts;
  struct Frequency {  // alleles_[begin, end) share p
    double p;
    uint32_t begin, end;
    bool needPsi;  // some term has more than kDirectCopies copies
  };
  // The terms are evaluated from the histogram's own sorted keys, so that
  // a genome's hundreds of thousands of terms are held once.
  Counts alleles_;
  std::vector<Frequency> frequencies_;
  Counts samples_;  // (n, times)
  bool samplesNeedPsi_ = false;
  // Working space of assignLocus.
  std::vector<float> freq_;
  Counts keys_;
  // Groups alleles_ by frequency and marks where the closed form is needed.
  void layOut();
};

inline uint64_t alleleKey(float p, uint32_t copies) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof p, "float is 32 bits");
  __builtin_memcpy(&bits, &p, sizeof bits);
  return (static_cast<uint64_t>(bits) << 32) | copies;
}
