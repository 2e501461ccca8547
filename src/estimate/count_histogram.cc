// The histogram of the score's terms, and the score read from it.
#include "estimate/count_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "estimate/fast_score.h"
#include "estimate/log_likelihood.h"

namespace {

// Sums with Neumaier's compensation: the histogram's terms are few but
// weighted by large counts, and the score is a small difference of large
// sums.
struct CompensatedSum {
  double sum = 0, carry = 0;
  void add(double x) {
    const double t = sum + x;
    if (std::fabs(sum) >= std::fabs(x))
      carry += (sum - t) + x;
    else
      carry += (x - t) + sum;
    sum = t;
  }
  double value() const { return sum + carry; }
};

}  // namespace

float keyFrequency(uint64_t key) {
  const uint32_t bits = static_cast<uint32_t>(key >> 32);
  float p;
  std::memcpy(&p, &bits, sizeof p);
  return p;
}

uint32_t keyCopies(uint64_t key) { return static_cast<uint32_t>(key); }

int32_t pooledFrequencies(const int64_t* counts, int32_t alleles, int32_t populations,
                          std::vector<float>& freq) {
  freq.assign(static_cast<size_t>(alleles), 0.0f);
  int32_t shown = 0;
  for (int32_t a = 0; a < alleles; ++a) {
    const int64_t* row = counts + static_cast<size_t>(a) * static_cast<size_t>(populations);
    float e = 0;
    for (int32_t p = 0; p < populations; ++p)
      e = static_cast<float>(static_cast<double>(e) + static_cast<double>(row[p]));
    freq[static_cast<size_t>(a)] = e;
    if (e > 0) ++shown;
  }
  double total = 0;
  for (int32_t a = 0; a < alleles; ++a) total += freq[static_cast<size_t>(a)];
  for (int32_t a = 0; a < alleles; ++a)
    freq[static_cast<size_t>(a)] = static_cast<float>(freq[static_cast<size_t>(a)] / total);
  return shown;
}

void CountHistogram::addCounts(const int64_t* counts, int32_t alleles, int32_t populations) {
  if (pooledFrequencies(counts, alleles, populations, freq_) < 2) return;
  ++loci_;
  // Populations with the same copies of an allele add the same term: each
  // term is added once with its number, in order, so that the table (far
  // larger than the cache on a genome) is probed a few times a locus
  // rather than once per population and allele.
  const size_t np = static_cast<size_t>(populations);
  sampleCopies_.assign(np, 0);
  for (int32_t a = 0; a < alleles; ++a) {
    const int64_t* row = counts + static_cast<size_t>(a) * np;
    for (size_t p = 0; p < np; ++p)
      if (row[p] > 0) {
        values_.add(row[p]);
        sampleCopies_[p] += row[p];
      }
    values_.drain([&](int64_t c, uint64_t times) {
      allele_.add(alleleKey(freq_[static_cast<size_t>(a)], static_cast<uint32_t>(c)), times);
    });
  }
  for (const int64_t n : sampleCopies_)
    if (n > 0) values_.add(n);
  values_.drain([&](int64_t n, uint64_t times) { sample_.add(static_cast<uint64_t>(n), times); });
}

void CountHistogram::addLocus(const LocusView& locus) {
  addCounts(locus.counts, locus.alleles, locus.populations);
}

void CountHistogram::pairCounts(const LocusView& locus, int32_t p1, int32_t p2) {
  const size_t alleles = static_cast<size_t>(locus.alleles);
  pair_.assign(alleles * 2, 0);
  const size_t np = static_cast<size_t>(locus.populations);
  for (size_t a = 0; a < alleles; ++a) {
    if (p1 <= locus.populations) pair_[a * 2] = locus.counts[a * np + static_cast<size_t>(p1 - 1)];
    if (p2 <= locus.populations)
      pair_[a * 2 + 1] = locus.counts[a * np + static_cast<size_t>(p2 - 1)];
  }
}

void CountHistogram::addPair(const LocusView& locus, int32_t p1, int32_t p2) {
  pairCounts(locus, p1, p2);
  addCounts(pair_.data(), locus.alleles, 2);
}

void CountHistogram::pairTerms(const LocusView& locus, int32_t p1, int32_t p2,
                               std::vector<uint64_t>& terms) {
  // Most loci have few alleles: their pair's counts and frequencies are
  // made on the stack, with pooledFrequencies' own arithmetic.
  constexpr int32_t kOnStack = 8;
  if (locus.alleles <= kOnStack) {
    const size_t np = static_cast<size_t>(locus.populations);
    int64_t c[kOnStack][2];
    float f[kOnStack];
    int32_t shown = 0;
    for (size_t a = 0; a < static_cast<size_t>(locus.alleles); ++a) {
      c[a][0] = p1 <= locus.populations ? locus.counts[a * np + static_cast<size_t>(p1 - 1)] : 0;
      c[a][1] = p2 <= locus.populations ? locus.counts[a * np + static_cast<size_t>(p2 - 1)] : 0;
      float e = 0;
      for (const int64_t x : c[a])
        e = static_cast<float>(static_cast<double>(e) + static_cast<double>(x));
      f[a] = e;
      if (e > 0) ++shown;
    }
    if (shown < 2) return;
    double total = 0;
    for (size_t a = 0; a < static_cast<size_t>(locus.alleles); ++a) total += f[a];
    for (size_t a = 0; a < static_cast<size_t>(locus.alleles); ++a)
      f[a] = static_cast<float>(f[a] / total);
    ++loci_;
    for (size_t p = 0; p < 2; ++p) {
      int64_t n = 0;
      for (size_t a = 0; a < static_cast<size_t>(locus.alleles); ++a) {
        if (c[a][p] <= 0) continue;
        n += c[a][p];
        terms.push_back(alleleKey(f[a], static_cast<uint32_t>(c[a][p])));
      }
      if (n > 0) terms.push_back(static_cast<uint64_t>(n));
    }
    return;
  }
  pairCounts(locus, p1, p2);
  if (pooledFrequencies(pair_.data(), locus.alleles, 2, freq_) < 2) return;
  ++loci_;
  for (size_t p = 0; p < 2; ++p) {
    int64_t n = 0;
    for (size_t a = 0; a < static_cast<size_t>(locus.alleles); ++a) {
      const int64_t c = pair_[a * 2 + p];
      if (c <= 0) continue;
      n += c;
      terms.push_back(alleleKey(freq_[a], static_cast<uint32_t>(c)));
    }
    // Each population's copies fit 32 bits, so a pair's are below 2^32.
    if (n > 0) terms.push_back(static_cast<uint64_t>(n));
  }
}

namespace {

// The counts of two (key, count) lists in increasing order of keys, as one,
// in `out`.
void mergeCounts(const CountHistogram::Counts& a, const CountHistogram::Counts& b,
                 CountHistogram::Counts& out) {
  out.clear();
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first < b[j].first) {
      out.push_back(a[i++]);
    } else if (b[j].first < a[i].first) {
      out.push_back(b[j++]);
    } else {
      out.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

// Adds `more` to the sorted list `into`, with `spare` as working space
// (kept, so that merging many lists reuses its memory).
void addSortedCounts(CountHistogram::Counts& into, const CountHistogram::Counts& more,
                     CountHistogram::Counts& spare) {
  if (more.empty()) return;
  if (into.empty()) {
    into = more;
    return;
  }
  // Room to spare: merging many lists into one then reuses the same two
  // buffers instead of taking fresh memory for each list.
  const size_t most = into.size() + more.size();
  if (spare.capacity() < most) {
    spare = {};
    spare.reserve(most + most / 2);
  }
  mergeCounts(into, more, spare);
  into.swap(spare);
}

}  // namespace

void CountHistogram::merge(const CountHistogram& other) {
  // Whole numbers: the order of the additions does not matter.
  if (!other.allele_.empty() || !other.sample_.empty()) {
    allele_.reserve(allele_.size() + other.allele_.size());
    sample_.reserve(sample_.size() + other.sample_.size());
    other.allele_.forEach([this](uint64_t key, uint64_t times) { allele_.add(key, times); });
    other.sample_.forEach([this](uint64_t key, uint64_t times) { sample_.add(key, times); });
  }
  addSortedCounts(sortedAllele_, other.sortedAllele_, spare_);
  addSortedCounts(sortedSample_, other.sortedSample_, spare_);
  loci_ += other.loci_;
}

void CountHistogram::addSorted(Counts alleleTerms, Counts sampleTerms) {
  // Lists given whole are kept as they are when nothing is held yet.
  const auto add = [this](Counts& into, Counts& more) {
    if (into.empty())
      into.swap(more);
    else
      addSortedCounts(into, more, spare_);
  };
  add(sortedAllele_, alleleTerms);
  add(sortedSample_, sampleTerms);
}

namespace {

// The counts of a table and of a sorted list together, in increasing order
// of keys.
CountHistogram::Counts combined(const KeyCounter& table, const CountHistogram::Counts& sorted) {
  if (table.empty()) return sorted;
  if (sorted.empty()) return table.sorted();
  CountHistogram::Counts out;
  mergeCounts(table.sorted(), sorted, out);
  return out;
}

}  // namespace

CountHistogram::Counts CountHistogram::alleleTerms() const { return combined(allele_, sortedAllele_); }

CountHistogram::Counts CountHistogram::sampleTerms() const { return combined(sample_, sortedSample_); }

void HistogramScore::assign(const CountHistogram& h) {
  // The old terms go before the new are made, so that both are never held.
  alleles_ = {};
  samples_ = {};
  alleles_ = h.alleleTerms();
  samples_ = h.sampleTerms();
  layOut();
}

void HistogramScore::assignLocus(const LocusView& locus) {
  keys_.clear();
  samples_.clear();
  const size_t np = static_cast<size_t>(locus.populations);
  if (pooledFrequencies(locus.counts, locus.alleles, locus.populations, freq_) >= 2) {
    for (size_t p = 0; p < np; ++p) {
      int64_t n = 0;
      for (int32_t a = 0; a < locus.alleles; ++a) {
        const int64_t c = locus.counts[static_cast<size_t>(a) * np + p];
        if (c <= 0) continue;
        n += c;
        keys_.emplace_back(alleleKey(freq_[static_cast<size_t>(a)], static_cast<uint32_t>(c)), 1);
      }
      if (n > 0) samples_.emplace_back(static_cast<uint64_t>(n), 1);
    }
  }
  // Equal keys as one, with their count, in the order a histogram sorts them.
  const auto gather = [](Counts& v) {
    std::sort(v.begin(), v.end());
    size_t out = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      if (out > 0 && v[out - 1].first == v[i].first)
        v[out - 1].second += v[i].second;
      else
        v[out++] = v[i];
    }
    v.resize(out);
  };
  gather(keys_);
  gather(samples_);
  alleles_.swap(keys_);  // both kept, their room reused from locus to locus
  layOut();
}

void HistogramScore::layOut() {
  frequencies_.clear();
  samplesNeedPsi_ = false;
  for (uint32_t i = 0; i < alleles_.size(); ++i) {
    const uint64_t key = alleles_[i].first;
    const double p = keyFrequency(key);
    if (frequencies_.empty() || frequencies_.back().p != p)
      frequencies_.push_back(Frequency{p, i, i, false});
    Frequency& f = frequencies_.back();
    f.end = i + 1;
    if (keyCopies(key) > static_cast<uint32_t>(kDirectCopies)) f.needPsi = true;
  }
  for (const auto& [n, times] : samples_)
    if (n > static_cast<uint64_t>(kDirectCopies)) samplesNeedPsi_ = true;
}

double HistogramScore::score(double theta) const {
  CompensatedSum total;
  for (const Frequency& f : frequencies_) {
    const double x = theta * f.p;
    const double psiX = f.needPsi ? digamma(x) : 0;
    for (uint32_t i = f.begin; i < f.end; ++i) {
      const auto& [key, times] = alleles_[i];
      const int32_t c = static_cast<int32_t>(keyCopies(key));
      total.add(static_cast<double>(times) * (f.p * digammaStep(x, c, psiX)));
    }
  }
  const double psiTheta = samplesNeedPsi_ ? digamma(theta) : 0;
  for (const auto& [n, times] : samples_)
    total.add(-static_cast<double>(times) * digammaStep(theta, static_cast<int32_t>(n), psiTheta));
  return total.value();
}

double HistogramScore::information(double theta) const {
  CompensatedSum total;
  for (const Frequency& f : frequencies_) {
    const double x = theta * f.p;
    const double psi1X = f.needPsi ? trigamma(x) : 0;
    for (uint32_t i = f.begin; i < f.end; ++i) {
      const auto& [key, times] = alleles_[i];
      const int32_t c = static_cast<int32_t>(keyCopies(key));
      total.add(static_cast<double>(times) * (f.p * f.p * trigammaStep(x, c, psi1X)));
    }
  }
  const double psi1Theta = samplesNeedPsi_ ? trigamma(theta) : 0;
  for (const auto& [n, times] : samples_)
    total.add(-static_cast<double>(times) * trigammaStep(theta, static_cast<int32_t>(n), psi1Theta));
  return total.value();
}

double HistogramScore::logLikelihood(double theta) const {
  if (!(theta > 0) || !std::isfinite(theta)) return std::nan("");
  CompensatedSum total;
  for (const Frequency& f : frequencies_) {
    const double x = theta * f.p;
    for (uint32_t i = f.begin; i < f.end; ++i) {
      const auto& [key, times] = alleles_[i];
      const double c = keyCopies(key);
      total.add(static_cast<double>(times) * (logGamma(x + c) - logGamma(x)));
    }
  }
  const double lgTheta = logGamma(theta);
  for (const auto& [n, times] : samples_)
    total.add(-static_cast<double>(times) * (logGamma(theta + static_cast<double>(n)) - lgTheta));
  return total.value();
}
