// Walking a record's loci into a sink.
#include "input/record_loci.h"

#include <vector>

std::string handOnRecord(const SampleData& d, const DataNames& names, LocusSink& sink) {
  for (int32_t p = 1; p <= d.npops; ++p)
    sink.population(p, static_cast<size_t>(p) < names.populations.size()
                           ? names.populations[static_cast<size_t>(p)]
                           : std::string());
  for (size_t c = 0; c < names.chromosomes.size(); ++c)
    sink.chromosome(static_cast<int32_t>(c), names.chromosomes[c],
                    c < names.chromosomeLengths.size() ? names.chromosomeLengths[c] : 0);
  // Places are used only when there is one per locus plus the unused slot 0: with 2 loci, 3 places
  // are needed, and otherwise no locus gets a chromosome or position.
  const bool placed = names.places.size() == static_cast<size_t>(d.nloci) + 1;
  // These buffers are reused for every locus, and the view points into them, so what the sink is
  // given holds only during its locus call.
  std::vector<int64_t> counts;
  std::vector<std::string_view> alleleNames;
  const size_t np = static_cast<size_t>(d.npops);
  for (int32_t l = 1; l <= d.nloci; ++l) {
    const int32_t alleles = d.nAlleles[l];
    // Counts are laid out allele by allele: with 2 populations, allele 2 of population 1 goes to
    // index (2-1)*2+(1-1) = 2.
    counts.assign(static_cast<size_t>(alleles) * np, 0);
    for (int32_t a = 1; a <= alleles; ++a)
      for (int32_t p = 1; p <= d.npops; ++p)
        counts[static_cast<size_t>(a - 1) * np + static_cast<size_t>(p - 1)] = d.count[p][l][a];
    LocusView v;
    if (static_cast<size_t>(l) < names.loci.size()) v.name = names.loci[static_cast<size_t>(l)];
    if (placed) {
      v.chrom = names.places[static_cast<size_t>(l)].chrom;
      v.pos = names.places[static_cast<size_t>(l)].pos;
    }
    // Alleles the names do not cover (a record built by hand) are unnamed.
    alleleNames.assign(static_cast<size_t>(alleles), std::string_view());
    if (static_cast<size_t>(l) < names.alleles.size()) {
      const std::vector<std::string>& named = names.alleles[static_cast<size_t>(l)];
      // Allele names are indexed from 1, like the counts, so named[a] fills slot a-1.
      for (int32_t a = 1; a <= alleles && static_cast<size_t>(a) < named.size(); ++a)
        alleleNames[static_cast<size_t>(a - 1)] = named[static_cast<size_t>(a)];
    }
    v.alleleNames = alleleNames.data();
    v.alleles = alleles;
    v.populations = d.npops;
    v.counts = counts.data();
    // The sink's first refusal ends the walk, and later loci are not handed on.
    if (std::string why = sink.locus(v); !why.empty()) return why;
  }
  return {};
}
