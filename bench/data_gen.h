// A deterministic generator of large, valid vurndata files: the same
// parameters and seed always give the same bytes.
//
// Each locus has allele frequencies that fall off geometrically; each
// population draws its own frequencies around them, so the populations differ
// and the estimate of theta lies inside the search interval.  By default
// each population's frequencies are drawn afresh (populations far apart);
// with theta > 0 they scatter around the locus's own by a factor
// exp(3 N(0, 1) / sqrt(theta)): close to each other for a large theta, and
// the estimate comes out near theta (6.0, 19.9 and 90.4 for 5, 20 and 100
// on 20 populations of 500 haploids at 30 loci of 2 to 12 alleles).
// Haploid rows write their alleles together ("i17 ABCA...,") or apart
// ("i17 A B C A"), diploid rows one token per genotype ("i17 A/B C/C ...").
// The missing symbol is "?".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct DataParams {
  bool diploid = true;
  bool apart = false;     // haploid alleles written apart
  int pops = 99;          // 1..99
  int loci = 99;          // 1..99
  long individuals = 1000;  // per population
  int alleles = 8;        // allele types per locus, 1..49: the most
  int fewestAlleles = 0;  // 1..alleles: each locus draws its own count; 0: all `alleles`
  double missing = 0.02;  // share of allele copies written missing
  double theta = 0;       // closeness of the populations; 0: drawn afresh
  int label = 0;          // individuals' labels padded to this length
  uint64_t seed = 1;
};

namespace datagen {

constexpr char kSymbols[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvw";  // 49 symbols

struct Rng {  // splitmix64: small, fast and the same everywhere
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  uint32_t u32() { return static_cast<uint32_t>(next() >> 32); }
  double uniform() { return (next() >> 11) * 0x1p-53; }  // [0, 1)
  double normal() {  // Box-Muller
    const double u = 1 - uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

}  // namespace datagen

// Produces the file in pieces of about a megabyte: sink(text) is called with
// each piece in order.
template <typename Sink>
void generateData(const DataParams& prm, Sink&& sink) {
  using datagen::Rng;
  Rng rng{prm.seed * 0x2545f4914f6cdd1dULL + 12345};
  const long pops = prm.pops, loci = prm.loci, alleles = prm.alleles;
  // cumulative[(p * loci + l) * alleles + a]: thresholds on a 32-bit draw.
  std::vector<uint64_t> cumulative(static_cast<size_t>(pops * loci * alleles));
  const uint32_t missingThreshold =
      static_cast<uint32_t>(std::min(prm.missing * 4294967296.0, 4294967295.0));
  std::vector<long> shown(static_cast<size_t>(loci), alleles);  // allele types used
  for (long l = 0; l < loci; ++l) {
    const double decay = 0.55 + 0.4 * (rng.u32() / 4294967296.0);
    if (prm.fewestAlleles > 0)
      shown[l] = prm.fewestAlleles + static_cast<long>(rng.u32() % static_cast<uint32_t>(
                                                           alleles - prm.fewestAlleles + 1));
    const long kinds = shown[l];
    // The locus's own frequencies, drawn only when populations scatter
    // around them (so that the default files keep their bytes).
    std::vector<double> mean(static_cast<size_t>(kinds));
    double base = 1;
    for (long a = 0; prm.theta > 0 && a < kinds; ++a) {
      mean[a] = base * (0.4 + 1.2 * (rng.u32() / 4294967296.0));
      base *= decay;
    }
    for (long p = 0; p < pops; ++p) {
      std::vector<double> w(static_cast<size_t>(kinds));
      double total = 0;
      base = 1;
      for (long a = 0; a < kinds; ++a) {
        if (prm.theta > 0) {
          w[a] = mean[a] * std::exp(3 * rng.normal() / std::sqrt(prm.theta));
        } else {
          w[a] = base * (0.4 + 1.2 * (rng.u32() / 4294967296.0));
          base *= decay;
        }
        total += w[a];
      }
      double run = 0;
      for (long a = 0; a < alleles; ++a) {
        if (a < kinds) run += w[a] / total;
        cumulative[(p * loci + l) * alleles + a] =
            a + 1 >= kinds ? (1ULL << 32) : static_cast<uint64_t>(run * 4294967296.0);
      }
    }
  }
  auto draw = [&](long p, long l) -> char {
    if (missingThreshold && rng.u32() < missingThreshold) return '?';
    const uint64_t x = rng.u32();
    const uint64_t* c = &cumulative[(p * loci + l) * alleles];
    long a = 0;
    while (x >= c[a]) ++a;
    return datagen::kSymbols[a];
  };

  std::string out;
  out.reserve((1 << 20) + 4096);
  out += "#nexus\nbegin vurndata;\ndimensions npops=" + std::to_string(pops) +
         " nloci=" + std::to_string(loci) + ";\nformat ";
  out += prm.diploid ? "diploid missing=? separator=/;\n" : "haploid missing=?;\n";
  out += "locusallelelabels\n";
  for (long l = 1; l <= loci; ++l)
    out += std::to_string(l) + " loc" + std::to_string(l) + (l == loci ? ";\n" : ",\n");
  out += "matrix\n";
  for (long p = 0; p < pops; ++p) {
    out += "pop" + std::to_string(p + 1) + ":\n";
    for (long i = 0; i < prm.individuals; ++i) {
      const size_t start = out.size();
      out += 'i';
      out += std::to_string(i + 1);
      while (out.size() - start < static_cast<size_t>(prm.label)) out += 'x';
      out += ' ';
      for (long l = 0; l < loci; ++l) {
        if (prm.diploid) {
          if (l) out += ' ';
          out += draw(p, l);
          out += '/';
          out += draw(p, l);
        } else {
          if (l && prm.apart) out += ' ';
          out += draw(p, l);
        }
      }
      if (i + 1 == prm.individuals) out += p + 1 == pops ? ';' : ',';
      out += '\n';
      if (out.size() >= (1 << 20)) {
        sink(out);
        out.clear();
      }
    }
  }
  out += "end;\n";
  sink(out);
}
