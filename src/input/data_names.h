// The names that a data file gives to what the record only numbers: its
// populations, its loci and, at each locus, its alleles, all indexed from 1
// like the record (element 0 unused).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a site lies: on chromosomes[chrom], at position pos (from 1).
struct SitePlace {
  int32_t chrom = 0;
  int64_t pos = 0;
};

struct DataNames {
  std::vector<std::string> populations{""};
  std::vector<std::string> loci{""};
  std::vector<std::vector<std::string>> alleles{{}};  // alleles[l][j]
  // For files that place their sites (VCF, BCF): places[l] for each locus,
  // and the chromosomes' names in order of first appearance.  Empty for
  // the other formats.
  std::vector<SitePlace> places;
  std::vector<std::string> chromosomes;
  // Their lengths from the header (VCF ##contig=<ID=..,length=..>), in the
  // same order; 0 where the header gives none.
  std::vector<int64_t> chromosomeLengths;
};
