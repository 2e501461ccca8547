// The sign of the score at the midpoints of the whole estimate's bisection,
// proven without the exact sums wherever possible: from the closed form at
// the midpoint (ScoreTerms::scoreWithBound), or, once the closed form is
// known on both sides of a midpoint, from the straight line between those
// values (or the parabola through them and a third) with the error of
// interpolation bounded by the second (or third) derivative, which costs
// nothing.  Close to the root the bisection's midpoints are
// ever nearer the points already evaluated, and most are proven that way.
#pragma once

#include <array>

#include "estimate/fast_score.h"

class SignProver {
 public:
  explicit SignProver(const ScoreTerms& terms) : terms_(terms) {}

  // A value of the score at theta with the sign of the whole estimate's
  // exact sums there, neither being 0: from the values met so far on either
  // side, else from the closed form at theta (which is then kept for later
  // points).  False when neither proves it: the exact sums must decide.
  bool provenScore(float theta, double& score);

  // Points proven between earlier ones, and closed forms evaluated (for
  // tests and measurements).
  int interpolated() const { return interpolated_; }
  int evaluated() const { return count_; }

 private:
  struct Known {
    double theta, f, bound;
  };
  // The score at m from the parabola through a, b (a < m < b) and the
  // known point nearest m, if that proves its sign.
  bool parabola(const Known& a, const Known& b, double m, double& score);

  const ScoreTerms& terms_;
  // Room for every point of a bisection (its two ends and at most 40
  // midpoints) without allocating; later points are not kept.
  std::array<Known, 48> known_;
  int count_ = 0;
  int interpolated_ = 0;
};
