// Poles of the score spread over a fixed grid in ln s.
#include "estimate/pole_grid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int32_t kNodes = PoleGrid::kHighestNode - PoleGrid::kLowestNode + 1;

// s at each node, from kLowestNode.
const std::vector<double>& nodeValues() {
  static const std::vector<double> s = [] {
    std::vector<double> v(static_cast<size_t>(kNodes));
    for (int32_t i = 0; i < kNodes; ++i)
      v[static_cast<size_t>(i)] = std::exp((i + PoleGrid::kLowestNode) * kPoleStep);
    return v;
  }();
  return s;
}

// The Lagrange weights of a pole at grid position u (in steps from node 0):
// nodes first .. first + kStencil - 1 around it.
struct Spread {
  int32_t first;
  std::array<double, kStencil> weight;
};

Spread spreadAt(double u) {
  // Barycentric weights of equispaced nodes: (-1)^j C(kStencil - 1, j).
  static const std::array<double, kStencil> b = [] {
    std::array<double, kStencil> v{};
    double c = 1;
    for (int j = 0; j < kStencil; ++j) {
      v[static_cast<size_t>(j)] = (j % 2 == 0 ? c : -c);
      c = c * (kStencil - 1 - j) / (j + 1);
    }
    return v;
  }();
  Spread s;
  const double below = std::floor(u);
  s.first = static_cast<int32_t>(below) - (kStencil / 2 - 1);
  const double t = u - s.first;  // in [kStencil/2 - 1, kStencil/2)
  if (t == kStencil / 2 - 1) {
    s.weight.fill(0);
    s.weight[kStencil / 2 - 1] = 1;
    return s;
  }
  double total = 0;
  for (int j = 0; j < kStencil; ++j) {
    const double q = b[static_cast<size_t>(j)] / (t - j);
    s.weight[static_cast<size_t>(j)] = q;
    total += q;
  }
  for (double& w : s.weight) w /= total;
  return s;
}

// The spreads of the poles at s = 1 .. kTabled - 1, and ln k for them.
constexpr int64_t kTabled = 4096;
const std::vector<Spread>& integerSpreads() {
  static const std::vector<Spread> t = [] {
    std::vector<Spread> v(static_cast<size_t>(kTabled));
    for (int64_t k = 1; k < kTabled; ++k)
      v[static_cast<size_t>(k)] = spreadAt(std::log(static_cast<double>(k)) / kPoleStep);
    return v;
  }();
  return t;
}

double logOf(int64_t k) {
  static const std::vector<double> t = [] {
    std::vector<double> v(static_cast<size_t>(kTabled));
    for (int64_t i = 1; i < kTabled; ++i) v[static_cast<size_t>(i)] = std::log(static_cast<double>(i));
    return v;
  }();
  return k < kTabled ? t[static_cast<size_t>(k)] : std::log(static_cast<double>(k));
}

}  // namespace

void PoleGrid::cover(int32_t lo, int32_t hi) {
  if (w_.empty()) {
    first_ = lo;
    w_.assign(static_cast<size_t>(hi - lo + 1), 0.0);
    return;
  }
  const int32_t last = first_ + static_cast<int32_t>(w_.size()) - 1;
  if (lo < first_) {
    w_.insert(w_.begin(), static_cast<size_t>(first_ - lo), 0.0);
    first_ = lo;
  }
  if (hi > last) w_.resize(w_.size() + static_cast<size_t>(hi - last), 0.0);
}

void PoleGrid::addPole(double sigma, double w) {
  const Spread s = spreadAt(sigma / kPoleStep);
  cover(s.first, s.first + kStencil - 1);
  double* at = w_.data() + (s.first - first_);
  for (int j = 0; j < kStencil; ++j) at[j] += w * s.weight[static_cast<size_t>(j)];
}

void PoleGrid::addIntegerPole(int64_t k, double w) {
  if (k >= kTabled) {
    addPole(std::log(static_cast<double>(k)), w);
    return;
  }
  const Spread& s = integerSpreads()[static_cast<size_t>(k)];
  cover(s.first, s.first + kStencil - 1);
  double* at = w_.data() + (s.first - first_);
  for (int j = 0; j < kStencil; ++j) at[j] += w * s.weight[static_cast<size_t>(j)];
}

bool PoleGrid::addLocus(const LocusView& locus, PoleScratch& x) {
  const size_t np = static_cast<size_t>(locus.populations);
  // The frequencies as the whole estimate makes them.
  x.freq.assign(static_cast<size_t>(locus.alleles), 0.0f);
  int32_t shown = 0;
  for (int32_t a = 0; a < locus.alleles; ++a) {
    const int64_t* row = locus.counts + static_cast<size_t>(a) * np;
    float e = 0;
    for (size_t p = 0; p < np; ++p)
      e = static_cast<float>(static_cast<double>(e) + static_cast<double>(row[p]));
    x.freq[static_cast<size_t>(a)] = e;
    if (e > 0) ++shown;
  }
  if (shown < 2) return false;
  double total = 0;
  for (const float f : x.freq) total += f;
  for (float& f : x.freq) f = static_cast<float>(f / total);
  loci_ += 1;
  // Each allele: its poles at k/p, k = 1 .. (most copies) - 1, each weighted
  // by the populations with more than k copies; and 1/theta per population
  // with a copy.
  x.sizes.assign(np, 0);
  for (int32_t a = 0; a < locus.alleles; ++a) {
    const int64_t* row = locus.counts + static_cast<size_t>(a) * np;
    for (size_t p = 0; p < np; ++p)
      if (row[p] > 0) {
        x.copies.add(row[p]);
        x.sizes[p] += row[p];
      }
    const size_t with = x.copies.size();
    if (with == 0) continue;
    z_ += static_cast<double>(with);
    const double lnR = -std::log(static_cast<double>(x.freq[static_cast<size_t>(a)]));
    // Copies in increasing order: the populations with more than k copies
    // are those not yet passed.
    size_t below = 0;  // populations with fewer copies than the next value
    int64_t k = 1;
    x.copies.drain([&](int64_t copies, uint64_t times) {
      for (; k < copies; ++k) addPole(logOf(k) + lnR, static_cast<double>(with - below));
      below += times;
    });
  }
  // The sample sums: poles at k, k = 1 .. (most copies) - 1, less.
  for (const int64_t n : x.sizes)
    if (n > 0) x.copies.add(n);
  const size_t with = x.copies.size();
  z_ -= static_cast<double>(with);
  size_t below = 0;
  int64_t k = 1;
  x.copies.drain([&](int64_t n, uint64_t times) {
    for (; k < n; ++k) addIntegerPole(k, -static_cast<double>(with - below));
    below += times;
  });
  return true;
}

void PoleGrid::add(const PoleGrid& other, double weight) {
  if (weight == 0) return;
  z_ += weight * other.z_;
  loci_ += weight * other.loci_;
  if (other.w_.empty()) return;
  cover(other.first_, other.first_ + static_cast<int32_t>(other.w_.size()) - 1);
  double* at = w_.data() + (other.first_ - first_);
  for (size_t i = 0; i < other.w_.size(); ++i) at[i] += weight * other.w_[i];
}

void PoleGrid::subtract(const PoleGrid& other) { add(other, -1); }

void PoleGrid::clear() {
  z_ = 0;
  loci_ = 0;
  first_ = 0;
  w_.clear();
}

double PoleGrid::score(double theta) const {
  const double* s = nodeValues().data() + (first_ - kLowestNode);
  double total = z_ / theta;
  for (size_t i = 0; i < w_.size(); ++i) total += w_[i] / (theta + s[i]);
  return total;
}

double PoleGrid::information(double theta) const {
  const double* s = nodeValues().data() + (first_ - kLowestNode);
  double total = z_ / (theta * theta);
  for (size_t i = 0; i < w_.size(); ++i) {
    const double d = theta + s[i];
    total += w_[i] / (d * d);
  }
  return total;
}

bool PoleGrid::assign(double z, double loci, int32_t firstNode, std::vector<double> weights) {
  if (!std::isfinite(z) || !std::isfinite(loci) || loci < 0) return false;
  if (!weights.empty()) {
    const int64_t last = static_cast<int64_t>(firstNode) + static_cast<int64_t>(weights.size()) - 1;
    if (firstNode < kLowestNode || last > kHighestNode) return false;
    for (const double w : weights)
      if (!std::isfinite(w)) return false;
  }
  z_ = z;
  loci_ = loci;
  first_ = weights.empty() ? 0 : firstNode;
  w_ = std::move(weights);
  return true;
}
