// Times the two halves of one run on a data file: reading it into the record,
// and estimating (tables, search and standard error).  Prints the result
// line the program would print, so it can be checked against the program.
//
//   vurn_phases [--plain|--exact|--one-reader] FILE
// prints "read SECONDS" and "estimate SECONDS" lines after the result, and
// "record HASH", a digest of the counts, allele numbers and labels read.
// With --one-reader the matrix is read on one core, to check the record
// against the reading in parts.  With
// --exact the search evaluates the exact sums at every point, without the
// closed form's proofs of their sign.
// --plain the estimate uses the plain loops that divide once per copy, to
// check the program's result against them.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "app/driver.h"
#include "estimate/bisection.h"
#include "estimate/tables.h"
#include "input/nexus_reader.h"
#include "input/matrix_walk.h"
#include "input/sample_data.h"
#include "estimate/estimate.h"
#include "estimate/score_internal.h"
#include "estimate/score_reference.h"

namespace {

// The driver's estimate step with the plain loops in place of the score and
// variance.
void reportPlainEstimate(Console& con, const SampleData& d) {
  AlleleFreqTable freq;
  SampleSizeTable sizes;
  buildAlleleFreqTable(d, freq);
  buildSampleSizeTable(d, sizes);
  const SearchResult s = bisectRoot(referenceThetaScore, kThetaLow, kThetaHigh,
                                    kThetaTolerance, d, sizes, freq);
  if (s.status != SearchStatus::Found) {
    writeErr(con, "\nEstimate of theta is not within interval 0.00001 to 10000");
    return;
  }
  const float theta = s.root;
  writeOut(con, "\nEstimate of theta: " + formatNumber(theta));
  const double se = std::sqrt(referenceThetaVariance(theta, d, sizes, freq));
  writeOut(con, " standard error: " + formatNumber(se));
}

// FNV-1a over the record's dimensions, labels, allele numbers and counts
// (row 0 included).
uint64_t recordDigest(const SampleData& d) {
  uint64_t h = 14695981039346656037ull;
  const auto add = [&](const void* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      h ^= static_cast<const unsigned char*>(bytes)[i];
      h *= 1099511628211ull;
    }
  };
  add(&d.npops, sizeof d.npops);
  add(&d.nloci, sizeof d.nloci);
  for (int p = 1; p <= d.npops; ++p) add(d.popLabel[p], LABELSIZE);
  for (int l = 1; l <= d.nloci; ++l) {
    add(&d.nAlleles[l], sizeof d.nAlleles[l]);
    for (int p = 0; p <= d.npops; ++p) add(d.count[p][l], sizeof(int32_t) * (size_t(d.nAlleles[l]) + 1));
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  const bool plain = argc == 3 && std::strcmp(argv[1], "--plain") == 0;
  const bool exact = argc == 3 && std::strcmp(argv[1], "--exact") == 0;
  const bool oneReader = argc == 3 && std::strcmp(argv[1], "--one-reader") == 0;
  if (argc != 2 && !plain && !exact && !oneReader) {
    std::fprintf(stderr, "usage: vurn_phases [--plain|--exact|--one-reader] FILE\n");
    return 2;
  }
  if (exact) score_detail::provenSigns = false;
  // A part guessed beyond every file: none is found, one core reads.
  if (oneReader) setMatrixPartsForTests({kNoStop});
  const char* fileName = argv[argc - 1];
  FILE* devnull = std::fopen("/dev/null", "w");
  Console quiet{stdin, devnull, stderr};
  Console shown{stdin, stdout, stderr};
  SampleDataPtr rec = makeSampleData();
  if (!rec) return 1;
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  if (!readDataForDialogue(quiet, fileName, *rec)) return 1;
  auto t1 = Clock::now();
  if (plain)
    reportPlainEstimate(shown, *rec);
  else
    reportEstimate(shown, *rec);
  std::fflush(stdout);
  auto t2 = Clock::now();
  std::printf("\nread %.6f\nestimate %.6f\nrecord %016llx\n",
              std::chrono::duration<double>(t1 - t0).count(),
              std::chrono::duration<double>(t2 - t1).count(),
              static_cast<unsigned long long>(recordDigest(*rec)));
  return 0;
}
