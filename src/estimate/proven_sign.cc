// Signs of the score proven between points where the closed form is known.
#include "estimate/proven_sign.h"

#include <cmath>

namespace {

// The least normal float: a proven value must survive being rounded to
// single precision, as the bisection does with the score at its lower end.
constexpr double kLeastFloat = 0x1p-126;

}  // namespace

// Between a < m < b, where the closed form F is known with its bound beta
// (scoreWithBound: beta covers both the closed form's distance from the
// score T in exact real arithmetic and the exact sums' S distance from T),
// the line L(m) = F(a) + (F(b) - F(a)) w, w = (m - a) / (b - a), is within
//
//   |S(m) - T(m)|       <= beta(a): S's part of the bound is made of the
//                          sums 1/(theta + k r), which fall as theta grows,
//                          so at m > a it is at most its value at a;
// + |T(m) - line of T|  <= (m - a)(b - m) / 2 * max |T''| on [a, b], at most
//                          curvatureBound(a);
// + |line of T - L(m)|  <= (1 - w)|T(a) - F(a)| + w|T(b) - F(b)|, at most
//                          the larger of beta(a) and beta(b);
// + the rounding of L    <= 6u (|F(a)| + |F(b)|) to first order: the two
//                          differences, the quotient, the product and the
//                          sum, each within u of a magnitude at most that
//                          (8u taken)
//
// of S(m).  Where |L| exceeds that sum, S(m) has the sign of L and is not
// 0.  The sum itself is computed in a few roundings, covered by raising it
// by 2^-20 of itself.
//
// Where the line does not decide, the parabola Q through a, b and a third
// known point c (the one nearest m) often does.  With the Lagrange weights
// q_i(m), Q(m) = sum F(i) q_i(m), and the same four parts become: S's part
// at most beta(a) as above; |T(m) - parabola of T| <= |(m - a)(m - b)(m -
// c)| / 6 * max |T'''| over the span of a, b, c and m, at most
// thirdDerivativeBound at its low end; the points' errors sum |q_i| beta(i);
// and the rounding, each weight from seven roundings and each product and
// sum one more, within 10u of sum |F(i) q_i| (16u taken).
bool SignProver::parabola(const Known& a, const Known& b, double m, double& score) {
  const Known* c = nullptr;
  for (int i = 0; i < count_; ++i) {
    const Known& k = known_[static_cast<size_t>(i)];
    if (k.theta == a.theta || k.theta == b.theta) continue;
    if (!c || std::fabs(k.theta - m) < std::fabs(c->theta - m)) c = &k;
  }
  if (!c) return false;
  const double qa = (m - b.theta) * (m - c->theta) / ((a.theta - b.theta) * (a.theta - c->theta));
  const double qb = (m - a.theta) * (m - c->theta) / ((b.theta - a.theta) * (b.theta - c->theta));
  const double qc = (m - a.theta) * (m - b.theta) / ((c->theta - a.theta) * (c->theta - b.theta));
  const double value = a.f * qa + b.f * qb + c->f * qc;
  const double low = std::fmin(std::fmin(a.theta, c->theta), m);  // b > m > a
  const double cubic = std::fabs((m - a.theta) * (m - b.theta) * (m - c->theta)) / 6 *
                       terms_.thirdDerivativeBound(low);
  const double error =
      (cubic + a.bound + std::fabs(qa) * a.bound + std::fabs(qb) * b.bound +
       std::fabs(qc) * c->bound +
       16 * 0x1p-53 * (std::fabs(a.f * qa) + std::fabs(b.f * qb) + std::fabs(c->f * qc))) *
      (1 + 0x1p-20);
  if (!(std::fabs(value) - error > kLeastFloat)) return false;
  ++interpolated_;
  score = value;
  return true;
}

bool SignProver::provenScore(float theta, double& score) {
  const double m = theta;
  const Known* a = nullptr;
  const Known* b = nullptr;
  for (int i = 0; i < count_; ++i) {
    const Known& k = known_[static_cast<size_t>(i)];
    if (k.theta < m && (!a || k.theta > a->theta)) a = &k;
    if (k.theta > m && (!b || k.theta < b->theta)) b = &k;
  }
  if (a && b) {
    const double w = (m - a->theta) / (b->theta - a->theta);
    const double line = a->f + (b->f - a->f) * w;
    const double curve = 0.5 * (m - a->theta) * (b->theta - m) * terms_.curvatureBound(a->theta);
    const double error = (curve + a->bound + std::fmax(a->bound, b->bound) +
                          8 * 0x1p-53 * (std::fabs(a->f) + std::fabs(b->f))) *
                         (1 + 0x1p-20);
    if (std::fabs(line) - error > kLeastFloat) {
      ++interpolated_;
      score = line;
      return true;
    }
    if (parabola(*a, *b, m, score)) return true;
  }
  double bound;
  const double f = terms_.scoreWithBound(m, bound);
  if (count_ < static_cast<int>(known_.size())) known_[static_cast<size_t>(count_++)] = Known{m, f, bound};
  if (std::fabs(f) - bound > kLeastFloat) {
    score = f;
    return true;
  }
  return false;
}
