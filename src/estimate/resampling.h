// The score of a record's loci prepared for resampling: each replicate of
// the bootstrap or the jackknife is the record's loci with weights (how
// many times each was drawn), and its score the weighted sum of the loci's
// scores.  The pooled frequencies of a locus do not change when it is drawn
// again, so each locus's score is fitted once, as a series over a window
// around the whole record's estimate, and a replicate's score costs a pass
// over the series' coefficients.  Outside the window the closed-form sums
// serve.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/fast_estimate.h"
#include "estimate/fast_score.h"
#include "estimate/fast_search.h"
#include "estimate/locus_series.h"
#include "estimate/tables.h"
#include "input/sample_data.h"

class ResampledLoci {
 public:
  // Prepares the loci of `d`.  Returns false when memory cannot hold them.
  bool prepare(const SampleData& d);

  // The place of the record's locus l (1-based) among the weights, or -1
  // when it shows fewer than two alleles and adds nothing to any score.
  int32_t placeOf(int l) const { return place_[static_cast<size_t>(l)]; }
  // Number of weights: the loci that show two alleles or more.
  int32_t weights() const { return space_.terms.informative(); }

  // The root of the score of the loci weighted by w[0..weights()), with
  // the statuses of the whole estimate (Uninformative when every weight is
  // zero).  Deterministic: it depends on the weights only.
  FastRoot root(const std::vector<double>& w) const;

 private:
  FastEstimateSpace space_;   // the record's tables and terms
  LocusSeries series_;
  bool fitted_ = false;
  double centre_ = 0;
  std::vector<int32_t> place_;
};
