// What every data file reader returns: the summary of what it read and the
// names it found, or the first fault with its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/data_names.h"
#include "input/read_errors.h"

enum class Ploidy { Haploid, Diploid };

// What the format command declared and the matrix held.
struct MatrixSummary {
  int32_t npops = 0;
  int32_t nloci = 0;
  int64_t individuals = 0;  // rows of the matrix
  // False for counts given as such (a count table, a sites-only VCF): the
  // individuals and their ploidy are then not known.
  bool individualsKnown = true;
  Ploidy ploidy = Ploidy::Haploid;
  bool mixedPloidy = false;  // haploid and diploid individuals both seen
  bool missingGiven = false;
  unsigned char missingSymbol = 0;
  bool separatorGiven = false;
  unsigned char separatorSymbol = 0;
};

// Told as the header is accepted, so that a caller can show progress in
// the order the file is read.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  virtual void headerAccepted() {}  // the first word was "#nexus"
  virtual void blockAccepted() {}   // the block is a vurndata block
};

struct ReadOutcome {
  bool ok = false;
  ReadFault fault;        // when not ok
  MatrixSummary summary;  // when ok
  DataNames names;        // when ok: the names of populations, loci and alleles
  // When ok: individuals of each population, [1..npops] (0: not known, as in
  // a count table).
  std::vector<int64_t> individuals{0};
  // When ok: what the reader left out or assumed, for the user to know
  // ("12 samples not in the population map were left out").
  std::vector<std::string> notes;
  // True when the loci went one by one to a sink as they were read
  // (readDataStreaming): `names` then holds the populations and the
  // chromosomes only, and the record was not touched.
  bool streamed = false;
};

// A refused file: `words` at line `line`, column `column` (both from 1; a
// line of 0 has no place).
ReadOutcome faultAt(uint64_t line, uint64_t column, std::string words);
