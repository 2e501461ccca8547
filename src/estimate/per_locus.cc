// Per-locus estimates, each on a view of one locus of the record.
#include "estimate/per_locus.h"

#include <new>

std::vector<ThetaEstimate> perLocusEstimates(const SampleData& d, WorkProgress* progress) {
  std::vector<ThetaEstimate> out;
  try {
    out.resize(static_cast<size_t>(d.nloci));
  } catch (const std::bad_alloc&) {
    return out;
  }
  for (int l = 1; l <= d.nloci; ++l) {
    // A record of one locus that shares the whole record's counts: element
    // 1 of each of its arrays is locus l's.
    int32_t* chunk[2] = {nullptr, d.count.chunk[l]};
    int32_t room[2] = {0, d.count.room[l]};
    int64_t step[2] = {0, d.count.step[l]};
    int32_t alleles[2] = {0, d.nAlleles[l]};
    SampleData one;
    one.npops = d.npops;
    one.nloci = 1;
    one.nAlleles = alleles;
    one.count.chunk = chunk;
    one.count.room = room;
    one.count.step = step;
    out[static_cast<size_t>(l - 1)] = estimateTheta(one);
    if (progress) progress->advanced("loci", l, d.nloci);
  }
  return out;
}
