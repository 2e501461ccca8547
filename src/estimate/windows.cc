// Windows along each chromosome, each estimated on a view of its loci with
// the closed-form score.
#include "estimate/windows.h"

#include "estimate/fast_estimate.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {
constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
}  // namespace

uint64_t windowsWithSites(const std::vector<SitePlace>& places, int32_t chromosomes, int64_t size,
                          int64_t step) {
  if (size < 1 || step < 1 || places.size() < 2 || chromosomes < 1) return 0;
  // The starts 1 + k step of the windows that hold a site at p lie in
  // [p - size + 1, p]: the union of these ranges over each chromosome's
  // sites, sorted by position, counts the windows.
  std::vector<std::pair<int32_t, int64_t>> sites;
  sites.reserve(places.size() - 1);
  for (size_t l = 1; l < places.size(); ++l)
    if (places[l].chrom >= 0 && places[l].chrom < chromosomes && places[l].pos >= 1)
      sites.emplace_back(places[l].chrom, places[l].pos);
  std::sort(sites.begin(), sites.end());
  // Starts in [lo, hi] (lo >= 1): those 1 + k step with k from
  // ceil((lo - 1) / step) to floor((hi - 1) / step).
  const auto starts = [step](int64_t lo, int64_t hi) -> uint64_t {
    const int64_t first = (lo - 1) / step + ((lo - 1) % step != 0), last = (hi - 1) / step;
    return last >= first ? static_cast<uint64_t>(last - first) + 1 : 0;
  };
  uint64_t n = 0;
  size_t i = 0;
  while (i < sites.size() && n <= kMaxWindows) {
    const int32_t c = sites[i].first;
    int64_t lo = 0, hi = -1;  // the range being joined
    for (; i < sites.size() && sites[i].first == c; ++i) {
      const int64_t p = sites[i].second;
      const int64_t from = p - 1 < size - 1 ? 1 : p - (size - 1);
      if (hi >= lo && from - 1 <= hi) {
        hi = p;
        continue;
      }
      if (hi >= lo) n += starts(lo, hi);
      lo = from;
      hi = p;
    }
    if (hi >= lo) n += starts(lo, hi);
  }
  return n > kMaxWindows ? kMaxWindows + 1 : n;
}

std::vector<WindowEstimate> windowEstimates(const SampleData& d,
                                            const std::vector<SitePlace>& places,
                                            int32_t chromosomes, int64_t size, int64_t step,
                                            WorkProgress* progress) {
  std::vector<WindowEstimate> out;
  if (size < 1 || step < 1 || places.size() != static_cast<size_t>(d.nloci) + 1) return out;
  if (windowsWithSites(places, chromosomes, size, step) > kMaxWindows) return out;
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
