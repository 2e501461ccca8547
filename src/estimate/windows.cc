// Windows along each chromosome, each the sum of the units it covers.
#include "estimate/windows.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int64_t kLast = std::numeric_limits<int64_t>::max();

using Wide = __int128;

// Calls `window(start, first, last)` for every window that holds a unit of
// `units`, in order of start; [first, last) are its units.  Stops when
// `window` returns false.  Wide arithmetic, so that windows and steps near
// 2^63 positions do not wrap.
template <typename Window>
void eachWindow(const std::map<int64_t, SummaryUnit>& units, int64_t unit, int64_t size,
                int64_t step, Window window) {
  if (units.empty()) return;
  const Wide per = size / unit, stepUnits = step / unit;
  const Wide lastUnit = units.rbegin()->first;
  Wide k = 0;  // the window's number: it starts at 1 + k step
  for (;;) {
    const Wide from = k * stepUnits;  // its first unit
    if (from > lastUnit) return;
    const auto first = units.lower_bound(static_cast<int64_t>(from));
    if (first == units.end()) return;
    if (Wide{first->first} >= from + per) {
      // No unit here: on to the first window that holds the next one.
      const Wide need = Wide{first->first} - per + 1;  // the least first unit that holds it
      const Wide next = need <= 0 ? 0 : (need + stepUnits - 1) / stepUnits;
      k = next > k + 1 ? next : k + 1;
      continue;
    }
    const auto last = from + per > lastUnit ? units.end()
                                            : units.lower_bound(static_cast<int64_t>(from + per));
    if (!window(static_cast<int64_t>(1 + k * Wide{step}), first, last)) return;
    ++k;
  }
}

}  // namespace

uint64_t windowsWithSites(const DataSummary& s, int64_t size, int64_t step) {
  if (s.unitSize < 1 || size < 1 || step < 1) return 0;
  const Wide per = size / s.unitSize, stepUnits = step / s.unitSize;
  // The windows k that hold unit i are those from ceil((i - per + 1) /
  // step) to floor(i / step): the union of these ranges over the units,
  // in order, counts the windows.
  Wide n = 0;
  for (const auto& units : s.units) {
    Wide lo = 0, hi = -1;  // the range being joined
    for (const auto& [index, unit] : units) {
      const Wide need = Wide{index} - per + 1;
      const Wide a = need <= 0 ? 0 : (need + stepUnits - 1) / stepUnits;
      const Wide b = Wide{index} / stepUnits;
      if (b < a) continue;
      if (hi >= lo && a <= hi + 1) {
        if (b > hi) hi = b;
        continue;
      }
      if (hi >= lo) n += hi - lo + 1;
      lo = a;
      hi = b;
    }
    if (hi >= lo) n += hi - lo + 1;
    if (n > Wide{kMaxWindows}) return kMaxWindows + 1;
  }
  return static_cast<uint64_t>(n);
}

std::vector<WindowEstimate> windowEstimates(const DataSummary& s, int64_t size, int64_t step,
                                            WorkProgress* progress) {
  std::vector<WindowEstimate> out;
  const uint64_t total = windowsWithSites(s, size, step);
  if (total == 0 || total > kMaxWindows) return out;
  try {
    out.reserve(static_cast<size_t>(total));
    PoleGrid sum;
    for (size_t c = 0; c < s.units.size(); ++c) {
      eachWindow(s.units[c], s.unitSize, size, step, [&](int64_t start, auto first, auto last) {
        WindowEstimate w;
        w.chrom = static_cast<int32_t>(c);
        w.start = start;
        w.end = size - 1 > kLast - start ? kLast : start + (size - 1);
        sum.clear();
        int64_t sites = 0;
        for (auto u = first; u != last; ++u) {
          sum.add(u->second.grid);
          sites += u->second.sites;
        }
        w.sites = static_cast<int32_t>(std::min<int64_t>(sites, std::numeric_limits<int32_t>::max()));
        w.estimate = estimateTheta(sum);
        out.push_back(w);
        if (progress)
          progress->advanced("windows", static_cast<int64_t>(out.size()),
                             static_cast<int64_t>(total));
        return true;
      });
    }
  } catch (const std::bad_alloc&) {
    return {};
  }
  return out;
}
