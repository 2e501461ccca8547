// The score of a stretch of the genome (a block, a window) in a fixed size,
// whatever the number of its sites, so that thousands of stretches can be
// kept, added, weighted and estimated.
//
// Each term 1/(theta + k/p) of the score (k >= 1) is a pole at s = k/p >= 1,
// and each 1/(theta + k) of the sample sums a pole at s = k; the terms with
// k = 0 are all 1/theta.  So the score of any set of loci is
//
//   z / theta + sum_j w_j / (theta + s_j),
//
// z a whole number, and minus its derivative (the information) the same
// with squares.  As a function of ln s, 1/(theta + s) and its square are
// analytic within pi of the real line for every theta > 0, so each pole is
// spread over the nearest kStencil nodes of a fixed grid in ln s (step
// kPoleStep) by Lagrange interpolation, with a relative error below 1e-14
// for every theta and s (the tests hold it to that).  A stretch is then z
// and one weight per node: a few hundred numbers for the copies of
// genomic data, which add up across stretches exactly as their sites do.
#pragma once

#include <cstdint>
#include <vector>

#include "base/value_counts.h"
#include "input/locus_sink.h"

constexpr double kPoleStep = 0.05;
constexpr int kStencil = 10;

// Working space shared by the grids that take one locus: its frequencies,
// and the weights of its poles.
struct PoleScratch {
  std::vector<float> freq;
  ValueCounts copies;          // one allele's copies per population
  std::vector<int64_t> sizes;  // each population's copies at the locus
};

class PoleGrid {
 public:
  // Adds the poles of one locus; loci where fewer than two alleles have
  // copies add nothing (their terms cancel exactly).  Returns whether the
  // locus added terms.  May throw std::bad_alloc.
  bool addLocus(const LocusView& locus, PoleScratch& scratch);
  // Adds `weight` times `other`.  May throw std::bad_alloc.
  void add(const PoleGrid& other, double weight = 1);
  // Subtracts `other` (a stretch within this one).
  void subtract(const PoleGrid& other);
  void clear();

  // Loci that added terms (weighted as the grids were).
  double informativeLoci() const { return loci_; }
  bool informative() const { return loci_ > 0; }

  // The derivative of the log-likelihood at theta > 0, and the information.
  double score(double theta) const;
  double information(double theta) const;

  // The grid as numbers, for summaries: z, the loci, the first node and the
  // weights from it.
  double z() const { return z_; }
  int32_t firstNode() const { return first_; }
  const std::vector<double>& weights() const { return w_; }
  // Sets the grid from those numbers.  False when they do not make a grid
  // (nodes outside the grid's range, or values not finite).
  bool assign(double z, double loci, int32_t firstNode, std::vector<double> weights);

  // The node range: s_i = exp(i * kPoleStep), kLowestNode <= i <= kHighestNode.
  static constexpr int32_t kLowestNode = -kStencil;
  static constexpr int32_t kHighestNode = 1300;  // s up to e^65

 private:
  // Spreads a pole at s = exp(sigma) of weight w.
  void addPole(double sigma, double w);
  // Spreads the pole at s = k (k >= 1) of weight w, from a table.
  void addIntegerPole(int64_t k, double w);
  // Makes nodes [lo, hi] part of the grid.
  void cover(int32_t lo, int32_t hi);

  double z_ = 0;
  double loci_ = 0;
  int32_t first_ = 0;     // the node of w_[0]
  std::vector<double> w_;
};
