// The path through the core for one file, shared by the command line and
// the bindings: read it without printing, estimate what was asked, and
// describe the outcome as one result row.
#include "estimate/analysis.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <memory>
#include <numeric>
#include <functional>

#include "estimate/estimate.h"
#include "estimate/bootstrap.h"
#include "estimate/intervals.h"
#include "estimate/jackknife.h"
#include "estimate/pairwise.h"
#include "estimate/log_likelihood.h"
#include "estimate/per_locus.h"
#include "estimate/data_summary.h"
#include "estimate/count_histogram.h"
#include "estimate/pole_grid.h"
#include "estimate/summary_file.h"
#include "input/record_loci.h"
#include "estimate/tables.h"
#include "estimate/windows.h"
#include "base/number_format.h"
#include "input/nexus_reader.h"
#include "input/data_review.h"
#include "input/read_data.h"
#include "input/sample_data.h"

namespace {

// Reads with `read` into a fresh record.
template <typename Read>
LoadedFile load(const std::string& shownName, Read read) {
  LoadedFile f;
  f.place = shownName;
  f.rec = makeSampleData();
  if (!f.rec) {
    f.message = "not enough memory for the sample record";
    return f;
  }
  f.outcome = read(*f.rec);
  if (!f.outcome.ok) {
    f.message = faultMessage(f.outcome.fault);
    f.place = faultPlace(shownName, f.outcome.fault);
  }
  return f;
}

// The log-likelihood on 121 points of theta over the range that shows the
// estimate and its intervals (the bootstrap's, when known, and the one on
// log theta at `level`), and at the estimate itself, less its greatest
// value there.  Empty when memory cannot hold it.
std::vector<CurvePoint> likelihoodCurve(const CountHistogram& h, const ResultRow& row,
                                        double level) {
  std::vector<CurvePoint> curve;
  try {
    const HistogramScore score(h);
    const ThetaInterval normal = logThetaInterval(row.theta, row.se, level);
    double low = normal.known ? normal.low : std::nan("");
    double high = normal.known ? normal.high : std::nan("");
    if (row.ciKnown) {
      if (row.ciLow > 0 && !(low <= row.ciLow)) low = row.ciLow;
      if (!(high >= row.ciHigh)) high = row.ciHigh;
    }
    const ThetaInterval range = likelihoodCurveRange(row.theta, low, high);
    if (!range.known) return curve;
    std::vector<double> thetas = logSpacedThetas(range.low, range.high, 121);
    thetas.insert(std::upper_bound(thetas.begin(), thetas.end(), row.theta), row.theta);
    const std::vector<double> values = logLikelihoodCurve(score, thetas);
    double top = -INFINITY;
    for (double v : values)
      if (std::isfinite(v)) top = std::max(top, v);
    for (size_t i = 0; i < thetas.size(); ++i)
      if (std::isfinite(values[i])) curve.push_back(CurvePoint{thetas[i], values[i] - top});
  } catch (const std::bad_alloc&) {
    curve.clear();
  }
  return curve;
}

PartResult partOf(std::string name, const ThetaEstimate& e) {
  PartResult part;
  part.name = std::move(name);
  part.status = estimateStatusName(e.status);
  if (e.status == EstimateStatus::Estimated) {
    part.estimated = true;
    part.theta = e.theta;
    part.se = e.se;
    part.F = correlationF(part.theta);
  }
  return part;
}

// The statistics asked for, from the data's summary (and, for resampling
// single loci, from its record `rec`, which may be null when the data were
// not held whole), into `row`, whose reading part is filled.
ResultRow statisticsOf(const DataSummary& summary, const SampleData* rec,
                       const StatisticsAsked& asked, WorkProgress* progress, ResultRow row) {
  const ThetaEstimate e = estimateTheta(summary.whole);
  row.status = estimateStatusName(e.status);
  if (e.status == EstimateStatus::OutOfMemory) {
    row.message = "not enough memory to estimate theta";
  } else if (e.status == EstimateStatus::Estimated) {
    row.estimated = true;
    row.theta = e.theta;
    row.se = e.se;
    row.F = correlationF(row.theta);
  }
  // A statistic asked for that cannot be made says why, and the run ends
  // with a non-zero status: never an empty table or blank cells alone.
  const auto cannot = [&row](const std::string& why) {
    row.message += (row.message.empty() ? "" : "; ") + why;
  };
  const bool byBlocks = asked.blockSize > 0;
  std::vector<PoleGrid> blocks;
  if (byBlocks && row.estimated && (asked.jackknife || asked.bootstrap > 0)) {
    try {
      blocks = blockGrids(summary, asked.blockSize);
    } catch (const std::bad_alloc&) {
      blocks.clear();
    }
  }
  const std::string noLoci = "single loci are resampled from the data held whole; give --block";
  if (row.bootstrapAsked && row.estimated) {
    const BootstrapResult b =
        byBlocks ? bootstrapBlocks(blocks, asked.bootstrap, asked.seed, asked.level, progress)
        : rec    ? bootstrapTheta(*rec, asked.bootstrap, asked.seed, asked.level, progress)
                 : BootstrapResult{false, 0, 0, 0, 0, noLoci};
    row.ciKnown = b.known;
    row.ciLow = b.low;
    row.ciHigh = b.high;
    if (!b.known) cannot("no bootstrap interval: " + b.why);
  }
  if (asked.jackknife && row.estimated) {
    JackknifeResult j;
    if (byBlocks)
      j = jackknifeBlocks(blocks, progress);
    else if (rec)
      j = jackknifeTheta(*rec, progress);
    else
      j.why = noLoci;
    row.jackknifeKnown = j.known;
    row.seJackknife = j.se;
    if (!j.known) cannot("no jackknife standard error: " + j.why);
  }
  if (asked.pairwise) {
    try {
      row.populationNames.assign(summary.populations.begin() + 1, summary.populations.end());
      std::string why;
      const std::vector<PairEstimate> pairs = pairwiseEstimates(summary, progress, &why);
      if (pairs.empty()) cannot("no pairwise estimates: " + why);
      row.pairwise.reserve(pairs.size());
      for (const PairEstimate& p : pairs)
        row.pairwise.push_back(PairResult{summary.populations[static_cast<size_t>(p.p1)],
                                          summary.populations[static_cast<size_t>(p.p2)],
                                          p.p1, p.p2, partOf("", p.estimate)});
    } catch (const std::bad_alloc&) {
      row.pairwise = {};
      row.populationNames = {};
      cannot("no pairwise estimates: not enough memory for the pairs of " +
             std::to_string(summary.npops()) + " populations");
    }
  }
  if (asked.windowSize > 0) {
    if (!summary.placed) {
      row.message = "--window needs the positions of a VCF or BCF file";
    } else if (windowsWithSites(summary, asked.windowSize, asked.windowStep) > kMaxWindows) {
      row.message = "the windows that hold sites would be more than " +
                    std::to_string(kMaxWindows) + ": take a larger step";
    } else {
      row.chromosomes = summary.chromosomes;
      row.chromosomeLengths = summary.chromosomeLengths;
      row.chromosomeLengths.resize(row.chromosomes.size(), 0);
      try {
        for (const WindowEstimate& w :
             windowEstimates(summary, asked.windowSize, asked.windowStep, progress))
          row.windows.push_back(WindowResult{summary.chromosomes[static_cast<size_t>(w.chrom)],
                                             w.start, w.end, w.sites, partOf("", w.estimate)});
      } catch (const std::bad_alloc&) {
        row.windows = {};
        cannot("no windows: not enough memory");
      }
    }
  }
  if (asked.curve && row.estimated) row.curve = likelihoodCurve(summary.whole, row, asked.level);
  return row;
}

// What the statistics keep as the loci pass: the units of windows and
// blocks, the pairs, and each locus's own estimate.
SummaryPlan planFor(const StatisticsAsked& asked, std::vector<PartResult>& perLocus) {
  SummaryPlan plan;
  int64_t unit = 0;
  if (asked.windowSize > 0) unit = std::gcd(asked.windowSize, asked.windowStep);
  if (asked.blockSize > 0) unit = unit > 0 ? std::gcd(unit, asked.blockSize) : asked.blockSize;
  plan.unitSize = unit;
  plan.pairs = asked.pairwise;
  plan.threads = asked.threads;
  if (asked.perLocus) {
    const std::function<void(const PartResult&)>* out =
        asked.perLocusRows ? &asked.perLocusRows : nullptr;
    plan.perLocus = [out, &perLocus](const LocusView& l, const ThetaEstimate& e) {
      PartResult part = partOf(std::string(l.name), e);
      if (out)
        (*out)(part);
      else
        perLocus.push_back(std::move(part));
    };
  }
  return plan;
}

// Each locus to the summary and to the warnings.
class AnalysisSink : public LocusSink {
 public:
  AnalysisSink(SummaryBuilder& b, LocusReview& r) : builder_(b), review_(r) {}
  void population(int32_t number, const std::string& name) override {
    builder_.population(number, name);
    review_.population(number, name);
  }
  void chromosome(int32_t number, const std::string& name, int64_t length) override {
    builder_.chromosome(number, name, length);
  }
  std::string locus(const LocusView& locus) override {
    review_.locus(locus);
    return builder_.locus(locus);
  }

 private:
  SummaryBuilder& builder_;
  LocusReview& review_;
};

// A file read whole (its format does not stream, or single loci are
// resampled) hands its record to `sink` here.  Returns "" or why the
// summary could not be made.
std::string handOnKept(const LoadedFile& f, LocusSink& sink) {
  if (f.outcome.streamed) return {};
  try {
    return handOnRecord(*f.rec, f.outcome.names, sink);
  } catch (const std::bad_alloc&) {
    return "not enough memory for the summary of the data";
  }
}

// Describes in `row` what was read into `f`, once the record kept (if
// any) is handed on to `sink`: its place, notes, warnings from `review`,
// populations, loci and individuals.  False, with the row unreadable and
// its message, when the file was not read or its summary not made.
bool describeRead(const LoadedFile& f, LocusSink& sink, const LocusReview& review,
                  ResultRow& row) {
  row.place = f.place;
  if (!f.outcome.ok) {
    row.status = "unreadable";
    row.message = f.message;
    return false;
  }
  const std::string why = handOnKept(f, sink);
  if (!why.empty()) {
    row.status = "unreadable";
    row.message = why;
    return false;
  }
  const ReadOutcome& r = f.outcome;
  row.read = true;
  row.notes = r.notes;
  row.warnings = review.warnings(r.summary.missingGiven);
  row.populations = r.summary.npops;
  row.loci = r.summary.nloci;
  row.individuals = r.summary.individuals;
  row.individualsKnown = r.summary.individualsKnown;
  return true;
}

// Reads with `read(sink)` (which hands its loci to the sink where its
// format allows, and otherwise keeps them in the record) and estimates
// what was asked.  Single loci resampled need the record: it is then kept
// whole (read(nullptr)).
ResultRow analyse(const std::string& file, const std::function<LoadedFile(LocusSink*)>& read,
                  const StatisticsAsked& asked, WorkProgress* progress) {
  ResultRow row;
  row.file = file;
  // The columns asked for, known or not, so that every row has them.
  row.bootstrapAsked = asked.bootstrap > 0;
  row.jackknifeAsked = asked.jackknife;
  const bool keepRecord = (asked.jackknife || asked.bootstrap > 0) && asked.blockSize <= 0;
  // Every statistic reads the one summary of the data, built as the loci
  // pass.
  DataSummary summary;
  SummaryBuilder builder(summary, planFor(asked, row.perLocus));
  LocusReview review;
  AnalysisSink sink(builder, review);
  LoadedFile f = read(keepRecord ? nullptr : &sink);
  const bool wasRead = describeRead(f, sink, review, row);
  builder.finish();
  if (!wasRead) {
    row.perLocus.clear();
    return row;
  }
  const ReadOutcome& r = f.outcome;
  // theta compares populations: with one there is nothing to compare, and
  // the score would only say "above the interval".
  if (r.summary.npops < 2) {
    row.status = "one-population";
    row.message = "theta needs at least two populations; the file has " +
                  std::to_string(r.summary.npops);
    row.perLocus.clear();
    return row;
  }
  return statisticsOf(summary, keepRecord ? f.rec.get() : nullptr, asked, progress,
                      std::move(row));
}
}  // namespace

LoadedFile loadFile(const std::string& file, const ReadOptions& options) {
  return load(shownFileName(file),
              [&](SampleData& rec) { return readData(file, options, rec); });
}

ResultRow analyseFile(const std::string& file, const ReadOptions& options,
                      const StatisticsAsked& asked, WorkProgress* progress) {
  return analyse(file, [&](LocusSink* sink) {
    return load(shownFileName(file), [&](SampleData& rec) {
      return sink ? readDataStreaming(file, options, rec, *sink) : readData(file, options, rec);
    });
  }, asked, progress);
}

ResultRow analyseBytes(const std::string& file, const unsigned char* data, size_t size,
                       const ReadOptions& options, const StatisticsAsked& asked,
                       WorkProgress* progress) {
  return analyse(file, [&](LocusSink* sink) {
    return load(file, [&](SampleData& rec) {
      return sink ? readDataFromBytesStreaming(data, size, options, rec, *sink)
                  : readDataFromBytes(data, size, options, rec);
    });
  }, asked, progress);
}

namespace {

// A count as a table would hold it: whole numbers in digits, NaN as NA,
// anything else as its shortest text, which the reader then refuses.
void appendCount(std::string& out, double count) {
  if (std::isnan(count)) {
    out += "NA";
  } else if (std::fabs(count) < 1e18 && count == std::trunc(count)) {
    out += std::to_string(static_cast<long long>(count));
  } else {
    out += formatShortest(count);
  }
}

// A name that would not stay one field of one row.
bool breaksRow(const std::string& name) {
  return name.find_first_of("\t\r\n") != std::string::npos;
}

// The fault of counts refused before reading, at their row (from 1; 0:
// at none).
LoadedFile refusedCounts(const CountInput& c, size_t row, std::string words) {
  LoadedFile f;
  f.outcome = faultAt(0, 0, std::move(words));
  f.message = faultMessage(f.outcome.fault);
  f.place = c.name;
  if (row > 0) f.place += ", row " + std::to_string(row);
  return f;
}

LoadedFile loadCounts(const CountInput& c) {
  const size_t rows = c.count.size();
  if (c.population.size() != rows || c.locus.size() != rows || c.allele.size() != rows)
    return refusedCounts(c, 0, "the population, locus, allele and count columns differ in length");
  std::string table = "population\tlocus\tallele\tcount\n";
  for (size_t i = 0; i < rows; ++i) {
    for (const std::string* name : {&c.population[i], &c.locus[i], &c.allele[i]}) {
      if (breaksRow(*name))
        return refusedCounts(c, i + 1,
                             "the name \"" + *name + "\" has a tab or a line break");
      table += *name;
      table += '\t';
    }
    appendCount(table, c.count[i]);
    table += '\n';
  }
  ReadOptions options;
  options.format = DataFormat::Counts;
  LoadedFile f = load(c.name, [&](SampleData& rec) {
    return readDataFromBytes(reinterpret_cast<const unsigned char*>(table.data()), table.size(),
                             options, rec);
  });
  // The table's line 1 is its header: line L is the counts' row L - 1.
  if (!f.outcome.ok) {
    f.place = c.name;
    if (f.outcome.fault.placed && f.outcome.fault.line > 1)
      f.place += ", row " + std::to_string(f.outcome.fault.line - 1);
  }
  return f;
}

}  // namespace

ResultRow analyseCounts(const CountInput& counts, const StatisticsAsked& asked,
                        WorkProgress* progress) {
  return analyse(counts.name, [&](LocusSink*) { return loadCounts(counts); }, asked, progress);
}

ResultRow summarizeFile(const std::string& file, const ReadOptions& options, int64_t blockSize,
                        std::string& bytes) {
  bytes.clear();
  ResultRow row;
  row.file = file;
  DataSummary summary;
  SummaryPlan plan;
  plan.unitSize = blockSize;
  SummaryBuilder builder(summary, plan);
  LocusReview review;
  AnalysisSink sink(builder, review);
  LoadedFile f = load(shownFileName(file), [&](SampleData& rec) {
    return readDataStreaming(file, options, rec, sink);
  });
  if (!describeRead(f, sink, review, row)) return row;
  builder.finish();
  const ReadOutcome& r = f.outcome;
  row.status = "summarized";
  SummaryHeader header;
  header.individuals = r.summary.individualsKnown ? r.summary.individuals : -1;
  header.notes = r.notes;
  header.warnings = row.warnings;
  try {
    bytes = encodeSummary(summary, header);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    row.status = estimateStatusName(EstimateStatus::OutOfMemory);
    row.message = "not enough memory for the summary file";
  }
  return row;
}

bool isSummaryFile(const std::string& file) {
  if (file == "-") return false;
  std::ifstream in(file, std::ios::binary);
  char head[8];
  if (!in.read(head, sizeof head)) return false;
  return looksLikeSummary(reinterpret_cast<const unsigned char*>(head), sizeof head);
}

ResultRow analyseSummaries(const std::vector<std::string>& files, const StatisticsAsked& asked,
                           WorkProgress* progress) {
  ResultRow row;
  for (const std::string& f : files) row.file += (row.file.empty() ? "" : ",") + f;
  row.bootstrapAsked = asked.bootstrap > 0;
  row.jackknifeAsked = asked.jackknife;
  DataSummary merged;
  int64_t individuals = -2;  // -2: none seen yet; -1: not known or not the same
  // A summary that cannot be read or merged makes the row unreadable, and
  // what the summaries before it said is dropped with them.
  const auto refuse = [&row](const std::string& why) {
    row.status = "unreadable";
    row.message = why;
    row.notes.clear();
    row.warnings.clear();
    return row;
  };
  std::string bytes;  // one summary's bytes, its room reused
  for (const std::string& file : files) {
    row.place = file;
    std::string why;
    {
      std::ifstream in(file, std::ios::binary);
      if (!in) return refuse(faultMessage(openFault(file, errno, "summary").fault));
      // Read in blocks, not byte by byte: a merge reads a hundred summaries.
      bytes.clear();
      char block[1 << 16];
      while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
      if (in.bad()) return refuse(faultMessage(readFault(file, errno, "summary").fault));
    }
    DataSummary part;
    SummaryHeader header;
    try {
      why = decodeSummary(bytes, part, header);
      if (why.empty()) why = mergeSummary(merged, part);
    } catch (const std::bad_alloc&) {
      why = "not enough memory for the summaries";
    }
    if (!why.empty()) return refuse(why);
    for (const std::string& n : header.notes) row.notes.push_back(file + ": " + n);
    row.warnings.insert(row.warnings.end(), header.warnings.begin(), header.warnings.end());
    individuals = individuals == -2 ? header.individuals
                  : individuals == header.individuals ? individuals : -1;
  }
  row.place = row.file;
  row.read = true;
  row.populations = merged.npops();
  row.loci = static_cast<int32_t>(std::min<int64_t>(merged.sites, INT32_MAX));
  row.individualsKnown = individuals >= 0;
  row.individuals = individuals >= 0 ? individuals : 0;
  if (merged.npops() < 2) {
    row.status = "one-population";
    row.message = "theta needs at least two populations; the summaries have " +
                  std::to_string(merged.npops());
    return row;
  }
  StatisticsAsked a = asked;
  std::vector<std::string> cannot;
  if (a.perLocus) {
    cannot.push_back("no per-locus estimates: summaries keep no single loci; give the data files");
    a.perLocus = false;
  }
  if (a.pairwise) {
    cannot.push_back("no pairwise estimates: summaries keep no pairs; give the data files");
    a.pairwise = false;
  }
  const int64_t unit = merged.unitSize;
  const std::string units = std::to_string(unit) + (merged.placed ? " positions" : " sites");
  if (a.blockSize > 0 && (unit < 1 || a.blockSize % unit != 0)) {
    cannot.push_back("--block " + std::to_string(a.blockSize) +
                     " is not a whole number of the summaries' blocks of " + units);
    a.jackknife = false;
    a.bootstrap = 0;
  } else if (a.blockSize <= 0 && (a.jackknife || a.bootstrap > 0)) {
    a.blockSize = unit;  // the summaries' own blocks
  }
  if (a.windowSize > 0 && (unit < 1 || a.windowSize % unit != 0 || a.windowStep % unit != 0)) {
    cannot.push_back("--window " + std::to_string(a.windowSize) + ":" +
                     std::to_string(a.windowStep) +
                     " is not a whole number of the summaries' blocks of " + units);
    a.windowSize = 0;
  }
  row = statisticsOf(merged, nullptr, a, progress, std::move(row));
  for (const std::string& c : cannot) row.message += (row.message.empty() ? "" : "; ") + c;
  return row;
}
