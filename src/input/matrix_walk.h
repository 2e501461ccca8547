// Reading the rows of the genotype matrix from any place where a
// population's label or an individual's row starts: shared by the reader of
// the whole matrix and the readers of its parts, which read a large file on
// several cores at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "input/nexus_reader_state.h"

// What starts at a place of the matrix where reading can stop and resume.
enum class MatrixNext : uint8_t { Label, Row };

// A place where reading can stop and resume: just after a row's last token
// or a population's colon, or at the matrix's first label.
struct MatrixPlace {
  uint64_t offset = 0;
  MatrixNext next = MatrixNext::Label;
  bool operator==(const MatrixPlace& o) const { return offset == o.offset && next == o.next; }
};

// The allele number of a character not yet seen at a locus.
constexpr uint8_t kUnseen = 255;

// No place to stop at: read to the end of the matrix.
constexpr uint64_t kNoStop = UINT64_MAX;

struct MatrixState {
  ReaderState& r;
  const FormatSettings& f;
  SampleData& d;
  // The declared number of populations.  Population p (counted from the
  // start of what is read) is counted in the record's row p + rowShift, or
  // in row 0 beyond the declared number; individuals[p] (p <= npops) counts
  // its rows.
  int32_t npops;
  int rowShift;
  int64_t* individuals;
  // alleleNumber[l][c]: the allele number of character c at locus l,
  // kUnseen while c has not been seen there, and 0 for the missing symbol,
  // whose copies are counted in the unused element 0 of the row (cleared
  // once the matrix is read) so that a missing allele costs no test.
  // Replaces a search of the locus's allele characters with one lookup.  A
  // byte is enough: an allele is any byte but the six blanks, so a locus
  // has at most 250 numbers.
  uint8_t (*alleleNumber)[256];
  // rows[l]: the counts of the population being read at locus l, its allele
  // numbers side by side.
  int32_t** rows;
  int row = 0;  // the record's row for that population
};

// The record's row of population p.
inline int rowOf(const MatrixState& m, int64_t p) {
  return p <= m.npops ? static_cast<int>(p) + m.rowShift : 0;
}

// Where reading stands between two places.
struct WalkState {
  int64_t npopsRead = 0;  // labels read: the population being read
  int64_t total = 0;      // rows read
  MatrixNext next = MatrixNext::Label;
};

enum class WalkEnd {
  MatrixEnded,  // the last row's token ended with ';'
  Fault,        // recorded in m.r
  Stopped,      // at the first place at or after the offset asked
  Cancelled,
};

// Reads labels and rows from where m.r.in stands, a place of kind w.next,
// until the matrix ends, a fault, or the first place at or beyond `stopAt`;
// a set `cancel` also ends it, at a place.  A matrix may hold no more
// rows than `maxMatrixRows` (the first one too many is a fault).
WalkEnd walkMatrix(MatrixState& m, WalkState& w, uint64_t stopAt,
                   const std::atomic<bool>* cancel);
int64_t maxMatrixRows(const FormatSettings& f);
// Sets the allele numbers of `nloci` loci as nothing has been read.
void clearAlleleNumbers(uint8_t (*numbers)[256], int nloci, const FormatSettings& f);

// Reads the rows of the whole matrix from its first label (w at its start),
// on several cores when the file is large, with the outcome of walkMatrix
// to the end: the same record, counts, allele numbers, labels and first
// fault as one reader from start to end.
WalkEnd readMatrixRows(MatrixState& m, WalkState& w);

// For tests: read every matrix in parts that start looking for a row at
// these offsets (increasing), whatever its size and the cores; empty: choose
// by size and cores.
void setMatrixPartsForTests(std::vector<uint64_t> guesses);
// For tests: how many parts read on another core have been added so far.
uint64_t matrixPartsAddedForTests();
