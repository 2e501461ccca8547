// The root search of the statistics that need thousands of estimates:
// Brent's method on ln theta, which needs about ten evaluations where the
// bisection of the whole estimate needs thirty.
#pragma once

#include <functional>

#include "estimate/estimate.h"

struct FastRoot {
  EstimateStatus status = EstimateStatus::Estimated;
  double theta = 0;  // when Estimated
};

// Finds the root of g, a function with the sign of the score, between
// kThetaLow and kThetaHigh.  Without a change of sign between those ends
// the status says which way theta lies, as for the whole estimate:
// Uninformative when g is exactly 0 at both ends, AboveInterval when g is
// positive at either, BelowInterval otherwise.  The root is known to
// within 0.0001 (the whole estimate's tolerance) or one millionth of
// theta, whichever is smaller.  With a hint in the interval, the search
// starts there and steps the way the sign of g points (by a factor
// 1 + spread, the hint's expected relative error, then 8) to bracket the
// root, which saves evaluations when the root is
// expected near an estimate already made.  g must not be 0 everywhere
// (callers tell an uninformative record by its counts).
FastRoot fastRoot(const std::function<double(double)>& g, double hint = 0,
                  double spread = 0.25);
