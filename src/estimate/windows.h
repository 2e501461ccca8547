// Theta in windows along the genome, for files that place their sites:
// each window's estimate from the sites within it alone, read from the
// data summary's units (data_summary.h): a window is the sum of the units
// it covers, so its size and step are whole numbers of units.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/data_summary.h"
#include "estimate/estimate.h"
#include "estimate/work_progress.h"

struct WindowEstimate {
  int32_t chrom = 0;           // into the chromosomes' names
  int64_t start = 0, end = 0;  // positions from 1, both within the window
  int32_t sites = 0;           // sites of the file within it
  ThetaEstimate estimate;
};

// The most windows estimated for one file: a genome of 3e9 positions in
// windows every 1,000 positions is 3e6; each window kept costs some 100
// bytes, and its row in the output more.
constexpr uint64_t kMaxWindows = 10'000'000;

// How many windows of `size` positions every `step` hold at least one site
// of `s`, counted without making them (kMaxWindows + 1 once past
// kMaxWindows).  `size` and `step` are multiples of s.unitSize.
uint64_t windowsWithSites(const DataSummary& s, int64_t size, int64_t step);

// Windows of `size` positions every `step` (both multiples of the units'
// size), starting at position 1 on each chromosome in order; windows
// without a site are left out.  Each window's estimate is the whole
// estimate's search on the sum of its units.  Empty when memory cannot
// hold the windows, or when they are more than kMaxWindows.  Tells
// `progress`, when given, how many windows are done.  Prints nothing.
std::vector<WindowEstimate> windowEstimates(const DataSummary& s, int64_t size, int64_t step,
                                            WorkProgress* progress = nullptr);
