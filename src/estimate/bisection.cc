// Bisection on the score, with the precision of every stored value fixed so
// that the result is the same on every machine.
#include "estimate/bisection.h"

#include <cmath>

SearchResult bisectRoot(ThetaFunction f, float lo, float hi, float tol,
                        const SampleData& d, const SampleSizeTable& n,
                        const AlleleFreqTable& p) {
  return bisectRoot([&](float theta) { return f(theta, d, n, p); }, lo, hi, tol);
}

SearchResult bisectRoot(const std::function<double(float)>& f, float lo, float hi,
                        float tol) {
  SearchResult r;
  // Rounded to single precision, so a positive f(lo) too small for a float becomes 0 and the
  // product test below refuses the interval.
  r.fLow = static_cast<float>(f(lo));
  r.fHigh = f(hi);
  if (r.fHigh * r.fLow >= 0) {
    r.status = SearchStatus::NotWithinInterval;
    return r;
  }
  float anchor, step;
  // The anchor starts at the end where f is negative and the signed step points to the other end;
  // since only fMid <= 0 moves the anchor, f at the anchor stays not positive.
  if (r.fLow < 0) {
    anchor = lo;
    step = static_cast<float>(static_cast<double>(hi) - lo);
  } else {
    anchor = hi;
    step = static_cast<float>(static_cast<double>(lo) - hi);
  }
  for (int halving = 1; halving <= 40; ++halving) {
    step = static_cast<float>(step * 0.5);
    const float mid = static_cast<float>(static_cast<double>(anchor) + step);
    const double fMid = f(mid);
    if (fMid <= 0) anchor = mid;
    // This is tested after the move, so an exact zero returns that midpoint as the root.
    if (std::fabs(step) < tol || fMid == 0) {
      r.root = anchor;
      return r;
    }
  }
  r.status = SearchStatus::TooManyBisections;
  return r;
}
