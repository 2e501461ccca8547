// What a data file was read as, for a user to check before trusting a
// number: each population's individuals and copies, each locus's alleles,
// the missing copies, and what looks like a mistake.
//
// The warnings are made one locus at a time by a LocusReview, so that a
// reader that hands loci on as it reads them (locus_sink.h) warns of the
// same things, in the same words, as a record held whole.  Every command
// shows them: inspect in its report, the estimates beside their row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/data_names.h"
#include "input/locus_sink.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// The warnings of the loci shown to it, in order.  Of each kind the first
// kListed are worded one by one; the others are counted in one warning at
// the end ("1200 more loci have one allele"), so that a genome of
// monomorphic sites gives a few lines, not millions.
class LocusReview : public LocusSink {
 public:
  static constexpr int64_t kListed = 20;

  // Population `number` (1, 2, ...) is called `name`: before a locus that
  // names it.
  void population(int32_t number, const std::string& name) override;
  void chromosome(int32_t, const std::string&, int64_t) override {}
  // One locus's counts: a locus with one allele, or none; a population
  // with no copy at it; an allele named like a missing code (?, 0, 00,
  // 000, -9, -, N, .) counted as an allele.
  std::string locus(const LocusView& locus) override;
  // The warnings so far, the counted ones last.  Where the file declares
  // its missing code (a NEXUS format's missing=), alleles named like
  // another format's missing code are what the file says they are, and
  // are not warned of.
  std::vector<std::string> warnings(bool missingDeclared = false) const;

 private:
  enum Kind { OneAllele, NoCopy, EmptyPopulation, MissingLike, Kinds };
  // Counts one warning of `kind`; true while it is among those listed.
  bool listing(Kind kind);

  std::vector<std::string> populations_{""};
  std::vector<std::pair<Kind, std::string>> listed_;
  int64_t counts_[Kinds] = {};
};

// The warnings of a record as read, locus by locus through a LocusReview.
std::vector<std::string> dataWarnings(const SampleData& d, const DataNames& names,
                                      bool missingDeclared);

struct Inspection {
  // missing[l][p]: copies expected from the individuals and ploidy but not
  // seen, or -1 when the individuals are not known (a count table).
  std::vector<std::vector<int64_t>> missing;
  std::vector<std::string> warnings;  // dataWarnings'
};

// Looks over a record as read: its missing copies and its warnings.
Inspection inspectData(const SampleData& d, const DataNames& names, const ReadOutcome& r);
