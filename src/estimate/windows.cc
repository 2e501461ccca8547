// Windows along each chromosome, each estimated on a view of its loci with
// the closed-form score.
#include "estimate/windows.h"

#include "estimate/fast_estimate.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {
constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
}  // namespace

std::vector<WindowEstimate> windowEstimates(const SampleData& d,
                                            const std::vector<SitePlace>& places,
                                            int32_t chromosomes, int64_t size, int64_t step,
                                            WorkProgress* progress) {
  std::vector<WindowEstimate> out;
  if (size < 1 || step < 1 || places.size() != static_cast<size_t>(d.nloci) + 1) return out;
  std::vector<int32_t> order;  // loci by chromosome, then position
  std::vector<int32_t*> chunk;
  std::vector<int32_t> room, alleles;
  std::vector<int64_t> stride;
  try {
    order.resize(static_cast<size_t>(d.nloci));
    for (int32_t l = 1; l <= d.nloci; ++l) order[static_cast<size_t>(l - 1)] = l;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const SitePlace& x = places[static_cast<size_t>(a)];
      const SitePlace& y = places[static_cast<size_t>(b)];
      return x.chrom != y.chrom ? x.chrom < y.chrom : x.pos < y.pos;
    });
    chunk.resize(static_cast<size_t>(d.nloci) + 1);
    room.resize(chunk.size());
    alleles.resize(chunk.size());
    stride.resize(chunk.size());
  } catch (const std::bad_alloc&) {
    return {};
  }
  const auto placeOf = [&](size_t i) -> const SitePlace& {
    return places[static_cast<size_t>(order[i])];
  };
  FastEstimateSpace space;
  double hint = 0;   // the last window's estimate: the next is sought near it
  size_t first = 0;  // the first locus of the current chromosome in `order`
  for (int32_t c = 0; c < chromosomes; ++c) {
    while (first < order.size() && placeOf(first).chrom < c) ++first;
    size_t last = first;  // one past the chromosome's loci
    while (last < order.size() && placeOf(last).chrom == c) ++last;
    if (first == last) continue;
    const int64_t lastPos = placeOf(last - 1).pos;
    size_t lo = first, hi = first;  // the window's loci: [lo, hi)
    // Starts 1, 1 + step, ... up to the last site; 0 once the next would
    // pass it (or overflow).
    for (int64_t start = 1; start > 0 && start <= lastPos;
         start = step > lastPos - start ? 0 : start + step) {
      // The end, without overflow for sizes near the limit of 64 bits.
      const int64_t end = size - 1 > kLast - start ? kLast : start + (size - 1);
      while (lo < last && placeOf(lo).pos < start) ++lo;
      if (hi < lo) hi = lo;
      while (hi < last && placeOf(hi).pos <= end) ++hi;
      if (lo == hi) {
        // No site here: on to the first window that holds the next one,
        // the least start + k step >= target = next - (size - 1), less the
        // loop's own step.  The next site lies past this window's end, so
        // target > start.
        if (lo == last) break;
        const int64_t target = placeOf(lo).pos - (size - 1);
        if (target - start > step) start += (target - start - 1) / step * step;
        continue;
      }
      // A record of the window's loci, sharing the counts.
      size_t m = 1;
      for (size_t i = lo; i < hi; ++i, ++m) {
        const int32_t l = order[i];
        chunk[m] = d.count.chunk[l];
        room[m] = d.count.room[l];
        stride[m] = d.count.step[l];
        alleles[m] = d.nAlleles[l];
      }
      SampleData view;
      view.npops = d.npops;
      view.nloci = static_cast<int32_t>(hi - lo);
      view.nAlleles = alleles.data();
      view.count.chunk = chunk.data();
      view.count.room = room.data();
      view.count.step = stride.data();
      WindowEstimate w;
      w.chrom = c;
      w.start = start;
      w.end = end;
      w.sites = view.nloci;
      w.estimate = fastEstimateTheta(view, space, hint);
      if (w.estimate.status == EstimateStatus::OutOfMemory) return {};
      if (w.estimate.status == EstimateStatus::Estimated) hint = w.estimate.theta;
      if (progress) progress->advanced("sites in windows", static_cast<int64_t>(hi), d.nloci);
      try {
        out.push_back(w);
      } catch (const std::bad_alloc&) {
        return {};
      }
    }
    first = last;
  }
  return out;
}
