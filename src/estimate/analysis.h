// One file through the command line's path: read it without printing,
// estimate theta, and describe the outcome as one result row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "estimate/work_progress.h"
#include "input/read_data.h"
#include "input/sample_data.h"

// One estimate beside the main one: of a locus alone.
struct PartResult {
  std::string name;        // the locus
  bool estimated = false;  // theta, se and F are known
  double theta = 0, se = 0, F = 0;
  std::string status;
};

// One window along a chromosome (inputs with positions).
struct WindowResult {
  std::string chrom;
  int64_t start = 0, end = 0;  // 1-based, inclusive
  int32_t sites = 0;           // sites of the file within the window
  PartResult result;           // its name is unused
};

// One point of the composite log-likelihood over theta, for pictures.
struct CurvePoint {
  double theta = 0;
  double logLikelihood = 0;  // less the curve's greatest value
};

// One pair of populations' estimate.
struct PairResult {
  std::string population1, population2;
  int32_t index1 = 0, index2 = 0;  // their numbers in the file, from 1
  PartResult result;  // its name is unused
};

// The statistics asked for beside the main estimate.
struct StatisticsAsked {
  bool perLocus = false;
  bool pairwise = false;
  bool jackknife = false;
  int32_t bootstrap = 0;  // replicates; 0: none
  uint64_t seed = 1;
  double level = 0.95;
  int64_t windowSize = 0;  // --window SIZE[:STEP]; 0: none
  int64_t windowStep = 0;
  bool curve = false;      // the log-likelihood curve, for --plot
  // --block SIZE: jackknife and bootstrap resample blocks of SIZE positions
  // (or, without positions, SIZE sites) instead of single loci; 0: loci.
  int64_t blockSize = 0;
  // Threads the statistics may use (--threads; 0: every core the process
  // may use): --pairwise shares its pairs among them.
  int threads = 0;
  // With perLocus: when given, each locus's row is handed here as it is
  // made, in file order, instead of being kept in the result row.
  std::function<void(const PartResult&)> perLocusRows;
};

struct ResultRow {
  std::string file;       // as given on the command line
  bool read = false;      // populations, loci and individuals are known
  int32_t populations = 0;
  int32_t loci = 0;
  int64_t individuals = 0;
  bool individualsKnown = false;  // read, and not counts given as such
  bool estimated = false;  // theta, se and F are known
  double theta = 0;        // the single-precision estimate, widened exactly
  double se = 0;
  double F = 0;            // correlationF(theta): 1 / (1 + theta)
  std::string status;      // estimated, above-interval, ..., unreadable
  std::string message;     // why the file could not be read, in the dialogue's words
  // Where the fault is, for messages: "FILE:LINE:COLUMN" or "FILE".
  std::string place;
  // What the reader left out or assumed, for standard error.
  std::vector<std::string> notes;
  // What the counts show that the user should check (data_review.h): on
  // standard error, and in the message column beside the estimate.
  std::vector<std::string> warnings;
  // With --per-locus: each locus's own estimate.
  std::vector<PartResult> perLocus;
  // With --pairwise: each pair of populations' estimate, and the names of
  // the populations in order (for the matrix).
  std::vector<PairResult> pairwise;
  std::vector<std::string> populationNames;
  // With --jackknife: the column se_jackknife, known when every estimate
  // without one locus was found.
  bool jackknifeAsked = false;
  bool jackknifeKnown = false;
  double seJackknife = 0;
  // With --bootstrap: the columns ci_low and ci_high.
  bool bootstrapAsked = false;
  bool ciKnown = false;
  double ciLow = 0, ciHigh = 0;
  // With --window: each window's estimate, in file order, and the file's
  // chromosomes in order with their lengths from its header (0: not given).
  std::vector<WindowResult> windows;
  std::vector<std::string> chromosomes;
  std::vector<int64_t> chromosomeLengths;
  // With --plot: the log-likelihood on a grid of theta around the estimate,
  // over a range that shows its intervals (intervals.h), the estimate one of
  // the points.
  std::vector<CurvePoint> curve;
};

// A file read and kept: the record and what the reader said, or the fault
// in words with its place.
struct LoadedFile {
  SampleDataPtr rec;
  ReadOutcome outcome;   // outcome.ok: the file was read
  std::string message;   // when not read: the fault in words
  std::string place;     // "FILE:LINE:COLUMN", "FILE:LINE" or "FILE"
};

// Reads the named file ("-": standard input) and keeps it.
LoadedFile loadFile(const std::string& file, const ReadOptions& options);

// Reads and estimates the named file; "-" is standard input.
// Long work tells `progress`, when given, how far it has gone.
ResultRow analyseFile(const std::string& file, const ReadOptions& options = {},
                      const StatisticsAsked& asked = {}, WorkProgress* progress = nullptr);

// The same for bytes in memory, shown as `file`.
ResultRow analyseBytes(const std::string& file, const unsigned char* data, size_t size,
                       const ReadOptions& options = {}, const StatisticsAsked& asked = {},
                       WorkProgress* progress = nullptr);

// Allele counts held in memory (the bindings' data frames and arrays), as
// the rows of a count table: row i gives count[i] copies of allele[i] of
// locus[i] in population[i].  A count may be anything a table may hold; one
// that is not a whole number of copies (NaN for missing, 2.5, -1) is refused
// as the count table reader refuses it.
struct CountInput {
  std::string name;  // stands for the file in the results
  std::vector<std::string> population, locus, allele;
  std::vector<double> count;
};

// Reads the counts through the count table reader, as their table written
// to a file would be read, and estimates them.  Faults are placed at the
// row, from 1: "NAME, row 3".
ResultRow analyseCounts(const CountInput& counts, const StatisticsAsked& asked = {},
                        WorkProgress* progress = nullptr);

// Summarises the named file ("-": standard input) for `vurn summarize`: its
// loci as they pass, in blocks of `blockSize` positions (or, in files that
// do not place their sites, runs of `blockSize` sites), into the bytes of a
// summary file (summary_file.h) in `bytes`.  The row tells what was read,
// as the estimate's does, without estimating; `bytes` is empty when the
// file could not be read.
ResultRow summarizeFile(const std::string& file, const ReadOptions& options, int64_t blockSize,
                        std::string& bytes);

// Whether the named file is a summary file (it starts as one).  False for
// standard input and for files that cannot be opened.
bool isSummaryFile(const std::string& file);

// Merges the summary files `files` into one data set and estimates what
// was asked of it: one row, named by the files joined with ','.  Pairs and
// single loci are not in summaries: asking for them is said in the
// message.  Without --block the jackknife and the bootstrap resample the
// summaries' blocks; windows, and blocks given, are whole numbers of them.
ResultRow analyseSummaries(const std::vector<std::string>& files, const StatisticsAsked& asked,
                           WorkProgress* progress = nullptr);
