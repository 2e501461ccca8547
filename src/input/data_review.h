// What a data file was read as, for a user to check before trusting a
// number: each population's individuals and copies, each locus's alleles,
// the missing copies, and what looks like a mistake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/data_names.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

struct Inspection {
  // missing[l][p]: copies expected from the individuals and ploidy but not
  // seen, or -1 when the individuals are not known (a count table).
  std::vector<std::vector<int64_t>> missing;
  std::vector<std::string> warnings;
};

// Looks over a record as read.  Warnings: a locus with one allele; a
// population with no copy at a locus; an allele named like a missing code
// (?, 0, 00, 000, -9, -, N, .) counted as an allele.
Inspection inspectData(const SampleData& d, const DataNames& names, const ReadOutcome& r);
