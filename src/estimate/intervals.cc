// The normal quantile by bisection on erfc, the interval on log theta and
// the range of the log-likelihood's picture.
#include "estimate/intervals.h"

#include <algorithm>
#include <cmath>

#include "estimate/bisection.h"

double normalQuantile(double p) {
  if (!(p > 0 && p < 1)) return std::nan("");
  // The lower tail 0.5 erfc(-x / sqrt 2) rises with x; bisection to the
  // last bit takes at most about 1100 halvings from this bracket, usually
  // 60-70, and gives the same bits everywhere.
  double lo = -40, hi = 40;
  const auto tail = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  for (int i = 0; i < 2000; ++i) {
    const double mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    if (tail(mid) < p)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

ThetaInterval logThetaInterval(double theta, double se, double level) {
  ThetaInterval r;
  if (!(theta > 0) || !std::isfinite(theta) || !(se > 0) || !std::isfinite(se) ||
      !(level > 0 && level < 1))
    return r;
  const double z = normalQuantile((1 + level) / 2);
  if (!std::isfinite(z)) return r;
  const double spread = z * se / theta;
  r.low = theta * std::exp(-spread);
  r.high = theta * std::exp(spread);
  r.known = std::isfinite(r.high) && r.low > 0;
  return r;
}

ThetaInterval likelihoodCurveRange(double theta, double low, double high) {
  ThetaInterval r;
  if (!(theta > 0) || !std::isfinite(theta)) return r;
  const double bottom = static_cast<double>(kThetaLow), top = static_cast<double>(kThetaHigh);
  // The half-widths, in natural logarithms of theta, that each end asks for.
  double reachDown = 0, reachUp = 0;
  bool any = false;
  if (low > 0 && std::isfinite(low)) {
    reachDown = std::fabs(std::log(theta / low));
    any = true;
  }
  if (high > 0 && std::isfinite(high)) {
    reachUp = std::fabs(std::log(high / theta));
    any = true;
  }
  const bool upToTop = high == INFINITY;
  double reach = std::max(reachDown, reachUp) * 2.5;
  if (!any && !upToTop) reach = std::log(20.0);
  // An interval of no width still gets a visible range: 1% each way.
  reach = std::max(reach, 0.01);
  r.low = std::max(bottom, theta * std::exp(-reach));
  r.high = upToTop ? top : std::min(top, theta * std::exp(reach));
  r.known = r.high > r.low;
  return r;
}
