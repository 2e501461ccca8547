// The closed-form estimate: tables, terms, Brent's search, information.
#include "estimate/fast_estimate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "estimate/fast_search.h"

void buildScoreTerms(const SampleData& d, FastEstimateSpace& space) {
  buildAlleleFreqTable(d, space.freq);
  buildSampleSizeTable(d, space.sizes);
  space.terms.build(d, space.freq, space.sizes);
}

ThetaEstimate fastEstimateTheta(const SampleData& d, FastEstimateSpace& space, double hint) {
  ThetaEstimate e;
  try {
    buildScoreTerms(d, space);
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
  double spread = 0.25;
  if (hint > 0) {
    // One Newton step on h(u) = theta * score from the hint, u = ln theta:
    // h'(u) = theta * score - theta^2 * information.  Near the root it
    // squares the relative error, and the search then brackets the root
    // within a few times the square of the step.  (A second step costs
    // more evaluations than it saves: measured on the pairs of 99
    // populations.)
    for (int newton = 0; newton < 1; ++newton) {
      const double s0 = terms.score(hint), i0 = terms.information(hint);
      const double slope = hint * s0 - hint * hint * i0;
      if (!(slope < 0)) break;
      const double step = std::max(-2.0, std::min(2.0, -hint * s0 / slope));
      hint *= std::exp(step);
      spread = std::min(0.25, std::max(4e-6, 4 * step * step));
    }
  }
  const FastRoot r = fastRoot([&](double theta) { return terms.score(theta); }, hint, spread);
  e.status = r.status;
  if (r.status != EstimateStatus::Estimated) return e;
  e.theta = static_cast<float>(r.theta);
  e.se = std::sqrt(1 / terms.information(e.theta));
  return e;
}
