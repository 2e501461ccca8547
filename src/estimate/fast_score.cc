// The closed-form score: digamma and trigamma, and the terms of a record.
#include "estimate/fast_score.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "base/cores.h"

namespace {

// Below this the series lose accuracy; the recurrence lifts x above it.
constexpr double kSeriesFrom = 10;

// psi(y) for y >= 10: ln y - 1/(2y) - sum_k B_2k / (2k y^2k), k = 1..6.  The
// first term left out, 1/(12 y^14), is below 1e-15 there.
double digammaSeries(double y) {
  const double r = 1 / y;
  const double r2 = r * r;
  const double tail =
      r2 * (1.0 / 12 -
            r2 * (1.0 / 120 - r2 * (1.0 / 252 - r2 * (1.0 / 240 - r2 * (1.0 / 132 - r2 * (691.0 / 32760))))));
  return std::log(y) - 0.5 * r - tail;
}

// digammaSeries(y), and in `size` a bound on its error in units of 2^-53:
// the truncation is below 1e-15 <= 10 units; the value is formed with a
// logarithm (within a unit of ln y) and a handful of operations on terms
// below 1, each within a unit: 9 (|ln y| + 1) units in all.
double digammaSeriesSized(double y, double& size) {
  const double r = 1 / y;
  const double r2 = r * r;
  const double tail =
      r2 * (1.0 / 12 -
            r2 * (1.0 / 120 - r2 * (1.0 / 252 - r2 * (1.0 / 240 - r2 * (1.0 / 132 - r2 * (691.0 / 32760))))));
  const double ln = std::log(y);
  size = 10 + 9 * (std::fabs(ln) + 1);
  return ln - 0.5 * r - tail;
}

// psi'(y) for y >= 10: 1/y + 1/(2y^2) + sum_k B_2k / y^(2k+1), k = 1..6; the
// first term left out, 7/(6 y^15), is below 1e-14 of the value there.
double trigammaSeries(double y) {
  const double r = 1 / y;
  const double r2 = r * r;
  const double tail =
      r * r2 * (1.0 / 6 - r2 * (1.0 / 30 - r2 * (1.0 / 42 - r2 * (1.0 / 30 - r2 * (5.0 / 66 - r2 * (691.0 / 2730))))));
  return r + 0.5 * r2 + tail;
}

}  // namespace

double digamma(double x) {
  // psi(x) = psi(x + 1) - 1/x, summed smallest terms first.
  double shift = 0;
  while (x < kSeriesFrom) {
    shift += 1 / x;
    x += 1;
  }
  return digammaSeries(x) - shift;
}

double digammaSized(double x, double& size) {
  double shift = 0;
  int steps = 0;
  while (x < kSeriesFrom) {
    shift += 1 / x;
    x += 1;
    ++steps;
  }
  const double series = digammaSeriesSized(x, size);
  // The shift: `steps` additions of terms each within 2 units of 1/(x + j),
  // (steps + 2) units of the shift; the final subtraction a unit of the
  // result, at most a unit of (|series| + shift), and |series| is within
  // the series' size.
  size += (steps + 3) * shift;
  return series - shift;
}

double trigamma(double x) {
  // psi'(x) = psi'(x + 1) + 1/x^2.
  double shift = 0;
  while (x < kSeriesFrom) {
    shift += 1 / (x * x);
    x += 1;
  }
  return trigammaSeries(x) + shift;
}

double digammaStep(double x, int32_t c, double psiX) {
  if (c <= kDirectCopies) {
    double s = 0;
    for (int32_t k = 0; k < c; ++k) s += 1 / (x + k);
    return s;
  }
  return digammaSeries(x + c) - psiX;
}

double trigammaStep(double x, int32_t c, double psi1X) {
  if (c <= kDirectCopies) {
    double s = 0;
    for (int32_t k = 0; k < c; ++k) s += 1 / ((x + k) * (x + k));
    return s;
  }
  return psi1X - trigammaSeries(x + c);
}

void ScoreTerms::build(const SampleData& d, const AlleleFreqTable& p,
                       const SampleSizeTable& n) {
  loci_.clear();
  groups_.clear();
  terms_.clear();
  p_.clear();
  needPsi_.clear();
  thetaNeedsPsi_ = false;
  frequencySum_ = 0;
  std::vector<int32_t> place;  // allele number of the record to its place in p_, or -1
  for (int l = 1; l <= d.nloci; ++l) {
    // Alleles with copies anywhere; fewer than two leave the score unchanged.
    int32_t shown = 0;
    for (int a = 1; a <= d.nAlleles[l]; ++a)
      for (int q = 1; q <= d.npops; ++q)
        if (d.count[q][l][a] > 0) {
          ++shown;
          break;
        }
    if (shown < 2) continue;
    Locus locus;
    locus.number = l;
    locus.alleleBegin = static_cast<int32_t>(p_.size());
    locus.groupBegin = static_cast<int32_t>(groups_.size());
    place.assign(static_cast<size_t>(d.nAlleles[l]) + 1, -1);
    for (int a = 1; a <= d.nAlleles[l]; ++a) {
      if (!(p.freq[l][a] > 0)) continue;
      place[static_cast<size_t>(a)] = static_cast<int32_t>(p_.size());
      p_.push_back(p.freq[l][a]);
      needPsi_.push_back(0);
    }
    for (int q = 1; q <= d.npops; ++q) {
      const int32_t copies = n.size[q][l];
      if (copies == 0) continue;
      if (copies > kDirectCopies) thetaNeedsPsi_ = true;
      Group g;
      g.n = copies;
      g.termBegin = static_cast<int32_t>(terms_.size());
      for (int a = 1; a <= d.nAlleles[l]; ++a) {
        const int32_t c = d.count[q][l][a];
        if (c == 0) continue;
        const int32_t at = place[static_cast<size_t>(a)];
        terms_.push_back(Term{at, c});
        frequencySum_ += p_[static_cast<size_t>(at)];
        if (c > kDirectCopies) needPsi_[static_cast<size_t>(at)] = 1;
      }
      g.termEnd = static_cast<int32_t>(terms_.size());
      groups_.push_back(g);
    }
    locus.alleleEnd = static_cast<int32_t>(p_.size());
    locus.groupEnd = static_cast<int32_t>(groups_.size());
    loci_.push_back(locus);
  }
  psi_.assign(p_.size(), 0);
  size_.assign(p_.size(), 0);
  locusTotal_.assign(loci_.size(), 0);
  locusUnits_.assign(loci_.size(), 0);
  cells_ = static_cast<int64_t>(d.npops) * d.nloci;
}

template <bool kSecond>
double ScoreTerms::locusSum(const Locus& l, double theta, double psiTheta) const {
  for (int32_t a = l.alleleBegin; a < l.alleleEnd; ++a)
    if (needPsi_[static_cast<size_t>(a)]) {
      const double x = theta * p_[static_cast<size_t>(a)];
      psi_[static_cast<size_t>(a)] = kSecond ? trigamma(x) : digamma(x);
    }
  double total = 0;
  for (int32_t gi = l.groupBegin; gi < l.groupEnd; ++gi) {
    const Group& g = groups_[static_cast<size_t>(gi)];
    double alleles = 0;
    for (int32_t t = g.termBegin; t < g.termEnd; ++t) {
      const Term& term = terms_[static_cast<size_t>(t)];
      const double pa = p_[static_cast<size_t>(term.allele)];
      const double x = theta * pa;
      const double psiX = psi_[static_cast<size_t>(term.allele)];
      alleles += kSecond ? pa * pa * trigammaStep(x, term.c, psiX)
                        : pa * digammaStep(x, term.c, psiX);
    }
    const double copies = kSecond ? trigammaStep(theta, g.n, psiTheta)
                                 : digammaStep(theta, g.n, psiTheta);
    total += alleles - copies;
  }
  return total;
}

double ScoreTerms::locusScore(int32_t i, double theta) const {
  const double psiTheta = thetaNeedsPsi_ ? digamma(theta) : 0;
  return locusSum<false>(loci_[static_cast<size_t>(i)], theta, psiTheta);
}

double ScoreTerms::score(double theta) const {
  const double psiTheta = thetaNeedsPsi_ ? digamma(theta) : 0;
  double total = 0;
  for (const Locus& l : loci_) total += locusSum<false>(l, theta, psiTheta);
  return total;
}

double ScoreTerms::information(double theta) const {
  const double psi1Theta = thetaNeedsPsi_ ? trigamma(theta) : 0;
  double total = 0;
  for (const Locus& l : loci_) total += locusSum<true>(l, theta, psi1Theta);
  return total;
}

// The bound of scoreWithBound.  With u = 2^-53, T the score in exact real
// arithmetic from the same single-precision frequencies p and theta, S the
// whole estimate's sums and F the closed form here, |F - S| <= |F - T| +
// |S - T|, each bounded to first order in u (the factor 1.25 at the end
// covers the second order many times over):
//
// S: each term 1/(theta + k r~), r~ = fl(1/p), is within 5u of its exact
//   value (r~, k r~, theta + k r~ and the division each round once, and a
//   relative change e in k r moves theta + k r by at most e of itself); a
//   population's allele sum A of n terms added in order is then within
//   (n + 5)u A, its sample sum B within (n + 5)u B, their difference rounds
//   within u (A + B), and the total over the P L populations and loci within
//   P L u sum (A + B): in all u sum over P, l of (n + P L + 11)(A + B).
//
// F: x = fl(theta p) moves D(x, c) = sum_{k<c} 1/(x + k) by at most u D
//   (x D'(x) <= D); a direct sum of c <= 10 terms is within 12u D; from the
//   series, D = psi(x + c) - psi(x) is within the two digammas' sizes
//   (digammaSized) plus u D.  p D adds u p D; a population's allele terms,
//   a of them, add a u sum p D, the difference with its D(theta, n) and the
//   total over P L add (P L + 2) u of (sum p D + D(theta, n)).
//
// A and B above are the same sums as sum p D and D(theta, n), so one size
// serves both: u sum over P, l of (n + P L + a + 14)(sum_a p D + D(theta, n))
// plus u sum of p times the digammas' sizes.
double ScoreTerms::locusBound(const Locus& l, double theta, double psiTheta,
                              double sizeTheta, double& bound) const {
  for (int32_t a = l.alleleBegin; a < l.alleleEnd; ++a)
    if (needPsi_[static_cast<size_t>(a)]) {
      const double x = theta * p_[static_cast<size_t>(a)];
      psi_[static_cast<size_t>(a)] = digammaSized(x, size_[static_cast<size_t>(a)]);
    }
  const double cells = static_cast<double>(cells_);
  double total = 0;
  for (int32_t gi = l.groupBegin; gi < l.groupEnd; ++gi) {
    const Group& g = groups_[static_cast<size_t>(gi)];
    double alleles = 0, sizes = 0;
    for (int32_t t = g.termBegin; t < g.termEnd; ++t) {
      const Term& term = terms_[static_cast<size_t>(t)];
      const size_t at = static_cast<size_t>(term.allele);
      const double pa = p_[at];
      const double x = theta * pa;
      if (term.c > kDirectCopies) {
        double sizeXc;
        alleles += pa * (digammaSeriesSized(x + term.c, sizeXc) - psi_[at]);
        sizes += pa * (size_[at] + sizeXc);
      } else {
        alleles += pa * digammaStep(x, term.c, psi_[at]);
      }
    }
    double copies;
    if (g.n > kDirectCopies) {
      double sizeNc;
      copies = digammaSeriesSized(theta + g.n, sizeNc) - psiTheta;
      sizes += sizeTheta + sizeNc;
    } else {
      copies = digammaStep(theta, g.n, psiTheta);
    }
    const double spread = static_cast<double>(g.n) + cells +
                          static_cast<double>(g.termEnd - g.termBegin) + 14;
    bound += spread * (std::fabs(alleles) + std::fabs(copies)) + sizes;
    total += alleles - copies;
  }
  return total;
}

double ScoreTerms::scoreWithBound(double theta, double& bound) const {
  double sizeTheta = 0;
  const double psiTheta = thetaNeedsPsi_ ? digammaSized(theta, sizeTheta) : 0;
  const size_t loci = loci_.size();
  // Each locus's sum and size on its own, then added in locus order: the
  // same result whether one thread or two did the loci.  A second thread
  // takes the second half when there are terms enough to repay starting
  // it (about 30 microseconds, some 4000 terms' logarithms).
  std::fill(locusTotal_.begin(), locusTotal_.end(), 0.0);
  std::fill(locusUnits_.begin(), locusUnits_.end(), 0.0);
  const auto run = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      locusTotal_[i] = locusBound(loci_[i], theta, psiTheta, sizeTheta, locusUnits_[i]);
  };
  size_t half = loci;
  std::thread helper;
  if (terms_.size() >= kTermsPerThread && loci >= 2 && usableCores() > 1) {
    // The halves by terms, not by loci.
    size_t seen = 0;
    half = 0;
    while (half < loci && seen < terms_.size() / 2)
      seen += static_cast<size_t>(groupTerms(loci_[half++]));
    try {
      helper = std::thread(run, half, loci);
    } catch (const std::exception&) {
      half = loci;  // no thread to be had: this one does them all
    }
  }
  run(0, half);
  if (helper.joinable()) helper.join();
  double total = 0, units = 0;
  for (size_t i = 0; i < loci; ++i) {
    total += locusTotal_[i];
    units += locusUnits_[i];
  }
  bound = 1.25 * units * 0x1p-53;
  return total;
}

// The curvature.  In exact arithmetic the score is the sum over terms of
// p D(theta p, c) less the sum over populations and loci of D(theta, n),
// D(x, c) = sum_{k<c} 1/(x + k).  Twice differentiated, a term gives
// 2 p^3 sum_{k<c} (theta p + k)^-3 and a population 2 sum_{k<n} (theta +
// k)^-3, both positive and falling as theta grows, so the score's second
// derivative lies between minus the second sum and the first.  Each is
// bounded by its first summand and the integral of the rest,
// sum_{k<c} (x + k)^-3 <= x^-3 + integral_0^inf (x + t)^-3 dt = x^-3 + x^-2 / 2,
// which gives 2 / theta^3 + p / theta^2 per term and 2 / theta^3 + 1 / theta^2
// per population, whatever the counts.  Their sum bounds both.
double ScoreTerms::curvatureBound(double theta) const {
  const double terms = static_cast<double>(terms_.size());
  const double groups = static_cast<double>(groups_.size());
  return 2 * (terms + groups) / (theta * theta * theta) +
         (frequencySum_ + groups) / (theta * theta);
}

// The third derivative the same way: 6 p^4 sum_{k<c} (theta p + k)^-4 per
// term (with a minus sign) and 6 sum_{k<n} (theta + k)^-4 per population,
// both positive and falling, and sum_{k<c} (x + k)^-4 <= x^-4 + x^-3 / 3,
// which gives 6 / theta^4 + 2 p / theta^3 per term and 6 / theta^4 +
// 2 / theta^3 per population.
double ScoreTerms::thirdDerivativeBound(double theta) const {
  const double terms = static_cast<double>(terms_.size());
  const double groups = static_cast<double>(groups_.size());
  const double theta3 = theta * theta * theta;
  return 6 * (terms + groups) / (theta3 * theta) + 2 * (frequencySum_ + groups) / theta3;
}

int64_t ScoreTerms::groupTerms(const Locus& l) const {
  return groups_[static_cast<size_t>(l.groupEnd - 1)].termEnd -
         groups_[static_cast<size_t>(l.groupBegin)].termBegin;
}
