// Looking over a record for what a user should check.
#include "input/data_review.h"

namespace {

// Names that usually mean a missing copy in some format or other.
bool looksMissing(const std::string& name) {
  for (const char* code : {"?", "0", "00", "000", "-9", "-", "N", "."})
    if (name == code) return true;
  return false;
}

}  // namespace

Inspection inspectData(const SampleData& d, const DataNames& names, const ReadOutcome& r) {
  Inspection in;
  const int ploidy = r.summary.ploidy == Ploidy::Diploid ? 2 : 1;
  in.missing.assign(static_cast<size_t>(d.nloci) + 1,
                    std::vector<int64_t>(static_cast<size_t>(d.npops) + 1, 0));
  for (int l = 1; l <= d.nloci; ++l) {
    const std::string& locus = names.loci[static_cast<size_t>(l)];
    if (d.nAlleles[l] == 1)
      in.warnings.push_back("locus " + locus + " has one allele: it says nothing about theta");
    if (d.nAlleles[l] == 0)
      in.warnings.push_back("locus " + locus + " has no copy at all");
    for (int p = 1; p <= d.npops; ++p) {
      int64_t copies = 0;
      for (int j = 1; j <= d.nAlleles[l]; ++j) copies += d.count[p][l][j];
      const int64_t individuals = r.individuals[static_cast<size_t>(p)];
      // With mixed ploidy the expected copies are not known either.
      in.missing[static_cast<size_t>(l)][static_cast<size_t>(p)] =
          individuals > 0 && !r.summary.mixedPloidy ? individuals * ploidy - copies : -1;
      if (copies == 0 && d.nAlleles[l] > 0)
        in.warnings.push_back("population " + names.populations[static_cast<size_t>(p)] +
                              " has no copy at locus " + locus);
    }
    for (int j = 1; j <= d.nAlleles[l]; ++j) {
      const std::string& allele = names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)];
      if (looksMissing(allele))
        in.warnings.push_back("allele " + allele + " at locus " + locus +
                              " is counted as an allele: if it marks missing data, declare it");
    }
  }
  return in;
}
