// The histograms of every pair of populations, built as the loci stream
// past.  A pair's histogram is the whole estimate's over its two
// populations alone (CountHistogram::addPair).  With tens of populations
// there are hundreds of pairs, and adding each locus's terms to each pair's
// table in turn would miss the cache at nearly every term.
//
// So the loci are held in batches, each population's copies in a column of
// their own, and each pair is added a batch at a time: its two columns are
// read in order, and its terms are counted in a dense table by (the pair's
// copies of the allele K, the pair's copies at the locus N, the
// population's copies c), which stays in the cache.  Each distinct term
// then goes into the pair's histogram once per batch, its frequency made
// from K and N as pairTerms makes it, so the histograms are the same whole
// numbers as adding locus by locus.  Batches whose copies are too many for
// a dense table (pools, large samples) add each pair's terms to its
// histogram directly, still a pair at a time.
//
// A batch's pairs are shared among the threads given, a row of pairs
// (every p1 below one p2) at a time: while the reading thread fills the
// next batch, the others add the last one, and the reading thread joins
// them when it has filled its batch before they are done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "estimate/count_histogram.h"
#include "input/locus_sink.h"

// Where pair (p1, p2), 1 <= p1 < p2, is kept among all the pairs.
inline size_t pairIndex(int32_t p1, int32_t p2) {
  return static_cast<size_t>(p2 - 1) * static_cast<size_t>(p2 - 2) / 2 +
         static_cast<size_t>(p1 - 1);
}

class PairTally {
 public:
  // `pairs` holds one histogram per pair of `populations`, at pairIndex; it
  // must outlive the tally and keep its size.  `batchLoci`: the loci held
  // per batch (0: about 8 MiB of copies).  `threads`: the threads that add
  // batches, the caller's included (1: the caller alone).  May throw
  // std::bad_alloc.
  PairTally(std::vector<CountHistogram>& pairs, int32_t populations, size_t batchLoci,
            unsigned threads);
  ~PairTally();
  PairTally(const PairTally&) = delete;
  PairTally& operator=(const PairTally&) = delete;

  // Holds the locus (populations past `populations` have no copy in it),
  // adding a batch when it is full.  Throws std::bad_alloc when memory
  // failed, here or on another thread; the histograms are then incomplete.
  void add(const LocusView& locus);
  // Adds every locus held and stops the other threads.  Throws as add.
  void finish();

 private:
  // Loci held: copies[(p - 1) * slots_ + offsets[k] + a] are population
  // p's copies of allele a at the batch's locus k.
  struct Batch {
    std::vector<uint32_t> copies;
    std::vector<uint32_t> offsets{0};  // loci + 1 entries
    uint32_t maxCopies = 0;            // most copies of one population at a locus
    bool dense = false;                // its terms are counted in a dense table
    size_t loci() const { return offsets.size() - 1; }
    size_t used() const { return offsets.back(); }
  };
  // One thread's working space.
  struct Scratch {
    std::vector<uint32_t> table;  // the dense table: see denseIndex
    std::vector<uint32_t> samples;
    std::vector<uint8_t> rowUsed;  // by N: the row has counts
    std::vector<int64_t> pair;     // a pair's counts at one locus
    std::vector<uint64_t> terms;   // a pair's terms at one locus
  };

  void addRow(const Batch& b, int32_t p2, Scratch& s);
  void addPairDense(const Batch& b, int32_t p1, int32_t p2, Scratch& s);
  void addPairDirect(const Batch& b, int32_t p1, int32_t p2, Scratch& s);
  // Hands the filled batch to the threads, once the one before is added.
  void handOn();
  // Takes rows of the batch being added until it is done.
  void drain();
  // Adds the next row of the batch being added, with m_ held by `lock`
  // (released while adding); the last row ends the batch.
  void addTakenRow(std::unique_lock<std::mutex>& lock, Scratch& s);
  void workerLoop(size_t me);
  void stop();

  std::vector<CountHistogram>& pairs_;
  int32_t npops_;
  size_t batchLoci_, slots_;
  Batch batches_[2];
  int filling_ = 0;  // the batch being filled; the other is added
  std::vector<Scratch> scratch_;  // [0]: the caller's; then one per worker
  std::vector<std::thread> workers_;
  std::mutex m_;
  std::condition_variable cv_;
  bool working_ = false;  // the other batch has rows not yet added
  int32_t nextRow_ = 0;   // the next p2 to take, downwards to 2
  int32_t rowsLeft_ = 0;  // rows taken or not, not yet added
  bool stopping_ = false;
  std::atomic<bool> failed_{false};  // memory failed on some thread (set under m_)
};
