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

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "estimate/count_histogram.h"
#include "estimate/estimate.h"
#include "estimate/pair_tally.h"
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
  static size_t pairIndex(int32_t p1, int32_t p2) { return ::pairIndex(p1, p2); }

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
  // The loci held in a batch before the pairs add them (see PairTally; 0:
  // as many as about 8 MiB of copies hold).
  size_t pairBatchLoci = 0;
  // Threads that may add the pairs' terms, this one included (0: every
  // core the process may use).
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
  void losePairs();

  DataSummary& s_;
  std::unique_ptr<PairTally> tally_;  // with pairs, once a locus came
  SummaryPlan plan_;
  PoleScratch scratch_;
  HistogramScore locusScore_;  // per-locus estimates, reused
};

// The estimate of one locus, from its own terms alone, with the working
// space in `score` (reused from locus to locus).
ThetaEstimate estimateLocus(const LocusView& locus, HistogramScore& score);
