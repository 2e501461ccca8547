// The pairs' histograms, added a batch of loci at a time.
#include "estimate/pair_tally.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// A dense table counts a pair's terms by (N, K, c): N the pair's copies at
// the locus (0..2M, M the most copies of one population), K the pair's
// copies of the allele (0..N), c one population's copies of it (0..M).
// Row N holds (N + 1) * (M + 1) counts.  Above kDenseCopies the table
// would not stay in the cache.
constexpr uint32_t kDenseCopies = 100;

size_t rowStart(uint32_t n, size_t width) {
  return static_cast<size_t>(n) * (static_cast<size_t>(n) + 1) / 2 * width;
}

size_t denseEntries(uint32_t most) { return rowStart(2 * most + 1, most + 1); }

// A batch's terms are counted densely when a few rows of the table cost no
// more to read back than the batch's terms cost to count.
bool worthDense(uint32_t most, size_t loci) {
  if (most > kDenseCopies) return false;
  const size_t row = (2 * static_cast<size_t>(most) + 1) * (static_cast<size_t>(most) + 1);
  return 4 * row <= 6 * loci;
}

}  // namespace

PairTally::PairTally(std::vector<CountHistogram>& pairs, int32_t populations, size_t batchLoci,
                     unsigned threads)
    : pairs_(pairs), npops_(populations) {
  const size_t columns = static_cast<size_t>(std::max(populations, 1));
  if (batchLoci == 0) {
    // About 8 MiB of copies a batch, at two alleles a locus.
    batchLoci = (size_t{8} << 20) / (columns * 2 * sizeof(uint32_t));
    batchLoci = std::clamp<size_t>(batchLoci, 1024, 65536);
  }
  batchLoci_ = batchLoci;
  slots_ = std::max<size_t>(2 * batchLoci_, 64);
  for (Batch& b : batches_) b.offsets.reserve(batchLoci_ + 1);
  scratch_.resize(1);
  if (npops_ < 3 || threads < 2) return;
  scratch_.resize(threads);
  for (size_t i = 1; i < threads; ++i) {
    try {
      workers_.emplace_back(&PairTally::workerLoop, this, i);
    } catch (const std::system_error&) {
      break;  // fewer threads: those started, and the caller, add the pairs
    }
  }
}

PairTally::~PairTally() { stop(); }

void PairTally::stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void PairTally::add(const LocusView& locus) {
  if (npops_ < 2) return;
  if (failed_) throw std::bad_alloc();
  const size_t alleles = static_cast<size_t>(std::max(locus.alleles, 0));
  const size_t np = static_cast<size_t>(locus.populations);
  if (alleles <= slots_) {
    if (batches_[filling_].loci() == batchLoci_ || batches_[filling_].used() + alleles > slots_)
      handOn();
    Batch& b = batches_[filling_];
    if (b.copies.empty()) b.copies.assign(static_cast<size_t>(npops_) * slots_, 0);
    const size_t at = b.used();
    int64_t most = 0;  // the most copies of a population
    for (size_t p = 0; p < static_cast<size_t>(npops_); ++p) {
      uint32_t* column = b.copies.data() + p * slots_ + at;
      int64_t n = 0;
      for (size_t a = 0; a < alleles; ++a) {
        const int64_t c = p < np ? locus.counts[a * np + p] : 0;
        column[a] = static_cast<uint32_t>(c);
        n += c;
      }
      most = std::max(most, n);
    }
    // Copies past a column's 32 bits leave what was written outside the batch.
    if (most <= static_cast<int64_t>(UINT32_MAX)) {
      b.maxCopies = std::max(b.maxCopies, static_cast<uint32_t>(most));
      b.offsets.push_back(static_cast<uint32_t>(at + alleles));
      return;
    }
  }
  // A locus no batch holds is added on its own, after those before it.
  if (batches_[filling_].loci() > 0) handOn();
  drain();
  for (int32_t p2 = 2; p2 <= npops_; ++p2)
    for (int32_t p1 = 1; p1 < p2; ++p1) pairs_[pairIndex(p1, p2)].addPair(locus, p1, p2);
}

void PairTally::handOn() {
  drain();
  Batch& b = batches_[filling_];
  b.dense = worthDense(b.maxCopies, b.loci());
  {
    std::lock_guard<std::mutex> lock(m_);
    filling_ ^= 1;
    nextRow_ = npops_;
    rowsLeft_ = npops_ - 1;
    working_ = rowsLeft_ > 0;
  }
  cv_.notify_all();
  Batch& next = batches_[filling_];
  next.offsets.resize(1);
  next.maxCopies = 0;
}

void PairTally::addTakenRow(std::unique_lock<std::mutex>& lock, Scratch& s) {
  const int32_t p2 = nextRow_--;
  const Batch& b = batches_[filling_ ^ 1];
  const bool skip = failed_;
  lock.unlock();
  bool ok = true;
  if (!skip) {
    try {
      addRow(b, p2, s);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  lock.lock();
  if (!ok) failed_ = true;
  if (--rowsLeft_ == 0) {
    working_ = false;
    cv_.notify_all();
  }
}

void PairTally::drain() {
  std::unique_lock<std::mutex> lock(m_);
  while (working_) {
    if (nextRow_ >= 2)
      addTakenRow(lock, scratch_[0]);
    else
      cv_.wait(lock);
  }
  if (failed_) throw std::bad_alloc();
}

void PairTally::workerLoop(size_t me) {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || (working_ && nextRow_ >= 2); });
    if (stopping_) return;
    addTakenRow(lock, scratch_[me]);
  }
}

void PairTally::finish() {
  if (npops_ >= 2) {
    if (batches_[filling_].loci() > 0) handOn();
    drain();
  }
  stop();
}

void PairTally::addRow(const Batch& b, int32_t p2, Scratch& s) {
  if (b.dense) {
    const uint32_t most = b.maxCopies;
    if (s.table.size() < denseEntries(most)) s.table.assign(denseEntries(most), 0);
    if (s.samples.size() < most + 1) s.samples.assign(most + 1, 0);
    if (s.rowUsed.size() < 2 * static_cast<size_t>(most) + 1)
      s.rowUsed.assign(2 * static_cast<size_t>(most) + 1, 0);
  }
  for (int32_t p1 = 1; p1 < p2; ++p1) {
    if (b.dense)
      addPairDense(b, p1, p2, s);
    else
      addPairDirect(b, p1, p2, s);
  }
}

void PairTally::addPairDense(const Batch& b, int32_t p1, int32_t p2, Scratch& s) {
  const uint32_t* c1 = b.copies.data() + static_cast<size_t>(p1 - 1) * slots_;
  const uint32_t* c2 = b.copies.data() + static_cast<size_t>(p2 - 1) * slots_;
  const uint32_t most = b.maxCopies;
  const size_t width = static_cast<size_t>(most) + 1;
  uint32_t* table = s.table.data();
  uint32_t* samples = s.samples.data();
  uint8_t* rowUsed = s.rowUsed.data();
  const uint32_t* offsets = b.offsets.data();
  int64_t informative = 0;
  const size_t loci = b.loci();
  for (size_t k = 0; k < loci; ++k) {
    const uint32_t o = offsets[k];
    const uint32_t alleles = offsets[k + 1] - o;
    if (alleles == 2) {
      const uint32_t x1 = c1[o], y1 = c1[o + 1], x2 = c2[o], y2 = c2[o + 1];
      const uint32_t K = x1 + x2, L = y1 + y2;
      if (K == 0 || L == 0) continue;  // one allele alone: no term
      const uint32_t N = K + L;
      ++informative;
      rowUsed[N] = 1;
      uint32_t* row = table + rowStart(N, width);
      uint32_t* first = row + K * width;
      ++first[x1];
      ++first[x2];
      uint32_t* second = row + L * width;
      ++second[y1];
      ++second[y2];
      ++samples[x1 + y1];
      ++samples[x2 + y2];
      continue;
    }
    uint32_t N = 0, shown = 0;
    for (uint32_t a = 0; a < alleles; ++a) {
      const uint32_t K = c1[o + a] + c2[o + a];
      N += K;
      shown += K > 0;
    }
    if (shown < 2) continue;
    ++informative;
    rowUsed[N] = 1;
    uint32_t* row = table + rowStart(N, width);
    uint32_t n1 = 0, n2 = 0;
    for (uint32_t a = 0; a < alleles; ++a) {
      const uint32_t K = c1[o + a] + c2[o + a];
      if (K == 0) continue;
      uint32_t* cell = row + K * width;
      ++cell[c1[o + a]];
      ++cell[c2[o + a]];
      n1 += c1[o + a];
      n2 += c2[o + a];
    }
    ++samples[n1];
    ++samples[n2];
  }

  // The counts go into the pair's histogram, and the table is left empty.
  // Counts at c = 0 (a population without the allele) and n = 0 are no
  // terms.  The frequency is made as pairTerms makes it: K and N are exact
  // in single precision, and K / N is rounded to it.
  CountHistogram& h = pairs_[pairIndex(p1, p2)];
  h.addInformativeLoci(informative);
  for (uint32_t N = 0; N <= 2 * most; ++N) {
    if (!rowUsed[N]) continue;
    rowUsed[N] = 0;
    uint32_t* row = table + rowStart(N, width);
    for (uint32_t K = 1; K < N; ++K) {
      const uint32_t* cell = row + K * width;
      const float p = static_cast<float>(static_cast<double>(K) / static_cast<double>(N));
      const uint32_t top = std::min(K, most);
      for (uint32_t c = 1; c <= top; ++c)
        if (cell[c] != 0) h.addAlleleTerm(alleleKey(p, c), cell[c]);
    }
    std::memset(row, 0, (static_cast<size_t>(N) + 1) * width * sizeof(uint32_t));
  }
  for (uint32_t n = 1; n <= most; ++n)
    if (samples[n] != 0) h.addSampleTerm(n, samples[n]);
  std::memset(samples, 0, width * sizeof(uint32_t));
}

void PairTally::addPairDirect(const Batch& b, int32_t p1, int32_t p2, Scratch& s) {
  const uint32_t* c1 = b.copies.data() + static_cast<size_t>(p1 - 1) * slots_;
  const uint32_t* c2 = b.copies.data() + static_cast<size_t>(p2 - 1) * slots_;
  CountHistogram& h = pairs_[pairIndex(p1, p2)];
  const size_t loci = b.loci();
  for (size_t k = 0; k < loci; ++k) {
    const uint32_t o = b.offsets[k];
    const uint32_t alleles = b.offsets[k + 1] - o;
    s.pair.resize(2 * static_cast<size_t>(alleles));
    for (uint32_t a = 0; a < alleles; ++a) {
      s.pair[2 * a] = c1[o + a];
      s.pair[2 * a + 1] = c2[o + a];
    }
    LocusView view;
    view.alleles = static_cast<int32_t>(alleles);
    view.populations = 2;
    view.counts = s.pair.data();
    s.terms.clear();
    h.pairTerms(view, 1, 2, s.terms);
    for (const uint64_t key : s.terms) h.addTerm(key);
  }
}
