// The closed-form estimate: tables, terms, Brent's search, information.
#include "estimate/fast_estimate.h"

#include <algorithm>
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
  if (hint > 0) {
    // One Newton step on h(u) = theta * score from the hint, u = ln theta:
    // h'(u) = theta * score - theta^2 * information.  It lands near the
    // root, where the search then brackets it in one step.
    const double s0 = terms.score(hint), i0 = terms.information(hint);
    const double slope = hint * s0 - hint * hint * i0;
    if (slope < 0) {
      const double step = std::max(-2.0, std::min(2.0, -hint * s0 / slope));
      hint *= std::exp(step);
    }
  }
  const FastRoot r = fastRoot([&](double theta) { return terms.score(theta); }, hint);
  e.status = r.status;
  if (r.status != EstimateStatus::Estimated) return e;
  e.theta = static_cast<float>(r.theta);
  e.se = std::sqrt(1 / terms.information(e.theta));
  return e;
}
