// Pairwise estimates, each on a record of the two populations' counts.
#include "estimate/pairwise.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

struct RecordDeleter {
  void operator()(SampleData* d) const { freeSampleData(d); }
};

}  // namespace

std::vector<PairEstimate> pairwiseEstimates(const SampleData& d) {
  std::vector<PairEstimate> out;
  try {
    out.reserve(static_cast<size_t>(d.npops) * static_cast<size_t>(std::max(d.npops - 1, 0)) / 2);
  } catch (const std::bad_alloc&) {
    return {};
  }
  int32_t room = 1;
  for (int l = 1; l <= d.nloci; ++l) room = std::max(room, d.nAlleles[l] + 1);
  for (int32_t p1 = 1; p1 <= d.npops; ++p1) {
    for (int32_t p2 = p1 + 1; p2 <= d.npops; ++p2) {
      // The pair's counts under the whole record's allele numbers: an allele
      // that neither population shows has no copy and is never read.
      std::unique_ptr<SampleData, RecordDeleter> pair(newSampleData());
      if (!pair || !setDimensions(*pair, 2, d.nloci, room)) return {};
      for (int l = 1; l <= d.nloci; ++l) {
        pair->nAlleles[l] = d.nAlleles[l];
        std::copy_n(d.count[p1][l], d.nAlleles[l] + 1, pair->count[1][l]);
        std::copy_n(d.count[p2][l], d.nAlleles[l] + 1, pair->count[2][l]);
      }
      out.push_back(PairEstimate{p1, p2, estimateTheta(*pair)});
    }
  }
  return out;
}
