// Building the data set's summary as its loci stream past.
#include "estimate/data_summary.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <numeric>

#include "base/cores.h"
#include "base/memory.h"

SummaryBuilder::SummaryBuilder(DataSummary& into, SummaryPlan plan)
    : s_(into), plan_(std::move(plan)) {
  s_.unitSize = plan_.unitSize;
  s_.pairsKept = plan_.pairs;
}

void SummaryBuilder::population(int32_t number, const std::string& name) {
  if (static_cast<size_t>(number) >= s_.populations.size())
    s_.populations.resize(static_cast<size_t>(number) + 1);
  s_.populations[static_cast<size_t>(number)] = name;
}

void SummaryBuilder::sizePairs() {
  const int32_t n = s_.npops();
  const size_t pairs = static_cast<size_t>(n) * static_cast<size_t>(std::max(n - 1, 0)) / 2;
  if (pairs == s_.pairs.size()) return;
  // A population named after loci came: what is held back goes first, and
  // is held again for the new number of pairs.
  if (helper_.joinable() && !stopHelper()) throw std::bad_alloc();
  for (size_t i = 0; i < heldCount_.size(); ++i) flushPair(i, scratchMine_);
  held_ = {};
  heldCount_ = {};
  // Empty tables alone past the memory the process may hold are given up
  // now rather than after growing towards it.
  if (pairs > memoryCeiling() / sizeof(CountHistogram)) throw std::bad_alloc();
  s_.pairs.resize(pairs);
}

void SummaryBuilder::chromosome(int32_t number, const std::string& name, int64_t length) {
  const size_t at = static_cast<size_t>(number);
  if (at >= s_.chromosomes.size()) {
    s_.chromosomes.resize(at + 1);
    s_.chromosomeLengths.resize(at + 1, 0);
  }
  s_.chromosomes[at] = name;
  s_.chromosomeLengths[at] = length;
  s_.placed = true;
}

SummaryBuilder::~SummaryBuilder() {
  if (helper_.joinable()) stopHelper();
}

void SummaryBuilder::losePairs() {
  if (helper_.joinable()) stopHelper();
  s_.pairs = {};
  s_.pairsKept = false;
  s_.pairsLost = true;
  held_ = {};
  heldCount_ = {};
}

void SummaryBuilder::flushPair(size_t i, PairScratch& scratch) {
  const uint64_t* t = held_.data() + i * pairRoom_;
  CountHistogram& h = s_.pairs[i];
  // A pair's copies at a locus take few values, and make a third of its
  // terms: they are counted here and added once each.
  std::vector<uint64_t>& small = scratch.small;
  if (small.empty()) small.assign(kSmallCopies, 0);
  for (uint32_t k = 0; k < heldCount_[i]; ++k) {
    const uint64_t key = t[k];
    if (key < kSmallCopies) {
      if (small[key]++ == 0) scratch.touched.push_back(static_cast<uint32_t>(key));
    } else {
      h.addTerm(key);
    }
  }
  for (const uint32_t n : scratch.touched) {
    h.addSampleTerm(n, small[n]);
    small[n] = 0;
  }
  scratch.touched.clear();
  heldCount_[i] = 0;
}

void SummaryBuilder::holdPairs(const LocusView& locus, int32_t from, int32_t to,
                               PairScratch& scratch) {
  for (int32_t p2 = from; p2 < to; ++p2)
    for (int32_t p1 = 1; p1 < p2; ++p1) {
      const size_t i = DataSummary::pairIndex(p1, p2);
      scratch.terms.clear();
      s_.pairs[i].pairTerms(locus, p1, p2, scratch.terms);
      for (const uint64_t key : scratch.terms) {
        if (heldCount_[i] == pairRoom_) flushPair(i, scratch);
        held_[i * pairRoom_ + heldCount_[i]++] = key;
      }
    }
}

void SummaryBuilder::startHelper() {
  const int32_t n = s_.npops();
  const unsigned cores = usableCores();
  const unsigned threads =
      plan_.threads > 0 ? std::min(static_cast<unsigned>(plan_.threads), cores) : cores;
  if (threads < 2 || n < 4) return;
  // The pairs of p2 below m number (m - 1)(m - 2) / 2: about half of all.
  const int64_t all = static_cast<int64_t>(n) * (n - 1) / 2;
  int32_t m = 2;
  while (m < n && static_cast<int64_t>(m) * (m - 1) / 2 <= all / 2) ++m;
  helperFrom_ = m;
  helperTo_ = n + 1;
  stopping_ = false;
  helperFailed_ = false;
  handedFull_ = false;
  filling_.count = handed_.count = 0;
  try {
    helper_ = std::thread(&SummaryBuilder::helperLoop, this);
  } catch (const std::system_error&) {
    // No thread: this one adds every pair.
  }
}

void SummaryBuilder::handToHelper(const LocusView& locus) {
  constexpr size_t kBatch = 64;
  if (filling_.loci.size() < kBatch) filling_.loci.resize(kBatch);
  HeldLocus& h = filling_.loci[filling_.count];
  const size_t values = static_cast<size_t>(locus.alleles) * static_cast<size_t>(locus.populations);
  h.counts.assign(locus.counts, locus.counts + values);
  h.alleles = locus.alleles;
  h.populations = locus.populations;
  if (++filling_.count < kBatch) return;
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return !handedFull_; });
  std::swap(filling_, handed_);
  handedFull_ = true;
  filling_.count = 0;
  cv_.notify_all();
}

bool SummaryBuilder::stopHelper() {
  {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !handedFull_; });
    if (filling_.count > 0) {
      std::swap(filling_, handed_);
      handedFull_ = true;
      filling_.count = 0;
      cv_.notify_all();
      cv_.wait(lock, [&] { return !handedFull_; });
    }
    stopping_ = true;
    cv_.notify_all();
  }
  helper_.join();
  stopping_ = false;
  return !helperFailed_;
}

void SummaryBuilder::helperLoop() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return handedFull_ || stopping_; });
    if (!handedFull_) return;
    lock.unlock();
    if (!helperFailed_) {
      try {
        for (size_t k = 0; k < handed_.count; ++k) {
          const HeldLocus& h = handed_.loci[k];
          LocusView view;
          view.alleles = h.alleles;
          view.populations = h.populations;
          view.counts = h.counts.data();
          holdPairs(view, helperFrom_, helperTo_, scratchHelper_);
        }
      } catch (const std::bad_alloc&) {
        helperFailed_ = true;  // read once the helper has stopped
      }
    }
    lock.lock();
    handed_.count = 0;
    handedFull_ = false;
    cv_.notify_all();
  }
}

void SummaryBuilder::finish() {
  if (!s_.pairsKept) return;
  try {
    sizePairs();
    if (helper_.joinable() && !stopHelper()) throw std::bad_alloc();
    for (size_t i = 0; i < heldCount_.size(); ++i) flushPair(i, scratchMine_);
  } catch (const std::bad_alloc&) {
    losePairs();
  }
}

std::string SummaryBuilder::locus(const LocusView& locus) {
  try {
    s_.whole.addLocus(locus);
    if (s_.pairsKept) {
      try {
        sizePairs();
        // The plan's terms held in all (16 MiB by default), at least 64 a
        // pair; with more pairs than 2^15, each site's terms are added at
        // once.
        const size_t pairs = s_.pairs.size();
        if (heldCount_.empty() && pairs > 0 && pairs <= (size_t{1} << 15) &&
            plan_.heldPairTerms > 0) {
          pairRoom_ = std::max<size_t>(64, plan_.heldPairTerms / pairs);
          held_.resize(pairs * pairRoom_);
          heldCount_.assign(pairs, 0);
          startHelper();
        }
        if (heldCount_.empty()) {
          for (int32_t p2 = 2; p2 <= s_.npops(); ++p2)
            for (int32_t p1 = 1; p1 < p2; ++p1)
              s_.pairs[DataSummary::pairIndex(p1, p2)].addPair(locus, p1, p2);
        } else {
          int32_t to = s_.npops() + 1;
          if (helper_.joinable()) {
            handToHelper(locus);
            to = helperFrom_;
          }
          holdPairs(locus, 2, to, scratchMine_);
        }
      } catch (const std::bad_alloc&) {
        losePairs();
      }
    }
    if (s_.unitSize > 0) {
      // Loci without a place run along one unnamed chromosome.
      int32_t chrom = locus.chrom;
      int64_t index = 0;
      if (locus.pos > 0 && chrom >= 0) {
        index = (locus.pos - 1) / s_.unitSize;
      } else {
        chrom = 0;
        index = s_.sites / s_.unitSize;
      }
      if (static_cast<size_t>(chrom) >= s_.units.size())
        s_.units.resize(static_cast<size_t>(chrom) + 1);
      SummaryUnit& u = s_.units[static_cast<size_t>(chrom)][index];
      ++u.sites;
      u.grid.addLocus(locus, scratch_);
    }
    if (plan_.perLocus) plan_.perLocus(locus, estimateLocus(locus, locusScore_));
  } catch (const std::bad_alloc&) {
    return "not enough memory for the summary of the data";
  }
  ++s_.sites;
  return {};
}

ThetaEstimate estimateLocus(const LocusView& locus, HistogramScore& score) {
  score.assignLocus(locus);
  return estimateTheta(score);
}

std::vector<PoleGrid> blockGrids(const DataSummary& s, int64_t blockSize) {
  std::vector<PoleGrid> blocks;
  if (s.unitSize < 1 || blockSize < s.unitSize) return blocks;
  const int64_t per = blockSize / s.unitSize;
  std::vector<size_t> order(s.units.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string none;
    const std::string& x = a < s.chromosomes.size() ? s.chromosomes[a] : none;
    const std::string& y = b < s.chromosomes.size() ? s.chromosomes[b] : none;
    return x < y;
  });
  for (const size_t c : order) {
    int64_t current = -1;
    for (const auto& [index, unit] : s.units[c]) {
      if (index / per != current) {
        current = index / per;
        blocks.emplace_back();
      }
      blocks.back().add(unit.grid);
    }
  }
  return blocks;
}
