// The composite log-likelihood of theta, summed in the same order as the
// score: populations, loci, alleles.
#include "estimate/log_likelihood.h"

#include "estimate/count_histogram.h"

#include <cmath>

// lgamma also stores the sign of Gamma in the global signgam, which races
// when estimates run on several threads; lgamma_r keeps the sign local.
// Every argument here is positive, so the sign is never needed.
double logGamma(double x) {
#if defined(__GLIBC__)
  int sign;
  return lgamma_r(x, &sign);
#else
  return std::lgamma(x);
#endif
}

double logLikelihood(const SampleData& d, const AlleleFreqTable& p,
                     const SampleSizeTable& n, double theta) {
  if (!(theta > 0) || !std::isfinite(theta)) return std::nan("");
  const double lgTheta = logGamma(theta);
  double total = 0;
  for (int pop = 1; pop <= d.npops; ++pop) {
    for (int l = 1; l <= d.nloci; ++l) {
      const int32_t size = n.size[pop][l];
      // Without copies the frequencies of the locus may be 0/0: never read.
      if (size == 0) continue;
      const int32_t* c = d.count[pop][l];
      const float* f = p.freq[l];
      double alleles = 0;
      for (int a = 1; a <= d.nAlleles[l]; ++a) {
        if (c[a] == 0) continue;
        const double x = theta * static_cast<double>(f[a]);
        alleles += logGamma(x + c[a]) - logGamma(x);
      }
      total += alleles - (logGamma(theta + size) - lgTheta);
    }
  }
  return total;
}

std::vector<double> logLikelihoodCurve(const SampleData& d, const AlleleFreqTable& p,
                                       const SampleSizeTable& n,
                                       const std::vector<double>& thetas) {
  std::vector<double> values;
  values.reserve(thetas.size());
  for (double theta : thetas) values.push_back(logLikelihood(d, p, n, theta));
  return values;
}

std::vector<double> logSpacedThetas(double low, double high, int points) {
  std::vector<double> thetas;
  if (points < 2 || !(low > 0) || !(high > low) || !std::isfinite(high)) return thetas;
  const double a = std::log(low), b = std::log(high);
  thetas.reserve(static_cast<size_t>(points));
  thetas.push_back(low);
  for (int i = 1; i + 1 < points; ++i)
    thetas.push_back(std::exp(a + (b - a) * i / (points - 1)));
  thetas.push_back(high);
  return thetas;
}

std::vector<double> logLikelihoodCurve(const HistogramScore& score,
                                       const std::vector<double>& thetas) {
  std::vector<double> values;
  values.reserve(thetas.size());
  for (double theta : thetas) values.push_back(score.logLikelihood(theta));
  return values;
}
