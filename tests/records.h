// Small sample records for the estimator tests, built from count tables.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "input/sample_data.h"

// Fills `d` for one locus per entry of `loci`; each locus lists, for each
// population, its counts by allele number.  All loci have the same number of
// populations.  Lays the record out afresh.
inline void setCounts(
    SampleData& d,
    std::initializer_list<std::vector<std::vector<int>>> loci) {
  size_t alleles = 0;
  int npops = 0;
  for (const auto& locus : loci) {
    npops = static_cast<int>(locus.size());
    for (const auto& pop : locus) alleles = std::max(alleles, pop.size());
  }
  setDimensions(d, npops, static_cast<int>(loci.size()), static_cast<int>(alleles) + 1);
  int l = 0;
  for (const auto& locus : loci) {
    ++l;
    int p = 0;
    for (const auto& pop : locus) {
      ++p;
      d.nAlleles[l] = static_cast<int>(pop.size());
      for (size_t j = 0; j < pop.size(); ++j)
        d.count[p][l][j + 1] = pop[j];
    }
  }
}
