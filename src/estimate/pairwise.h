// Theta for each pair of populations from those two alone: the frequencies
// pooled over the pair, the same search, tolerance and standard error as
// the whole estimate.  The pairwise matrix that papers print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "estimate/work_progress.h"
#include "input/sample_data.h"

struct DataSummary;

struct PairEstimate {
  int32_t p1 = 0, p2 = 0;  // p1 < p2
  ThetaEstimate estimate;
};

// The estimate of every pair (p1, p2), p1 < p2, in the order (1,2), (1,3),
// ..., (2,3), ...  Empty when there is no pair (fewer than two populations)
// or memory cannot hold the pairs; `why`, when given, then says which in
// words for the user.  Prints nothing; the record is only read.  Tells
// `progress`, when given, how many pairs are done, from the calling thread.
std::vector<PairEstimate> pairwiseEstimates(const SampleData& d,
                                           WorkProgress* progress = nullptr,
                                           std::string* why = nullptr);

// The same from a data summary that kept its pairs (data_summary.h), each
// pair by the whole estimate's search on its histogram.
std::vector<PairEstimate> pairwiseEstimates(const DataSummary& s,
                                           WorkProgress* progress = nullptr,
                                           std::string* why = nullptr);
