// Brent's method (inverse quadratic interpolation safeguarded by
// bisection) on u = ln theta, where the score varies smoothly over the
// nine decades of the interval.
#include "estimate/fast_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "estimate/bisection.h"

namespace {

// The tolerance in u at theta = e^u: half of the smaller of 0.0001 / theta
// and one millionth, so that the bracket it leaves is narrower than both.
double uTolerance(double u) {
  const double theta = std::exp(u);
  return 0.5 * std::min(static_cast<double>(kThetaTolerance) / theta, 1e-6) +
         2 * std::numeric_limits<double>::epsilon() * std::fabs(u);
}

// Brent's zero finder on [a, b] with ga, gb of opposite signs.
double brent(const std::function<double(double)>& g, double a, double b, double ga,
             double gb) {
  double c = a, gc = ga;
  double d = b - a, e = d;
  for (int step = 0; step < 200; ++step) {
    if ((gb > 0) == (gc > 0)) {
      c = a;
      gc = ga;
      d = e = b - a;
    }
    if (std::fabs(gc) < std::fabs(gb)) {
      a = b;
      b = c;
      c = a;
      ga = gb;
      gb = gc;
      gc = ga;
    }
    const double tol = uTolerance(b);
    const double half = 0.5 * (c - b);
    if (std::fabs(half) <= tol || gb == 0) return b;
    if (std::fabs(e) >= tol && std::fabs(ga) > std::fabs(gb)) {
      // Interpolate: secant when only two points are known, else inverse
      // quadratic; keep it only when it stays well inside the bracket.
      const double s = gb / ga;
      double p, q;
      if (a == c) {
        p = 2 * half * s;
        q = 1 - s;
      } else {
        const double qa = ga / gc, r = gb / gc;
        p = s * (2 * half * qa * (qa - r) - (b - a) * (r - 1));
        q = (qa - 1) * (r - 1) * (s - 1);
      }
      if (p > 0)
        q = -q;
      else
        p = -p;
      if (2 * p < std::min(3 * half * q - std::fabs(tol * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = half;
        e = d;
      }
    } else {
      d = half;
      e = d;
    }
    a = b;
    ga = gb;
    b += std::fabs(d) > tol ? d : std::copysign(tol, half);
    gb = g(std::exp(b));
  }
  return b;  // not reached: each step at least halves the bracket or moves by tol
}

bool opposite(double x, double y) { return (x < 0 && y > 0) || (x > 0 && y < 0); }

}  // namespace

FastRoot fastRoot(const std::function<double(double)>& g, double hint, double spread) {
  FastRoot r;
  const double uLow = std::log(static_cast<double>(kThetaLow));
  const double uHigh = std::log(static_cast<double>(kThetaHigh));
  // From the hint, stepping the way the score's sign points, a factor
  // 1 + spread and then 8, until the root is bracketed.
  if (hint > 0 && hint >= kThetaLow && hint <= kThetaHigh) {
    // An exact zero on the way proves nothing about a bracket (the score
    // may be 0 over a stretch): the ends decide then.
    double u0 = std::log(hint);
    double g0 = g(hint);
    for (const double factor : {1 + spread, 8.0}) {
      if (g0 == 0) break;
      const double u1 = g0 > 0 ? std::min(u0 + std::log(factor), uHigh)
                               : std::max(u0 - std::log(factor), uLow);
      if (u1 == u0) break;
      const double g1 = g(std::exp(u1));
      if (opposite(g0, g1)) {
        r.theta = std::exp(u0 < u1 ? brent(g, u0, u1, g0, g1) : brent(g, u1, u0, g1, g0));
        return r;
      }
      u0 = u1;
      g0 = g1;
    }
  }
  const double gLow = g(static_cast<double>(kThetaLow));
  const double gHigh = g(static_cast<double>(kThetaHigh));
  if (!opposite(gLow, gHigh)) {
    if (gLow == 0 && gHigh == 0)
      r.status = EstimateStatus::Uninformative;
    else if (gLow > 0 || gHigh > 0)
      r.status = EstimateStatus::AboveInterval;
    else
      r.status = EstimateStatus::BelowInterval;
    return r;
  }
  r.theta = std::exp(brent(g, uLow, uHigh, gLow, gHigh));
  return r;
}
