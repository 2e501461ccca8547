// The score and information of theta in closed form, for the statistics
// that need thousands of estimates (resampling, pairs of populations).
//
// The whole estimate sums 1/(theta + k/p) over every copy, k = 0..c-1, in
// a fixed order so that its digits never change.  These sums telescope:
//
//   sum_{k<c} 1/(theta + k/p) = p * D(theta*p, c),
//   D(x, c) = sum_{k<c} 1/(x + k) = psi(x + c) - psi(x),
//   sum_{k<c} 1/(theta + k/p)^2 = p^2 * T(theta*p, c),
//   T(x, c) = sum_{k<c} 1/(x + k)^2 = psi'(x) - psi'(x + c),
//
// so one population at one locus costs one digamma per allele instead of
// one division per copy.  D and T are summed directly while c is at most
// kDirectCopies, and otherwise from the asymptotic series of psi and psi'
// (shifted by the recurrence below 10), with psi(theta*p) shared by every
// population.  Against the exact sums the score agrees to a relative error
// below 1e-10 of the sum of the absolute values of its parts (the tests
// hold it to that on hand-made and generated data); the result is
// deterministic, the same on every machine and with any number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "estimate/tables.h"
#include "input/sample_data.h"

// Counts up to this are summed term by term; above it the series serve.
// The series need an argument of at least 10, and x + c > 10 here.
constexpr int32_t kDirectCopies = 10;

// psi(x) and psi'(x) for x > 0 in double precision (relative error about
// 1e-14).
double digamma(double x);
double trigamma(double x);
// psi(x), and in `size` a bound on its error in units of 2^-53 (the
// derivation is in fast_score.cc).
double digammaSized(double x, double& size);

// D(x, c) and T(x, c) above for x > 0, c >= 0, given psi(x) (or psi'(x))
// when c > kDirectCopies (unused otherwise).
double digammaStep(double x, int32_t c, double psiX);
double trigammaStep(double x, int32_t c, double psi1X);

// The terms of the score of one record, gathered per locus.  Loci where no
// more than one allele has copies add exactly nothing to the score and are
// left out; `informative()` counts the loci kept.
class ScoreTerms {
 public:
  // Gathers the counts of `d` with its tables.  May throw std::bad_alloc.
  void build(const SampleData& d, const AlleleFreqTable& p, const SampleSizeTable& n);

  // Loci kept, and the record's number (1-based) of kept locus i.
  int32_t informative() const { return static_cast<int32_t>(loci_.size()); }
  int32_t locusNumber(int32_t i) const { return loci_[static_cast<size_t>(i)].number; }

  // The score of kept locus i at theta > 0 (the sum over populations).
  double locusScore(int32_t i, double theta) const;
  // The score and the information (minus the second derivative of the
  // log-likelihood) over every kept locus.
  double score(double theta) const;
  double information(double theta) const;

  // The score as score() gives it, and in `bound` a number no smaller than
  // its distance from the whole estimate's exact sums (thetaScore of the
  // record at the same theta) : where |score| > bound, the two have the
  // same sign and the exact sums are not 0.  The derivation is in
  // fast_score.cc.  Large records share the loci with a second thread;
  // the result does not depend on it.  Allocates nothing.
  double scoreWithBound(double theta, double& bound) const;

  // A number no smaller than |d^2/dtheta^2| of the score in exact real
  // arithmetic at any point from theta on (it falls as theta grows); the
  // derivation is in fast_score.cc.
  double curvatureBound(double theta) const;
  // The same for the third derivative.
  double thirdDerivativeBound(double theta) const;

 private:
  struct Locus {
    int32_t number;
    int32_t alleleBegin, alleleEnd;  // into p_, needPsi_
    int32_t groupBegin, groupEnd;    // into groups_
  };
  struct Group {  // one population at one locus
    int32_t n;
    int32_t termBegin, termEnd;  // into terms_
  };
  struct Term {  // one allele of one population: its copies
    int32_t allele;  // into p_
    int32_t c;
  };
  template <bool kSecond>
  double locusSum(const Locus& l, double theta, double psiTheta) const;
  double locusBound(const Locus& l, double theta, double psiTheta, double sizeTheta,
                    double& bound) const;
  int64_t groupTerms(const Locus& l) const;  // terms of the locus's populations

  // Terms from which scoreWithBound shares its loci with a second thread:
  // five times the some 4000 terms whose logarithms pay for starting it, so
  // that every 99-population, 99-locus study uses both cores.
  static constexpr size_t kTermsPerThread = 20000;

  std::vector<Locus> loci_;
  std::vector<Group> groups_;
  std::vector<Term> terms_;
  std::vector<double> p_;       // pooled frequency of each allele kept
  std::vector<char> needPsi_;   // some population has more than kDirectCopies
  bool thetaNeedsPsi_ = false;  // some population has more than kDirectCopies copies
  mutable std::vector<double> psi_;  // working space: psi(theta*p) per allele
  mutable std::vector<double> size_;  // and the size of its rounding error, in units
  int64_t cells_ = 0;                // populations times loci of the record
  double frequencySum_ = 0;          // p of every term, summed
  mutable std::vector<double> locusTotal_, locusUnits_;  // per kept locus
};
