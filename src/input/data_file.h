// The NEXUS data file reader: opens a file, reads its vurndata block into
// the sample record, and returns what it read or the first fault with its
// place.  It prints nothing: whoever calls it shows the progress and the
// fault in its own way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/read_errors.h"
#include "input/sample_data.h"

enum class Ploidy { Haploid, Diploid };

// What the format command declared and the matrix held.
struct MatrixSummary {
  int32_t npops = 0;
  int32_t nloci = 0;
  int64_t individuals = 0;  // rows of the matrix
  Ploidy ploidy = Ploidy::Haploid;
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
};

// Reads the named data file into `rec`, fresh from newSampleData.
// `progress` may be null.
ReadOutcome readDataFile(const char* fileName, SampleData& rec,
                         ReadProgress* progress);

// The same from an open descriptor that is read to its end and not closed
// (standard input); `fileName` is what faults name.
ReadOutcome readDataDescriptor(int fd, const char* fileName, SampleData& rec,
                               ReadProgress* progress);

// The same from bytes already in memory; `fileName` is what faults name.
ReadOutcome readDataBytes(const char* fileName, const unsigned char* data,
                          size_t size, SampleData& rec, ReadProgress* progress);
