// Small sample records for the estimator tests, built from count tables.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <random>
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

// A record of `pops` populations at `loci` loci with up to 12 alleles,
// frequencies spread by a Dirichlet draw per population.
inline void randomRecord(SampleData& d, std::mt19937_64& rng, int pops, int loci, int copies) {
  setDimensions(d, pops, loci, 13);
  std::uniform_int_distribution<int> alleles(2, 12);
  std::gamma_distribution<double> gamma(0.7, 1.0);
  for (int l = 1; l <= loci; ++l) {
    d.nAlleles[l] = alleles(rng);
    for (int q = 1; q <= pops; ++q) {
      std::vector<double> w(static_cast<size_t>(d.nAlleles[l]));
      for (double& x : w) x = gamma(rng);
      std::discrete_distribution<int> pick(w.begin(), w.end());
      for (int a = 1; a <= d.nAlleles[l]; ++a) d.count[q][l][a] = 0;
      for (int k = 0; k < copies; ++k) ++d.count[q][l][1 + pick(rng)];
    }
  }
}

// A record that stresses the bound: one population with `huge` copies of
// which a single one is of a rare allele, others with few, and a locus of
// many alleles.
inline void stressRecord(SampleData& d, std::mt19937_64& rng, int huge) {
  setDimensions(d, 4, 3, 41);
  std::uniform_int_distribution<int> few(0, 6);
  d.nAlleles[1] = 3;
  d.nAlleles[2] = 40;
  d.nAlleles[3] = 2;
  for (int q = 1; q <= 4; ++q)
    for (int l = 1; l <= 3; ++l)
      for (int a = 1; a <= d.nAlleles[l]; ++a) d.count[q][l][a] = few(rng);
  d.count[1][1][1] = huge;
  d.count[1][1][2] = 1;
  d.count[2][3][1] = huge / 3;
}
