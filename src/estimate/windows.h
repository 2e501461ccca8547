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
// when memory cannot hold the windows, or when they are more than
// kMaxWindows (windowsWithSites).  Tells `progress`, when given, how
// many loci the windows have passed.  Prints nothing; the record is only
// read.
// The most windows estimated for one file: a genome of 3e9 positions in
// windows every 1,000 positions is 3e6; each window kept costs some 100
// bytes, and its row in the output more.
constexpr uint64_t kMaxWindows = 10'000'000;

// How many windows of `size` positions every `step` hold at least one of
// the sites `places` ([0] unused) on `chromosomes` chromosomes, counted
// without making them (kMaxWindows + 1 once past kMaxWindows).  Windows
// that slide a step at a time over a lone site far along a chromosome are
// as many as the window is wide.
uint64_t windowsWithSites(const std::vector<SitePlace>& places, int32_t chromosomes, int64_t size,
                          int64_t step);

std::vector<WindowEstimate> windowEstimates(const SampleData& d,
                                            const std::vector<SitePlace>& places,
                                            int32_t chromosomes, int64_t size, int64_t step,
                                            WorkProgress* progress = nullptr);
