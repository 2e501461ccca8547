// Replicates' roots from the loci's series.
#include "estimate/resampling.h"

#include <algorithm>
#include <new>

#include "estimate/bisection.h"

bool ResampledLoci::prepare(const SampleData& d) {
  try {
    buildScoreTerms(d, space_);
    place_.assign(static_cast<size_t>(d.nloci) + 1, -1);
    for (int32_t i = 0; i < space_.terms.informative(); ++i)
      place_[static_cast<size_t>(space_.terms.locusNumber(i))] = i;
    // The window: a factor 8 either side of the whole record's root, where
    // the replicates' roots fall but for outliers.
    const FastRoot whole = fastRoot([&](double theta) { return space_.terms.score(theta); });
    fitted_ = whole.status == EstimateStatus::Estimated;
    if (fitted_) {
      centre_ = whole.theta;
      const double low = std::max(centre_ / 8, static_cast<double>(kThetaLow));
      const double high = std::min(centre_ * 8, static_cast<double>(kThetaHigh));
      fitted_ = low < high;
      if (fitted_) series_.fit(space_.terms, low, high);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

FastRoot ResampledLoci::root(const std::vector<double>& w) const {
  bool any = false;
  for (double x : w) any = any || x != 0;
  if (!any) {
    FastRoot r;
    r.status = EstimateStatus::Uninformative;
    return r;
  }
  double sum[kSeriesNodes] = {};
  if (fitted_)
    for (int32_t i = 0; i < weights(); ++i)
      if (w[static_cast<size_t>(i)] != 0) series_.addLocus(i, w[static_cast<size_t>(i)], sum);
  // theta times the score, from the series inside the window and from the
  // sums outside it.
  const auto g = [&](double theta) {
    if (fitted_ && series_.covers(theta)) return series_.value(sum, theta);
    double s = 0;
    for (int32_t i = 0; i < weights(); ++i)
      if (w[static_cast<size_t>(i)] != 0)
        s += w[static_cast<size_t>(i)] * space_.terms.locusScore(i, theta);
    return theta * s;
  };
  return fastRoot(g, fitted_ ? centre_ : 0);
}
