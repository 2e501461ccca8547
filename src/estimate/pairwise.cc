// Pairwise estimates, each on a record of the two populations' counts,
// with the closed-form score and Brent's search, the pairs shared between
// the processor's cores.
#include "estimate/pairwise.h"

#include "estimate/data_summary.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "base/cores.h"
#include "base/memory.h"
#include "estimate/fast_estimate.h"
#include "estimate/fast_score.h"
#include "estimate/fast_search.h"
#include "estimate/tables.h"

namespace {

// Estimates the pairs out[next...] taken in turn until none is left.
// Returns false when memory cannot hold a pair's record.
bool estimatePairsOrThrow(const SampleData& d, std::vector<PairEstimate>& out,
                          std::atomic<size_t>& next, std::atomic<bool>& failed, double hint,
                          WorkProgress* progress) {
  int32_t room = 1;
  for (int l = 1; l <= d.nloci; ++l) room = std::max(room, d.nAlleles[l] + 1);
  SampleDataPtr pair = makeSampleData();
  if (!pair || !setDimensions(*pair, 2, d.nloci, room)) return false;
  for (int l = 1; l <= d.nloci; ++l) pair->nAlleles[l] = d.nAlleles[l];
  FastEstimateSpace space;
  for (size_t i = next++; i < out.size() && !failed; i = next++) {
    if (progress) progress->advanced("pairs", static_cast<int64_t>(i), static_cast<int64_t>(out.size()));
    PairEstimate& e = out[i];
    // The pair's counts under the whole record's allele numbers: an allele
    // that neither population shows has no copy and is never read.
    for (int l = 1; l <= d.nloci; ++l) {
      std::copy_n(d.count[e.p1][l], d.nAlleles[l] + 1, pair->count[1][l]);
      std::copy_n(d.count[e.p2][l], d.nAlleles[l] + 1, pair->count[2][l]);
    }
    // Sought near the whole record's estimate, the same for every pair, so
    // that no result depends on which thread took it.
    e.estimate = fastEstimateTheta(*pair, space, hint);
    if (e.estimate.status == EstimateStatus::OutOfMemory) return false;
  }
  return true;
}

// The same, memory refused anywhere in it being a false return: a helper
// thread must not let std::bad_alloc escape, which would end the process.
bool estimatePairs(const SampleData& d, std::vector<PairEstimate>& out,
                   std::atomic<size_t>& next, std::atomic<bool>& failed, double hint,
                   WorkProgress* progress) {
  try {
    return estimatePairsOrThrow(d, out, next, failed, hint, progress);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

std::vector<PairEstimate> pairwiseEstimates(const SampleData& d, WorkProgress* progress,
                                           std::string* why) {
  std::vector<PairEstimate> out;
  const size_t pairs =
      static_cast<size_t>(d.npops) * static_cast<size_t>(std::max(d.npops - 1, 0)) / 2;
  const auto refuse = [&](std::string words) {
    if (why) *why = std::move(words);
    return std::vector<PairEstimate>{};
  };
  if (pairs == 0) return refuse("--pairwise needs at least two populations");
  const std::string noMemory = "not enough memory for the pairwise estimates of " +
                               std::to_string(d.npops) + " populations (" +
                               std::to_string(pairs) + " pairs)";
  double hint = 0;
  try {
    if (pairs > memoryCeiling() / sizeof(PairEstimate)) throw std::bad_alloc();
    out.reserve(pairs);
    for (int32_t p1 = 1; p1 <= d.npops; ++p1)
      for (int32_t p2 = p1 + 1; p2 <= d.npops; ++p2) out.push_back(PairEstimate{p1, p2, {}});
    // The pairs' roots are sought first near the whole record's.
    FastEstimateSpace whole;
    buildScoreTerms(d, whole);
    const ScoreTerms& terms = whole.terms;
    const FastRoot root = fastRoot([&](double theta) { return terms.score(theta); });
    if (root.status == EstimateStatus::Estimated) hint = root.theta;
  } catch (const std::bad_alloc&) {
    return refuse(noMemory);
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const unsigned cores = std::min(usableCores(), 8u);
  const size_t helpers = std::min<size_t>(cores, out.size() / 64 + 1) - 1;
  std::vector<std::thread> threads;
  try {
    for (size_t h = 0; h < helpers; ++h)
      threads.emplace_back([&] {
        if (!estimatePairs(d, out, next, failed, hint, nullptr)) failed = true;
      });
  } catch (const std::exception&) {
    // Fewer threads (none could start, or memory refused one): the ones
    // started and this one share the pairs.
  }
  if (!estimatePairs(d, out, next, failed, hint, progress)) failed = true;
  for (std::thread& t : threads) t.join();
  if (failed) return refuse(noMemory);
  return out;
}

std::vector<PairEstimate> pairwiseEstimates(const DataSummary& s, WorkProgress* progress,
                                           std::string* why) {
  std::vector<PairEstimate> out;
  const int32_t n = s.npops();
  const int64_t pairs = static_cast<int64_t>(n) * (n - 1) / 2;
  if (s.pairsLost) {
    if (why)
      *why = "not enough memory for the pairwise estimates of " + std::to_string(n) +
             " populations (" + std::to_string(pairs) + " pairs)";
    return out;
  }
  if (n < 2 || !s.pairsKept) {
    if (why) *why = "the file has fewer than two populations";
    return out;
  }
  try {
    out.reserve(static_cast<size_t>(pairs));
  } catch (const std::bad_alloc&) {
    if (why) *why = "not enough memory for the pairs of " + std::to_string(n) + " populations";
    return {};
  }
  for (int32_t p1 = 1; p1 < n; ++p1)
    for (int32_t p2 = p1 + 1; p2 <= n; ++p2) {
      PairEstimate e;
      e.p1 = p1;
      e.p2 = p2;
      e.estimate = estimateTheta(s.pairs[DataSummary::pairIndex(p1, p2)]);
      out.push_back(e);
      if (progress) progress->advanced("pairs", static_cast<int64_t>(out.size()), pairs);
    }
  return out;
}
