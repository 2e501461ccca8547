// The closed-form estimate: tables, terms, Brent's search, information.
#include "estimate/fast_estimate.h"

#include <cmath>
#include <new>

#include "estimate/fast_search.h"

ThetaEstimate fastEstimateTheta(const SampleData& d, FastEstimateSpace& space, double hint) {
  ThetaEstimate e;
  try {
    buildAlleleFreqTable(d, space.freq);
    buildSampleSizeTable(d, space.sizes);
    space.terms.build(d, space.freq, space.sizes);
  } catch (const std::bad_alloc&) {
    e.status = EstimateStatus::OutOfMemory;
    return e;
  }
  const ScoreTerms& terms = space.terms;
  if (terms.informative() == 0) {
    // No locus shows two alleles: the score is 0 everywhere.
    e.status = EstimateStatus::Uninformative;
    return e;
  }
  const FastRoot r = fastRoot([&](double theta) { return terms.score(theta); }, hint);
  e.status = r.status;
  if (r.status != EstimateStatus::Estimated) return e;
  e.theta = static_cast<float>(r.theta);
  e.se = std::sqrt(1 / terms.information(e.theta));
  return e;
}
