// Counting one site's genotypes; see the header.
#include "input/genotype_tally.h"

#include <htslib/vcf.h>

#include <algorithm>

// Counts one site's genotypes per population into buffers that are reused from call to call. Each
// kept sample's copies are decoded, and each declared allele gets a row in `counts` when its first
// copy is called. The first sample with an undeclared allele, or with more than two copies, is
// recorded. All state is reset on entry, so successive sites can share one tally.
void tallyGenotypes(const int32_t* gt, int samples, int width, uint32_t alleles,
                    const TallyPlan& plan, GenotypeTally& t) {
  const std::vector<int32_t>& popOf = *plan.popOf;
  const size_t npops = static_cast<size_t>(plan.npops);
  if (t.rowOf.size() < alleles) t.rowOf.resize(alleles, -1);
  // Clears only the rows the previous site set, so `rowOf` returns to all -1 without a full sweep.
  for (const int32_t a : t.order) t.rowOf[static_cast<size_t>(a)] = -1;
  t.order.clear();
  t.copies.assign(static_cast<size_t>(samples), 0);
  t.calledCopies.assign(static_cast<size_t>(samples), 0);
  t.missing = t.total = 0;
  t.bad = -1;
  t.badIsAllele = false;
  t.badAllele = 0;
  t.badCopies = 0;
  int64_t missing = 0, total = 0;
  for (int s = 0; s < samples; ++s) {
    const int32_t p = popOf[static_cast<size_t>(s)];
    if (p == 0) continue;
    const int32_t* g = gt + static_cast<ptrdiff_t>(s) * width;
    int k = 0, called = 0;
    for (; k < width; ++k) {
      const int32_t v = g[k];
      if (v == bcf_int32_vector_end) break;
      if (v < 2) {  // a missing copy: "." (0 or 1 with phasing), or missing as a number
        ++missing;
        continue;
      }
      // Drops the phasing bit and the +1 offset: a value of 5 gives allele 1.
      const uint32_t a = static_cast<uint32_t>(v >> 1) - 1;
      if (a >= alleles) {
        if (t.bad < 0) {
          t.bad = s;
          t.badIsAllele = true;
          t.badAllele = a;
        }
        continue;
      }
      ++called;
      int32_t& r = t.rowOf[a];
      if (r < 0) {
        r = static_cast<int32_t>(t.order.size());
        t.order.push_back(static_cast<int32_t>(a));
        const size_t need = t.order.size() * npops;
        if (t.counts.size() < need) t.counts.resize(need);
        // `counts` keeps old sites' values, so a new row is zeroed before it is counted.
        std::fill(t.counts.begin() + static_cast<std::ptrdiff_t>(need - npops),
                  t.counts.begin() + static_cast<std::ptrdiff_t>(need), 0);
      }
      ++t.counts[static_cast<size_t>(r) * npops + static_cast<size_t>(p - 1)];
    }
    total += k;
    // Only the first problem is kept, so an undeclared allele found earlier takes precedence.
    if (k > 2 && t.bad < 0) {
      t.bad = s;
      t.badCopies = k;
    }
    // Clamped to 255 to fit `uint8_t`.
    t.copies[static_cast<size_t>(s)] = static_cast<uint8_t>(std::min(k, 255));
    if (called > 0) t.calledCopies[static_cast<size_t>(s)] = static_cast<uint8_t>(std::min(k, 255));
  }
  t.missing = missing;
  t.total = total;
}
