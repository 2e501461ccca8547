// What the NEXUS reader's header reader hands to its matrix reader: the open
// input, the token buffer, the record, the settings of the format command,
// and where a fault or the summary goes.
#pragma once

#include "input/nexus_reader.h"
#include "input/data_input.h"
#include "input/read_errors.h"
#include "input/sample_data.h"

struct FormatSettings {
  Ploidy ploidy = Ploidy::Haploid;
  unsigned char missingSymbol = 0;
  bool missingGiven = false;
  unsigned char separatorSymbol = 0;
  bool separatorGiven = false;
};

struct ReaderState {
  DataInput in;
  Token token;  // the last token read; messages quote it
  SampleData* rec = nullptr;
  const char* fileName = "";
  ReadOutcome* outcome = nullptr;
  // False for a part of the matrix read on another core: its fault only
  // sends the reading of that part back to the first core, so finding its
  // place (reading the file again from the start) would be wasted.
  bool placeFaults = true;
};

// Records a fault at `offset` in the file and returns false.  When the
// operating system refused a read, the file was not read to its end, so that
// is what is recorded instead of whatever the missing bytes caused.
bool failAt(ReaderState& r, uint64_t offset, FaultKind kind, const std::string& text = "",
            int64_t a = 0, int64_t b = 0);

// The same at the start of the last item read.
inline bool fail(ReaderState& r, FaultKind kind, const std::string& text = "",
                 int64_t a = 0, int64_t b = 0) {
  return failAt(r, r.in.itemAt, kind, text, a, b);
}

// Reads the genotype matrix, its closing "end;" and checks the number of
// populations, then fills the summary.  The input stands just after the
// last locus label.  Returns false after recording a fault.
bool readGenotypeMatrix(ReaderState& r, const FormatSettings& format);
