// The path through the core for one file, shared by the command line and
// the bindings: read it without printing, estimate what was asked, and
// describe the outcome as one result row.
#include "estimate/analysis.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <memory>

#include "estimate/estimate.h"
#include "estimate/bootstrap.h"
#include "estimate/intervals.h"
#include "estimate/jackknife.h"
#include "estimate/pairwise.h"
#include "estimate/log_likelihood.h"
#include "estimate/per_locus.h"
#include "estimate/tables.h"
#include "estimate/windows.h"
#include "base/number_format.h"
#include "input/data_file.h"
#include "input/data_review.h"
#include "input/read_data.h"
#include "input/sample_data.h"

namespace {

// How messages name standard input.
const char kStdinName[] = "(standard input)";

// Reads with `read` into a fresh record.
template <typename Read>
LoadedFile load(const std::string& shownName, Read read) {
  LoadedFile f;
  f.place = shownName;
  f.rec.reset(newSampleData());
  if (!f.rec) {
    f.message = "not enough memory for the sample record";
    return f;
  }
  f.outcome = read(*f.rec);
  if (!f.outcome.ok) {
    const ReadFault& fault = f.outcome.fault;
    f.message = faultWords(fault);
    if (!fault.hint.empty()) f.message += " (" + fault.hint + ")";
    if (fault.osError != 0) f.message += std::string(": ") + std::strerror(fault.osError);
    if (fault.placed) {
      f.place += ":" + std::to_string(fault.line);
      if (fault.column > 0) f.place += ":" + std::to_string(fault.column);
    }
  }
  return f;
}

// The log-likelihood on 121 points of theta over the range that shows the
// estimate and its intervals (the bootstrap's, when known, and the one on
// log theta at `level`), and at the estimate itself, less its greatest
// value there.  Empty when memory cannot hold the tables.
std::vector<CurvePoint> likelihoodCurve(const SampleData& d, const ResultRow& row,
                                        double level) {
  std::vector<CurvePoint> curve;
  try {
    AlleleFreqTable p;
    SampleSizeTable n;
    buildAlleleFreqTable(d, p);
    buildSampleSizeTable(d, n);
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
    const std::vector<double> values = logLikelihoodCurve(d, p, n, thetas);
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

ResultRow analyse(const std::string& file, LoadedFile f, const StatisticsAsked& asked = {},
                  WorkProgress* progress = nullptr) {
  ResultRow row;
  row.file = file;
  row.place = f.place;
  // The columns asked for, known or not, so that every row has them.
  row.bootstrapAsked = asked.bootstrap > 0;
  row.jackknifeAsked = asked.jackknife;
  if (!f.outcome.ok) {
    row.status = "unreadable";
    row.message = f.message;
    return row;
  }
  const ReadOutcome& r = f.outcome;
  row.read = true;
  row.notes = r.notes;
  row.warnings = dataWarnings(*f.rec, r.names);
  row.populations = r.summary.npops;
  row.loci = r.summary.nloci;
  row.individuals = r.summary.individuals;
  row.individualsKnown = r.summary.individualsKnown;
  // theta compares populations: with one there is nothing to compare, and
  // the score would only say "above the interval".
  if (r.summary.npops < 2) {
    row.status = "one-population";
    row.message = "theta needs at least two populations; the file has " +
                  std::to_string(r.summary.npops);
    return row;
  }
  const ThetaEstimate e = estimateTheta(*f.rec);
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
  if (row.bootstrapAsked && row.estimated) {
    const BootstrapResult b = bootstrapTheta(*f.rec, asked.bootstrap, asked.seed, asked.level, progress);
    row.ciKnown = b.known;
    row.ciLow = b.low;
    row.ciHigh = b.high;
    if (!b.known) cannot("no bootstrap interval: " + b.why);
  }
  if (asked.jackknife && row.estimated) {
    const JackknifeResult j = jackknifeTheta(*f.rec, progress);
    row.jackknifeKnown = j.known;
    row.seJackknife = j.se;
    if (!j.known) cannot("no jackknife standard error: " + j.why);
  }
  if (asked.pairwise) {
    try {
      row.populationNames.assign(r.names.populations.begin() + 1, r.names.populations.end());
      std::string why;
      const std::vector<PairEstimate> pairs = pairwiseEstimates(*f.rec, progress, &why);
      if (pairs.empty()) cannot("no pairwise estimates: " + why);
      row.pairwise.reserve(pairs.size());
      for (const PairEstimate& p : pairs)
        row.pairwise.push_back(PairResult{r.names.populations[static_cast<size_t>(p.p1)],
                                          r.names.populations[static_cast<size_t>(p.p2)],
                                          p.p1, p.p2, partOf("", p.estimate)});
    } catch (const std::bad_alloc&) {
      row.pairwise = {};
      row.populationNames = {};
      cannot("no pairwise estimates: not enough memory for the pairs of " +
             std::to_string(f.rec->npops) + " populations");
    }
  }
  if (asked.perLocus) {
    try {
      const std::vector<ThetaEstimate> loci = perLocusEstimates(*f.rec, progress);
      for (size_t l = 0; l < loci.size(); ++l)
        row.perLocus.push_back(partOf(r.names.loci[l + 1], loci[l]));
    } catch (const std::bad_alloc&) {
      row.perLocus = {};
      cannot("no per-locus estimates: not enough memory");
    }
  }
  if (asked.windowSize > 0) {
    const int32_t chromosomes = static_cast<int32_t>(r.names.chromosomes.size());
    if (r.names.places.empty()) {
      row.message = "--window needs the positions of a VCF or BCF file";
    } else if (windowsWithSites(r.names.places, chromosomes, asked.windowSize,
                                asked.windowStep) > kMaxWindows) {
      row.message = "the windows that hold sites would be more than " +
                    std::to_string(kMaxWindows) + ": take a larger step";
    } else {
      row.chromosomes = r.names.chromosomes;
      row.chromosomeLengths = r.names.chromosomeLengths;
      row.chromosomeLengths.resize(row.chromosomes.size(), 0);
      for (const WindowEstimate& w :
           windowEstimates(*f.rec, r.names.places,
                           static_cast<int32_t>(r.names.chromosomes.size()), asked.windowSize,
                           asked.windowStep, progress))
        row.windows.push_back(WindowResult{r.names.chromosomes[static_cast<size_t>(w.chrom)],
                                           w.start, w.end, w.sites, partOf("", w.estimate)});
    }
  }
  if (asked.curve && row.estimated) row.curve = likelihoodCurve(*f.rec, row, asked.level);
  return row;
}

}  // namespace

LoadedFile loadFile(const std::string& file, const ReadOptions& options) {
  return load(file == "-" ? kStdinName : file,
              [&](SampleData& rec) { return readData(file, options, rec); });
}

ResultRow analyseFile(const std::string& file, const ReadOptions& options,
                      const StatisticsAsked& asked, WorkProgress* progress) {
  return analyse(file, loadFile(file, options), asked, progress);
}

ResultRow analyseBytes(const std::string& file, const unsigned char* data, size_t size,
                       const ReadOptions& options, const StatisticsAsked& asked,
                       WorkProgress* progress) {
  return analyse(file, load(file, [&](SampleData& rec) {
                   return readDataFromBytes(data, size, options, rec);
                 }), asked, progress);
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
  f.message = faultWords(f.outcome.fault);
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
  return analyse(counts.name, loadCounts(counts), asked, progress);
}
