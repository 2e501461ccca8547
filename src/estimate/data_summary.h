// The one representation of a data set that every statistic reads, built
// once per run as the loci stream past and never holding them: the
// histogram of the score's terms for the whole estimate and its curve,
// the score of each stretch of the genome ("unit") for windows and blocks,
// and, when asked for, each pair of populations' histogram.  Memory follows
// the distinct terms, the units and the pairs, never the number of sites.
//
// Units tile each chromosome from position 1 in `unitSize` positions (or,
// for files that do not place their sites, the loci in runs of `unitSize`
// in file order, on one unnamed chromosome).  Summaries written by
// `vurn summarize` are this, and several add up into one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "estimate/count_histogram.h"
#include "estimate/estimate.h"
#include "estimate/pole_grid.h"
#include "input/locus_sink.h"

struct SummaryUnit {
  int64_t sites = 0;  // loci handed on within it
  PoleGrid grid;
};

struct DataSummary {
  std::vector<std::string> populations{""};  // [1..], [0] unused
  std::vector<std::string> chromosomes;
  std::vector<int64_t> chromosomeLengths;   // 0: not given
  bool placed = false;                       // the units are positions, not runs of sites
  int64_t unitSize = 0;                      // 0: no units kept
  int64_t sites = 0;                         // loci handed on
  CountHistogram whole;
  // units[c][i]: unit i (from 0) of chromosome c, where it has sites.
  std::vector<std::map<int64_t, SummaryUnit>> units;
  // With pairs: the histogram of pair (p1, p2), p1 < p2, at pairIndex(p1, p2).
  bool pairsKept = false;
  bool pairsLost = false;  // asked for, but memory could not hold them
  std::vector<CountHistogram> pairs;
  static size_t pairIndex(int32_t p1, int32_t p2) {
    return static_cast<size_t>(p2 - 1) * static_cast<size_t>(p2 - 2) / 2 +
           static_cast<size_t>(p1 - 1);
  }

  int32_t npops() const { return static_cast<int32_t>(populations.size()) - 1; }
};

// Blocks of `blockSize` (a multiple of s.unitSize) along each chromosome,
// each the sum of its units in order, listed by chromosome name and then
// position, so that the same data split any way give the same blocks in
// the same order.  Blocks without a site are left out.  May throw
// std::bad_alloc.
std::vector<PoleGrid> blockGrids(const DataSummary& s, int64_t blockSize);

// What a builder keeps besides the whole histogram.
struct SummaryPlan {
  int64_t unitSize = 0;  // 0: no units
  bool pairs = false;
  // The pairs' terms held back before they are added, in all (see
  // SummaryBuilder); 0 adds each site's terms at once.
  size_t heldPairTerms = size_t{1} << 21;
  // Threads that may add the pairs' terms (0: every core the process may
  // use); with two or more, a helper thread takes about half the pairs.
  int threads = 0;
  // Called with each locus and its own estimate, in file order, when given.
  std::function<void(const LocusView&, const ThetaEstimate&)> perLocus;
};

class SummaryBuilder : public LocusSink {
 public:
  SummaryBuilder(DataSummary& into, SummaryPlan plan);
  ~SummaryBuilder() override;
  SummaryBuilder(const SummaryBuilder&) = delete;
  SummaryBuilder& operator=(const SummaryBuilder&) = delete;
  void population(int32_t number, const std::string& name) override;
  void chromosome(int32_t number, const std::string& name, int64_t length) override;
  std::string locus(const LocusView& locus) override;
  // Adds what is still held back to the summary: called once the last locus
  // is handed on, before the summary is read.
  void finish();

 private:
  // Sizes the pairs' tables to the populations named so far; throws
  // std::bad_alloc when memory cannot hold them.  The pairs' tables are
  // made when the first locus comes, once the populations are known.
  void sizePairs();
  // What adding pairs' terms works with, one per thread that adds them.
  struct PairScratch {
    std::vector<uint64_t> terms;  // one pair's terms at one locus
    // The held sample terms of one pair below kSmallCopies, by copies,
    // and those seen (see flushPair).
    std::vector<uint64_t> small;
    std::vector<uint32_t> touched;
  };
  // Adds pair i's held-back terms to its histogram.
  void flushPair(size_t i, PairScratch& scratch);
  // Holds the terms of `locus` for the pairs (p1, p2) with p2 in
  // [from, to), adding those of a pair whose room is full.
  void holdPairs(const LocusView& locus, int32_t from, int32_t to, PairScratch& scratch);
  // With more than one core, a helper thread takes the pairs of p2 from
  // helperFrom_ on (about half of them), the loci handed to it in batches;
  // startHelper starts it once the pairs are held, stopHelper waits until it
  // has added every locus handed to it and ends it.  False from
  // stopHelper when memory failed on the helper's side.
  void startHelper();
  bool stopHelper();
  void handToHelper(const LocusView& locus);
  void helperLoop();
  void losePairs();

  DataSummary& s_;
  // The pairs' terms are held back per pair, `pairRoom_` each, and added a
  // pair at a time: adding a site's terms to every pair's table in turn
  // would miss the cache at nearly every term once the tables are many.
  std::vector<uint64_t> held_;
  std::vector<uint32_t> heldCount_;
  size_t pairRoom_ = 0;
  static constexpr uint64_t kSmallCopies = 4096;
  PairScratch scratchMine_, scratchHelper_;
  // The helper: loci are copied into `filling_` and handed over as a
  // batch in `handed_` once it is full; the helper empties `handed_`.
  struct HeldLocus {
    std::vector<int64_t> counts;
    int32_t alleles = 0, populations = 0;
  };
  struct LocusBatch {
    std::vector<HeldLocus> loci;
    size_t count = 0;
  };
  std::thread helper_;
  std::mutex m_;
  std::condition_variable cv_;
  LocusBatch filling_, handed_;
  bool handedFull_ = false;  // handed_ holds loci the helper has not added
  bool stopping_ = false;
  bool helperFailed_ = false;
  int32_t helperFrom_ = 0;  // the helper's pairs: p2 from here on,
  int32_t helperTo_ = 0;    // and before this
  SummaryPlan plan_;
  PoleScratch scratch_;
  HistogramScore locusScore_;  // per-locus estimates, reused
};

// The estimate of one locus, from its own terms alone, with the working
// space in `score` (reused from locus to locus).
ThetaEstimate estimateLocus(const LocusView& locus, HistogramScore& score);
