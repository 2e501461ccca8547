// Intervals of theta for pictures and tables: the normal interval taken on
// log theta, so that it never reaches below zero, and the range of theta
// over which the log-likelihood shows the estimate with its intervals.
#pragma once

// The p-quantile of the standard normal distribution (0 < p < 1): 1.95996
// for 0.975.  Not a number for any other p.
double normalQuantile(double p);

// An interval of theta; `known` false when it could not be formed.
struct ThetaInterval {
  bool known = false;
  double low = 0, high = 0;
};

// The interval of share `level` (0 < level < 1) for theta from its standard
// error, normal on log theta: theta * exp(-+ z se / theta), z the normal
// quantile of (1 + level) / 2.  By the delta method the standard error of
// log theta is se / theta; the ends are positive, and the interval is
// even about theta on a logarithmic axis.  Not known unless theta and se
// are positive and finite and level lies strictly between 0 and 1.
ThetaInterval logThetaInterval(double theta, double se, double level);

// The range of theta over which a picture of the log-likelihood shows the
// estimate `theta` and the interval [low, high] that the picture marks:
// about theta on a logarithmic scale, reaching 2.5 times as far as the
// interval's farther end (an end that is not positive and finite is left
// out; an infinite high end reaches the search interval's top), or 20
// times each way when neither end is usable; within the search interval
// [kThetaLow, kThetaHigh] always.  Not known unless theta is positive and
// finite.
ThetaInterval likelihoodCurveRange(double theta, double low, double high);
