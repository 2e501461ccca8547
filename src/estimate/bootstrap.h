// A percentile interval for theta from loci resampled with replacement: the
// composite likelihood's information treats loci as independent samples,
// and resampling them does not trust it.
#pragma once

#include <string>

#include <cstdint>

#include "estimate/work_progress.h"
#include "input/sample_data.h"

class PoleGrid;
#include <vector>

struct BootstrapResult {
  bool known = false;  // an interval was found
  double low = 0, high = 0;  // the interval; +infinity above 10000
  int32_t replicates = 0;    // replicates that entered the interval
  int32_t uninformative = 0; // replicates whose loci show no second allele
  std::string why;           // when not known: why, in words for the user
};

// `replicates` samples of nloci loci drawn with replacement, each estimated
// as the whole record is; the interval holds the central `level` share of
// their estimates (quantiles interpolated between order statistics).  An
// estimate above the interval counts as +infinity and one below as 0; a
// replicate without any locus of two alleles is left out and counted.  The
// draws come from a 64-bit Mersenne twister seeded with `seed`, each index
// taken from the high bits of a 128-bit product, so the same seed gives the
// same interval on every machine.
BootstrapResult bootstrapTheta(const SampleData& d, int32_t replicates, uint64_t seed,
                               double level, WorkProgress* progress = nullptr);

// The block bootstrap: each replicate draws as many blocks of the genome
// (data_summary.h's blockGrids) with replacement as there are, and is
// estimated as the whole data are; the draws and the interval as above.
BootstrapResult bootstrapBlocks(const std::vector<PoleGrid>& blocks, int32_t replicates,
                                uint64_t seed, double level, WorkProgress* progress = nullptr);
