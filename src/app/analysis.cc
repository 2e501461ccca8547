// The command line's path through the core for one file.
#include "app/analysis.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "estimate/estimate.h"
#include "input/data_file.h"
#include "input/read_data.h"
#include "input/sample_data.h"

namespace {

// Lets the unique_ptr in analyse release the record through freeSampleData, so the record from
// newSampleData is freed on every return path.
struct RecordDeleter {
  void operator()(SampleData* d) const { freeSampleData(d); }
};

// How messages name standard input.
const char kStdinName[] = "(standard input)";

void describeFault(ResultRow& row, const std::string& shownName, const ReadFault& f) {
  row.status = "unreadable";
  row.message = faultWords(f);
  if (f.osError != 0) row.message += std::string(": ") + std::strerror(f.osError);
  row.place = shownName;
  if (f.placed)
    row.place += ":" + std::to_string(f.line) + ":" + std::to_string(f.column);
}

template <typename Read>
ResultRow analyse(const std::string& file, const std::string& shownName, Read read) {
  ResultRow row;
  row.file = file;
  // Set before anything can fail, so even the out-of-memory row names the file.
  row.place = shownName;
  std::unique_ptr<SampleData, RecordDeleter> rec(newSampleData());
  if (!rec) {
    row.status = "unreadable";
    row.message = "not enough memory for the sample record";
    return row;
  }
  const ReadOutcome r = read(*rec);
  if (!r.ok) {
    describeFault(row, shownName, r.fault);
    return row;
  }
  row.read = true;
  row.notes = r.notes;
  row.populations = r.summary.npops;
  row.loci = r.summary.nloci;
  row.individuals = r.summary.individuals;
  // Reached only after a successful read. Statuses other than OutOfMemory and Estimated leave the
  // message empty and estimated unset.
  const ThetaEstimate e = estimateTheta(*rec);
  row.status = estimateStatusName(e.status);
  if (e.status == EstimateStatus::OutOfMemory) {
    row.message = "not enough memory to estimate theta";
  } else if (e.status == EstimateStatus::Estimated) {
    row.estimated = true;
    row.theta = e.theta;
    row.se = e.se;
    // F falls as theta grows: theta 1 gives F 0.5, and theta 3 gives 0.25.
    row.F = 1.0 / (1.0 + row.theta);
  }
  return row;
}

}  // namespace

ResultRow analyseFile(const std::string& file, const ReadOptions& options) {
  // Messages name "-" as standard input, while row.file keeps "-".
  return analyse(file, file == "-" ? kStdinName : file,
                 [&](SampleData& rec) { return readData(file, options, rec); });
}

ResultRow analyseBytes(const std::string& file, const unsigned char* data, size_t size,
                       const ReadOptions& options) {
  return analyse(file, file,
                 [&](SampleData& rec) { return readDataFromBytes(data, size, options, rec); });
}
