// One estimate of theta from the closed-form score: for the statistics
// that make thousands (pairs of populations, windows along the genome).
// Within 0.0001 or a millionth of theta of the root, where the whole
// estimate's bisection is within 0.0001; the standard error from the
// closed-form information at the root.
#pragma once

#include "estimate/estimate.h"
#include "estimate/fast_score.h"
#include "estimate/tables.h"
#include "input/sample_data.h"

// The working space of fastEstimateTheta, reused from one record to the
// next so that its memory is laid out once.
struct FastEstimateSpace {
  AlleleFreqTable freq;
  SampleSizeTable sizes;
  ScoreTerms terms;
};

// Lays out the tables of `d` and gathers its terms into `space`.  May throw
// std::bad_alloc.
void buildScoreTerms(const SampleData& d, FastEstimateSpace& space);

// Estimates theta for `d` with the statuses of the whole estimate; the root
// is sought first within a factor 8 of `hint` when hint > 0.  Prints
// nothing and throws nothing (OutOfMemory when the space cannot grow).
ThetaEstimate fastEstimateTheta(const SampleData& d, FastEstimateSpace& space,
                                double hint = 0);
