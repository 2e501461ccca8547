// The plain loops of the score and the variance.
#include "estimate/score_reference.h"

#include <cstdint>

double referenceThetaScore(float theta, const SampleData& d, const SampleSizeTable& n,
                           const AlleleFreqTable& p) {
  double total = 0;
  // With no populations the score is 0, returned before any table is read.
  if (d.npops < 1) return total;
  const double th = theta;
  for (int pop = 1; pop <= d.npops; ++pop) {
    for (int l = 1; l <= d.nloci; ++l) {
      double a = 0, b = 0;
      for (int j = 1; j <= d.nAlleles[l]; ++j) {
        int32_t c = d.count[pop][l][j];
        if (c < 1) continue;  // its frequency is not read
        // Each copy k of an allele adds 1/(theta + k/p): with 3 copies at frequency 0.5, r is 2
        // and the terms are 1/theta, 1/(theta+2) and 1/(theta+4).
        double r = 1.0 / static_cast<double>(p.freq[l][j]);
        for (int32_t k = 0; k < c; ++k) a += 1.0 / (th + k * r);
      }
      // Each of the locus's sample copies subtracts 1/(theta + k), with k running from 0 up to one
      // less than the sample size.
      for (int32_t k = 0; k < n.size[pop][l]; ++k) b += 1.0 / (th + k);
      total += a - b;
    }
  }
  return total;
}

double referenceThetaVariance(float theta, const SampleData& d, const SampleSizeTable& n,
                              const AlleleFreqTable& p) {
  double total = 0;
  const double th = theta;
  if (d.npops >= 1) {
    for (int pop = 1; pop <= d.npops; ++pop) {
      for (int l = 1; l <= d.nloci; ++l) {
        double a = 0, b = 0;
        for (int j = 1; j <= d.nAlleles[l]; ++j) {
          int32_t c = d.count[pop][l][j];
          if (c < 1) continue;
          double r = 1.0 / static_cast<double>(p.freq[l][j]);
          for (int32_t k = 0; k < c; ++k) {
            double v = 1.0 / (th + k * r);
            a += v * v;
          }
        }
        for (int32_t k = 0; k < n.size[pop][l]; ++k) {
          double w = 1.0 / (th + k);
          b += w * w;
        }
        total += b - a;
      }
    }
  }
  // When nothing was summed, total is +0, so the variance comes out as -infinity, as the tests
  // expect.
  return -1.0 / total;
}
