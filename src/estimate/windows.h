// Theta in windows along the genome, for files that place their sites:
// each window's estimate from the sites within it alone, with the
// closed-form score (fast_estimate.h): a genome holds thousands of windows.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/estimate.h"
#include "input/data_names.h"
#include "estimate/work_progress.h"
#include "input/sample_data.h"

struct WindowEstimate {
  int32_t chrom = 0;           // into the chromosomes' names
  int64_t start = 0, end = 0;  // positions from 1, both within the window
  int32_t sites = 0;           // loci of the record within it
  ThetaEstimate estimate;
};

// Windows of `size` positions every `step` positions (1 <= step; a step
// equal to the size tiles the chromosome), starting at position 1 on each
// of `chromosomes` chromosomes in order; `places[l]` places locus l of `d`.
// Windows without a site are left out.  Sites need not be sorted.  Empty
// when memory cannot hold the windows.  Tells `progress`, when given, how
// many loci the windows have passed.  Prints nothing; the record is only
// read.
std::vector<WindowEstimate> windowEstimates(const SampleData& d,
                                            const std::vector<SitePlace>& places,
                                            int32_t chromosomes, int64_t size, int64_t step,
                                            WorkProgress* progress = nullptr);
