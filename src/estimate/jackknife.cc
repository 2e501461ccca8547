// The delete-one-locus jackknife, on views of the record without one locus.
#include "estimate/jackknife.h"

#include <cmath>
#include <new>
#include <vector>

JackknifeResult jackknifeTheta(const SampleData& d) {
  JackknifeResult r;
  r.loci = d.nloci;
  if (d.nloci < 2) return r;
  std::vector<int32_t*> chunk;
  std::vector<int32_t> room, alleles;
  std::vector<int64_t> step;
  std::vector<double> left;
  try {
    chunk.resize(static_cast<size_t>(d.nloci));
    room.resize(chunk.size());
    alleles.resize(chunk.size());
    step.resize(chunk.size());
    left.reserve(chunk.size());
  } catch (const std::bad_alloc&) {
    return r;
  }
  for (int out = 1; out <= d.nloci; ++out) {
    // A record of every locus but `out`, sharing the whole record's counts.
    size_t n = 1;
    for (int l = 1; l <= d.nloci; ++l) {
      if (l == out) continue;
      chunk[n] = d.count.chunk[l];
      room[n] = d.count.room[l];
      step[n] = d.count.step[l];
      alleles[n] = d.nAlleles[l];
      ++n;
    }
    SampleData rest;
    rest.npops = d.npops;
    rest.nloci = d.nloci - 1;
    rest.nAlleles = alleles.data();
    rest.count.chunk = chunk.data();
    rest.count.room = room.data();
    rest.count.step = step.data();
    const ThetaEstimate e = estimateTheta(rest);
    if (e.status != EstimateStatus::Estimated) return r;
    left.push_back(e.theta);
  }
  double mean = 0;
  for (double t : left) mean += t;
  mean /= static_cast<double>(left.size());
  double squares = 0;
  for (double t : left) squares += (t - mean) * (t - mean);
  const double L = static_cast<double>(d.nloci);
  r.se = std::sqrt((L - 1) / L * squares);
  r.known = true;
  return r;
}
