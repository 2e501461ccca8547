// Theta from each locus alone: the pooled frequencies of that locus over
// all populations, the same search, tolerance and standard error as the
// whole estimate.  Loci that stand out from the rest are candidates for
// selection.
#pragma once

#include <vector>

#include "estimate/estimate.h"
#include "estimate/work_progress.h"
#include "input/sample_data.h"

// The estimate of each locus l of `d`, in [l - 1].  Prints nothing and
// throws nothing; the record is only read.  Tells `progress`, when given,
// after each locus.
std::vector<ThetaEstimate> perLocusEstimates(const SampleData& d,
                                             WorkProgress* progress = nullptr);
