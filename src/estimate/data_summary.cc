// Building the data set's summary as its loci stream past.
#include "estimate/data_summary.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "base/cores.h"
#include "base/memory.h"

// Only the unit size and whether pairs are kept pass into the summary here; `s_` is a reference,
// so the summary must outlive the builder.
SummaryBuilder::SummaryBuilder(DataSummary& into, SummaryPlan plan)
    : s_(into), plan_(std::move(plan)) {
  s_.unitSize = plan_.unitSize;
  s_.pairsKept = plan_.pairs;
}

void SummaryBuilder::population(int32_t number, const std::string& name) {
  // Numbers index the names directly, so the vector grows to number + 1, and slot 0 stays unused.
  if (static_cast<size_t>(number) >= s_.populations.size())
    s_.populations.resize(static_cast<size_t>(number) + 1);
  s_.populations[static_cast<size_t>(number)] = name;
}

void SummaryBuilder::sizePairs() {
  const int32_t n = s_.npops();
  // Pairs of n populations, n(n - 1)/2: four populations give 6; the max keeps n = 0 from going
  // negative.
  const size_t pairs = static_cast<size_t>(n) * static_cast<size_t>(std::max(n - 1, 0)) / 2;
  if (pairs == s_.pairs.size()) return;
  // A population named after loci came: the loci held go first, and the
  // tally starts again for the new number of pairs.
  if (tally_) {
    // The tally's held loci are added before it goes, so they are counted under the tables they
    // were batched for.
    tally_->finish();
    tally_.reset();
  }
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

SummaryBuilder::~SummaryBuilder() = default;

void SummaryBuilder::losePairs() {
  tally_.reset();
  s_.pairs = {};
  s_.pairsKept = false;
  s_.pairsLost = true;
}

// Calling sizePairs here still sizes the tables when no locus came or populations were named after
// the last one.
void SummaryBuilder::finish() {
  if (!s_.pairsKept) return;
  try {
    sizePairs();
    if (tally_) tally_->finish();
  } catch (const std::bad_alloc&) {
    // The whole histogram and units stay; only the pairs are given up.
    losePairs();
  }
}

// Returns an empty string on success, or a message when memory runs out.
std::string SummaryBuilder::locus(const LocusView& locus) {
  try {
    s_.whole.addLocus(locus);
    if (s_.pairsKept) {
      try {
        sizePairs();
        if (!tally_) {
          const unsigned cores = usableCores();
          const unsigned threads =
              plan_.threads > 0 ? std::min(static_cast<unsigned>(plan_.threads), cores) : cores;
          tally_ = std::make_unique<PairTally>(s_.pairs, s_.npops(), plan_.pairBatchLoci, threads);
        }
        tally_->add(locus);
      } catch (const std::bad_alloc&) {
        losePairs();
      }
    }
    if (s_.unitSize > 0) {
      // Loci without a place run along one unnamed chromosome.
      int32_t chrom = locus.chrom;
      int64_t index = 0;
      if (locus.pos > 0 && chrom >= 0) {
        // Positions start at 1: with unitSize 100, position 250 falls in unit (249)/100 = 2.
        index = (locus.pos - 1) / s_.unitSize;
      } else {
        chrom = 0;
        // `sites` still counts the loci before this one, so the 150th unplaced locus, with
        // unitSize 100, goes to unit 149/100 = 1.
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
  // Only loci handed on without a memory failure are counted.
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
  // Units per block: blockSize 1000 and unitSize 100 give 10, so units 0 to 9 form the first
  // block.
  const int64_t per = blockSize / s.unitSize;
  std::vector<size_t> order(s.units.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Stable sort by name; chromosomes without a name sort as the empty string and keep their number
  // order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string none;
    const std::string& x = a < s.chromosomes.size() ? s.chromosomes[a] : none;
    const std::string& y = b < s.chromosomes.size() ? s.chromosomes[b] : none;
    return x < y;
  });
  for (const size_t c : order) {
    int64_t current = -1;
    for (const auto& [index, unit] : s.units[c]) {
      // Map keys ascend, so a block starts whenever index / per changes, and stretches with no
      // units make no block.
      if (index / per != current) {
        current = index / per;
        blocks.emplace_back();
      }
      blocks.back().add(unit.grid);
    }
  }
  return blocks;
}
