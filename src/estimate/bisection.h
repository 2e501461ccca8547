// The bisection search for the root of the score.
#pragma once

#include <functional>

#include "estimate/score.h"

// The search interval and tolerance of every estimate.
constexpr float kThetaLow = 0.00001f;
constexpr float kThetaHigh = 10000.0f;
constexpr float kThetaTolerance = 0.0001f;

enum class SearchStatus {
  Found,
  NotWithinInterval,  // f does not change sign between the ends
  TooManyBisections,  // 40 halvings without meeting the tolerance
};

struct SearchResult {
  SearchStatus status = SearchStatus::Found;
  float root = 0;      // when Found
  float fLow = 0;      // f at the lower end, as stored (single precision)
  double fHigh = 0;    // f at the upper end
};

// Finds a root of f between lo and hi: requires f to change sign between the
// ends, then walks a halving step from the end where f is not positive until
// the step is shorter than tol or f is exactly zero at a midpoint.  The ends,
// step and midpoints are single precision; f at lo is stored in single
// precision, f at hi is not.
SearchResult bisectRoot(ThetaFunction f, float lo, float hi, float tol,
                        const SampleData& d, const SampleSizeTable& n,
                        const AlleleFreqTable& p);

// The same search on any f of theta.
SearchResult bisectRoot(const std::function<double(float)>& f, float lo, float hi,
                        float tol);
