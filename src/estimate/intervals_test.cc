// Tests of the intervals for pictures: the normal quantile, the interval
// on log theta and the range of the log-likelihood's picture.
#include "estimate/intervals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "estimate/bisection.h"
#include "estimate/estimate.h"

namespace {

TEST(Intervals, NormalQuantile) {
  EXPECT_NEAR(normalQuantile(0.975), 1.959963984540054, 1e-14);
  EXPECT_NEAR(normalQuantile(0.95), 1.6448536269514722, 1e-14);
  EXPECT_NEAR(normalQuantile(0.5), 0, 1e-15);
  EXPECT_NEAR(normalQuantile(0.025), -1.959963984540054, 1e-14);
  EXPECT_NEAR(normalQuantile(1e-10), -6.361340902404056, 1e-9);
  for (double p : {0.0, 1.0, -1.0, 2.0, double(NAN)}) EXPECT_TRUE(std::isnan(normalQuantile(p)));
}

TEST(Intervals, CorrelationF) {
  EXPECT_EQ(correlationF(0), 1);
  EXPECT_EQ(correlationF(1), 0.5);
  EXPECT_EQ(correlationF(3), 0.25);
  EXPECT_LT(correlationF(kThetaHigh), 0.0001);
  EXPECT_GT(correlationF(kThetaLow), 0.99999);
}

// theta exp(-+ z se / theta): even about theta on a log scale, never below
// zero however large the se, and about theta -+ z se when se is small.
TEST(Intervals, LogThetaInterval) {
  const ThetaInterval a = logThetaInterval(2, 0.5, 0.95);
  ASSERT_TRUE(a.known);
  EXPECT_NEAR(a.low, 2 * std::exp(-1.959963984540054 * 0.25), 1e-12);
  EXPECT_NEAR(a.high, 2 * std::exp(1.959963984540054 * 0.25), 1e-12);
  EXPECT_NEAR(a.low * a.high, 4, 1e-12);
  const ThetaInterval wide = logThetaInterval(0.3, 5, 0.95);
  ASSERT_TRUE(wide.known);
  EXPECT_GT(wide.low, 0);
  const ThetaInterval narrow = logThetaInterval(100, 0.01, 0.95);
  EXPECT_NEAR(narrow.low, 100 - 1.96 * 0.01, 1e-4);
  EXPECT_NEAR(narrow.high, 100 + 1.96 * 0.01, 1e-4);
  const ThetaInterval ninety = logThetaInterval(2, 0.5, 0.9);
  EXPECT_GT(ninety.low, a.low);
  struct {
    double theta, se, level;
  } unknown[] = {{0, 1, 0.95},   {-1, 1, 0.95},       {2, 0, 0.95},   {2, -1, 0.95},
                 {2, NAN, 0.95}, {INFINITY, 1, 0.95}, {2, 1, 0},      {2, 1, 1},
                 {2, 1, NAN},    {2, INFINITY, 0.95}, {1e-300, 1, 0.95}};
  for (const auto& k : unknown)
    EXPECT_FALSE(logThetaInterval(k.theta, k.se, k.level).known)
        << k.theta << " " << k.se << " " << k.level;
}

// 2.5 times the farther end each way on a log scale, within the search
// interval's constants.
TEST(Intervals, LikelihoodCurveRange) {
  const ThetaInterval a = likelihoodCurveRange(10, 8, 11);
  ASSERT_TRUE(a.known);
  EXPECT_NEAR(a.low, 10 * std::pow(0.8, 2.5), 1e-12);
  EXPECT_NEAR(a.high, 10 / std::pow(0.8, 2.5), 1e-12);
  // An interval ending at infinity reaches the top of the search interval.
  const ThetaInterval up = likelihoodCurveRange(10, 8, INFINITY);
  EXPECT_EQ(up.high, static_cast<double>(kThetaHigh));
  // Nothing known: twenty times each way, cut to the search interval.
  const ThetaInterval none = likelihoodCurveRange(1, NAN, NAN);
  EXPECT_NEAR(none.low, 0.05, 1e-15);
  EXPECT_NEAR(none.high, 20, 1e-12);
  const ThetaInterval edge = likelihoodCurveRange(5000, NAN, NAN);
  EXPECT_EQ(edge.high, static_cast<double>(kThetaHigh));
  const ThetaInterval bottom = likelihoodCurveRange(2e-5, 1e-5, 4e-5);
  EXPECT_EQ(bottom.low, static_cast<double>(kThetaLow));
  // No width still shows 1% each way.
  const ThetaInterval point = likelihoodCurveRange(3, 3, 3);
  EXPECT_NEAR(point.low, 3 * std::exp(-0.01), 1e-12);
  EXPECT_FALSE(likelihoodCurveRange(0, 1, 2).known);
  EXPECT_FALSE(likelihoodCurveRange(NAN, 1, 2).known);
  EXPECT_FALSE(likelihoodCurveRange(INFINITY, 1, 2).known);
}

}  // namespace
