// The estimate of theta, from the tables to the standard error.
#include "estimate/estimate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "estimate/bisection.h"
#include "estimate/count_histogram.h"
#include "estimate/pole_grid.h"
#include "estimate/fast_score.h"
#include "estimate/proven_sign.h"
#include "estimate/score_internal.h"
#include "estimate/score.h"
#include "estimate/tables.h"

namespace score_detail {
bool provenSigns = true;
}  // namespace score_detail

namespace {

// Whether some population has more than kExactSumCopies copies at a locus.
bool beyondExactSums(const SampleData& d) {
  for (int pop = 1; pop <= d.npops; ++pop)
    for (int l = 1; l <= d.nloci; ++l) {
      const int32_t* c = d.count[pop][l];
      int64_t copies = 0;
      for (int j = 1; j <= d.nAlleles[l]; ++j) copies += std::max(c[j], 0);
      if (copies > kExactSumCopies) return true;
    }
  return false;
}

}  // namespace

ThetaEstimate estimateTheta(const SampleData& d) {
  ThetaEstimate e;
  AlleleFreqTable freq;
  SampleSizeTable sizes;
  try {
    buildAlleleFreqTable(d, freq);
    buildSampleSizeTable(d, sizes);
  } catch (const std::bad_alloc&) {
    e.status = EstimateStatus::OutOfMemory;
    return e;
  }
  if (!prepareScore(d)) {
    e.status = EstimateStatus::OutOfMemory;
    return e;
  }
  // The search needs only the sign of the score at each point, and whether
  // it is 0: the closed form gives it wherever its error bound proves it,
  // or between values of it already met (SignProver), the exact sums
  // elsewhere, so the search takes the same steps as on the exact sums
  // alone.
  ScoreTerms terms;
  bool closedForm = score_detail::provenSigns;
  try {
    if (closedForm) terms.build(d, freq, sizes);
  } catch (const std::bad_alloc&) {
    closedForm = false;
  }
  SignProver prover(terms);
  // Past the copies the exact sums are made for, the closed form decides
  // where it proves nothing (without its terms, the exact sums must do).
  const bool closedFormOnly = closedForm && beyondExactSums(d);
  const auto score = [&](float theta) {
    double proven;
    if (closedForm && prover.provenScore(theta, proven)) return proven;
    if (closedFormOnly) return terms.score(theta);
    return thetaScore(theta, d, sizes, freq);
  };
  const SearchResult s = bisectRoot(score, kThetaLow, kThetaHigh, kThetaTolerance);
  switch (s.status) {
    case SearchStatus::Found:
      e.theta = s.root;
      e.se = std::sqrt(closedFormOnly ? 1.0 / terms.information(s.root)
                                      : thetaVariance(s.root, d, sizes, freq));
      return e;
    case SearchStatus::TooManyBisections:
      e.status = EstimateStatus::TooManyBisections;
      return e;
    case SearchStatus::NotWithinInterval:
      break;
  }
  // No sign change: the end whose score is not zero tells the direction.
  if (s.fLow == 0 && s.fHigh == 0)
    e.status = EstimateStatus::Uninformative;
  else if (s.fLow > 0 || s.fHigh > 0)
    e.status = EstimateStatus::AboveInterval;
  else
    e.status = EstimateStatus::BelowInterval;
  return e;
}

namespace {

// The status of a search without a change of sign: the end whose score is
// not zero tells the direction.
EstimateStatus unbracketed(const SearchResult& s) {
  if (s.fLow == 0 && s.fHigh == 0) return EstimateStatus::Uninformative;
  if (s.fLow > 0 || s.fHigh > 0) return EstimateStatus::AboveInterval;
  return EstimateStatus::BelowInterval;
}

}  // namespace

ThetaEstimate estimateTheta(const CountHistogram& h) {
  try {
    return estimateTheta(HistogramScore(h));
  } catch (const std::bad_alloc&) {
    ThetaEstimate e;
    e.status = EstimateStatus::OutOfMemory;
    return e;
  }
}

namespace {

// The whole estimate's search on `score`, with the standard error from
// `information` at the root.
template <typename Score>
ThetaEstimate searchTheta(const Score& score) {
  ThetaEstimate e;
  {
    const SearchResult s = bisectRoot([&](float theta) { return score.score(theta); },
                                      kThetaLow, kThetaHigh, kThetaTolerance);
    switch (s.status) {
      case SearchStatus::Found:
        e.theta = s.root;
        e.se = std::sqrt(1.0 / score.information(s.root));
        return e;
      case SearchStatus::TooManyBisections:
        e.status = EstimateStatus::TooManyBisections;
        return e;
      case SearchStatus::NotWithinInterval:
        e.status = unbracketed(s);
        return e;
    }
  }
  return e;
}

}  // namespace

ThetaEstimate estimateTheta(const HistogramScore& score) { return searchTheta(score); }

ThetaEstimate estimateTheta(const PoleGrid& grid) {
  if (!grid.informative()) {
    ThetaEstimate e;
    e.status = EstimateStatus::Uninformative;
    return e;
  }
  return searchTheta(grid);
}

double correlationF(double theta) { return 1.0 / (1.0 + theta); }

const char* estimateStatusName(EstimateStatus status) {
  switch (status) {
    case EstimateStatus::Estimated:
      return "estimated";
    case EstimateStatus::AboveInterval:
      return "above-interval";
    case EstimateStatus::BelowInterval:
      return "below-interval";
    case EstimateStatus::Uninformative:
      return "uninformative";
    case EstimateStatus::TooManyBisections:
      return "too-many-bisections";
    case EstimateStatus::OutOfMemory:
      return "out-of-memory";
  }
  return "";
}
