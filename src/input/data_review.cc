// Looking over a record for what a user should check.
#include "input/data_review.h"

#include "input/record_loci.h"

#include <string_view>

namespace {

// Names that usually mean a missing copy in some format or other.
bool looksMissing(std::string_view name) {
  // The codes are matched whole, so a name such as "NN" or "?1" is not taken for a missing code.
  for (const char* code : {"?", "0", "00", "000", "-9", "-", "N", "."})
    if (name == code) return true;
  return false;
}

// "1 more locus has", "1200 more loci have".
std::string moreLoci(int64_t n) {
  return std::to_string(n) + (n == 1 ? " more locus has" : " more loci have");
}

}  // namespace

// Grows the table to fit any number, so populations may be named in any order; a skipped number
// keeps an empty name, yet locus() still checks it as a population.
void LocusReview::population(int32_t number, const std::string& name) {
  if (static_cast<size_t>(number) >= populations_.size())
    populations_.resize(static_cast<size_t>(number) + 1);
  populations_[static_cast<size_t>(number)] = name;
}

// Counts every call of its kind, listed or not, and returns true only for the first kListed of
// them; warnings() reports the rest by that count.
bool LocusReview::listing(Kind kind) { return ++counts_[kind] <= kListed; }

std::string LocusReview::locus(const LocusView& v) {
  // The words are made only for the warnings listed: a file may have
  // millions of loci, each with thousands of populations to warn of.
  const std::string_view locus = v.name;
  // A locus of 0 alleles skips the population check below, so it gives one NoCopy warning rather
  // than one per population.
  if (v.alleles == 1 && listing(OneAllele))
    listed_.emplace_back(OneAllele, "locus " + std::string(locus) +
                                        " has one allele: it says nothing about theta");
  if (v.alleles == 0 && listing(NoCopy))
    listed_.emplace_back(NoCopy, "locus " + std::string(locus) + " has no copy at all");
  if (v.alleles > 0) {
    // Counts are laid out allele by allele: with 3 populations, allele 2 of population 1 is at 2 *
    // 3 + 0 = 6; the search stops at the first copy found, and a population numbered past
    // v.populations counts as empty.
    for (int32_t p = 1; p < static_cast<int32_t>(populations_.size()); ++p) {
      int64_t copies = 0;
      if (p <= v.populations)
        for (int32_t a = 0; a < v.alleles && copies == 0; ++a)
          copies += v.counts[static_cast<size_t>(a) * static_cast<size_t>(v.populations) +
                             static_cast<size_t>(p - 1)];
      // The && calls listing() only for an empty population, so the EmptyPopulation count holds
      // only those pairs.
      if (copies == 0 && listing(EmptyPopulation))
        listed_.emplace_back(EmptyPopulation, "population " + populations_[static_cast<size_t>(p)] +
                                                  " has no copy at locus " + std::string(locus));
    }
  }
  for (int32_t a = 0; a < v.alleles && v.alleleNames; ++a)
    if (looksMissing(v.alleleNames[a]) && listing(MissingLike))
      listed_.emplace_back(MissingLike, "allele " + std::string(v.alleleNames[a]) + " at locus " +
                                            std::string(locus) +
                                            " is counted as an allele: if it marks missing "
                                            "data, declare it");
  return {};
}

// The listed warnings come first, in the order the loci gave them, then one line per kind for
// those past the limit; a declared missing code drops MissingLike from both.
std::vector<std::string> LocusReview::warnings(bool missingDeclared) const {
  std::vector<std::string> all;
  for (const auto& [kind, words] : listed_)
    if (!(missingDeclared && kind == MissingLike)) all.push_back(words);
  const auto more = [&](Kind kind, const std::string& what) {
    if (missingDeclared && kind == MissingLike) return;
    if (counts_[kind] > kListed) all.push_back(moreLoci(counts_[kind] - kListed) + " " + what);
  };
  more(OneAllele, "one allele: they say nothing about theta");
  more(NoCopy, "no copy at all");
  // Counted by population and locus, as they are listed.
  if (const int64_t n = counts_[EmptyPopulation] - kListed; n > 0)
    all.push_back(std::to_string(n) + (n == 1 ? " more population has" : " more populations have") +
                  " no copy at a locus (counted once per locus)");
  more(MissingLike, "an allele named like a missing code counted as an allele");
  return all;
}

std::vector<std::string> dataWarnings(const SampleData& d, const DataNames& names,
                                      bool missingDeclared) {
  LocusReview review;
  handOnRecord(d, names, review);
  return review.warnings(missingDeclared);
}

Inspection inspectData(const SampleData& d, const DataNames& names, const ReadOutcome& r) {
  Inspection in;
  const int ploidy = r.summary.ploidy == Ploidy::Diploid ? 2 : 1;
  // Row 0 and column 0 stay 0, so loci and populations index from 1, as in the record.
  in.missing.assign(static_cast<size_t>(d.nloci) + 1,
                    std::vector<int64_t>(static_cast<size_t>(d.npops) + 1, 0));
  for (int l = 1; l <= d.nloci; ++l) {
    for (int p = 1; p <= d.npops; ++p) {
      int64_t copies = 0;
      for (int j = 1; j <= d.nAlleles[l]; ++j) copies += d.count[p][l][j];
      const int64_t individuals = r.individuals[static_cast<size_t>(p)];
      // With mixed ploidy the expected copies are not known either.
      in.missing[static_cast<size_t>(l)][static_cast<size_t>(p)] =
          individuals > 0 && !r.summary.mixedPloidy ? individuals * ploidy - copies : -1;
    }
  }
  // Runs a second, separate pass over the whole record through handOnRecord.
  in.warnings = dataWarnings(d, names, r.summary.missingGiven);
  return in;
}
