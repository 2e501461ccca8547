// Running the command line: the loop over the files, and where each result
// goes.  The options are parsed and checked in options.cc.
#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/convert_command.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/plot.h"
#include "app/progress_line.h"
#include "app/result_table.h"
#include "app/review_command.h"
#include "estimate/result_tables.h"

namespace {

const char kUsage[] = "Usage: vurn [OPTIONS] FILE...\n";

int usageError(const std::string& what) {
  std::fprintf(stderr, "vurn: %s\n%sTry 'vurn --help' for more information.\n", what.c_str(),
               kUsage);
  return kExitUsage;
}

// Writes all of `text` to standard output; false when the stream refuses it.
bool put(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

int outputFailed() {
  std::fprintf(stderr, "vurn: standard output: %s\n", std::strerror(errno));
  return kExitUnreadable;
}

// The files a run reads: its data files, their indexes and those the VCF
// options name.
InputFiles inputsOf(const EstimateRequest& r) {
  InputFiles in;
  for (const std::string& f : r.files) {
    in.add(f);
    for (const char* index : {".tbi", ".csi"}) in.add(f + index);
  }
  for (const std::string& f : r.read.vcf.files()) in.add(f);
  return in;
}

// One file to write at the end of the run.
struct PlannedOutput {
  std::string option;  // how the user named it, for messages: -o, --plot
  std::string path;
  std::string table;   // with -o: the table it holds
};

// The files the run will write, each checked before any work starts; on a
// problem, the usage error's words.
std::string planOutputs(const EstimateRequest& r, std::vector<PlannedOutput>& planned) {
  const InputFiles inputs = inputsOf(r);
  const bool toFiles = !r.outputPrefix.empty() && r.outputPrefix != "-";
  if (toFiles && r.outputPrefix.back() == '/') {
    const std::string why = checkOutputPath(r.outputPrefix + "estimates", inputs);
    if (!why.empty()) return "-o " + r.outputPrefix + ": " + why;
  }
  if (toFiles)
    for (const std::string& name : tablesOf(r))
      planned.push_back({"-o", tablePath(r.outputPrefix, name, r.type), name});
  if (!r.plotFile.empty()) planned.push_back({"--plot", r.plotFile, ""});
  for (size_t i = 0; i < planned.size(); ++i) {
    const PlannedOutput& p = planned[i];
    const std::string why = checkOutputPath(p.path, inputs);
    if (!why.empty()) return p.option + " " + p.path + ": " + why;
    for (size_t j = 0; j < i; ++j)
      if (planned[j].path == p.path)
        return p.option + " " + p.path + ": is also where " + planned[j].option + " writes";
  }
  return "";
}

// The table named `name` of the run's rows.
ResultTable tableNamed(const std::string& name, const std::vector<ResultRow>& rows,
                       const StatisticsAsked& asked) {
  if (name == "per_locus") return perLocusTable(rows);
  if (name == "pairwise") return pairwiseTable(rows);
  if (name == "windows") return windowsTable(rows);
  if (name == "notes") return notesTable(rows);
  return estimatesTable(rows, {asked.jackknife, asked.bootstrap > 0});
}

// A table's text in the run's format; for people, the pairwise table is the
// matrix of F.
std::string rendered(const ResultTable& table, const std::vector<ResultRow>& rows,
                     OutputFormat type) {
  switch (type) {
    case OutputFormat::Tsv: return tsvTable(table);
    case OutputFormat::Json: return jsonTable(table);
    case OutputFormat::Text:
      return std::string(table.name) == "pairwise" ? pairwiseMatrixText(rows) : textTable(table);
  }
  return "";
}

// Everything that goes to standard output at the end of the run (the rows
// of TSV went as they came): the estimates and, for people, the other
// tables asked for, a blank line apart; in JSON, one object holding every
// table, each always present.
std::string standardOutput(const EstimateRequest& r, const std::vector<ResultRow>& rows) {
  if (r.type == OutputFormat::Json) {
    std::vector<ResultTable> all{estimatesTable(rows, {true, true}), perLocusTable(rows),
                                 pairwiseTable(rows), windowsTable(rows), notesTable(rows),
                                 warningsTable(rows)};
    return jsonDocument(all);
  }
  if (r.type == OutputFormat::Tsv) return "";
  std::string s;
  for (const std::string& name : tablesOf(r)) {
    if (name == "notes") continue;  // on standard error already
    const std::string t = rendered(tableNamed(name, rows, r.asked), rows, r.type);
    if (!t.empty()) s += (s.empty() ? "" : "\n") + t;
  }
  return s;
}

// Writes the picture of `rows`; says why on standard error when it cannot.
// Without any file read there is nothing to draw, and a picture already
// there is left as it was.
bool writePicture(const EstimateRequest& r, const std::vector<ResultRow>& rows) {
  bool anyRead = false;
  for (const ResultRow& row : rows) anyRead = anyRead || row.read;
  if (!anyRead) {
    std::fprintf(stderr, "vurn: %s: no file was read, so the picture is not written\n",
                 r.plotFile.c_str());
    return false;
  }
  std::string bytes, why;
  try {
    if (!renderPicture(rows, PlotOptions{r.asked.level, r.plotClustered}, r.pictureType, bytes,
                       why)) {
      std::fprintf(stderr, "vurn: %s: %s\n", r.plotFile.c_str(), why.c_str());
      return false;
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vurn: %s: not enough memory for the picture\n", r.plotFile.c_str());
    return false;
  }
  if (r.plotFile == "-") std::fflush(stdout);
  why = writeOutputFile(r.plotFile, bytes);
  if (!why.empty())
    std::fprintf(stderr, "vurn: %s: %s\n", r.plotFile.c_str(), why.c_str());
  return why.empty();
}

int runEstimate(const EstimateRequest& r) {
  std::vector<PlannedOutput> planned;
  const std::string problem = planOutputs(r, planned);
  if (!problem.empty()) return usageError(problem);
  const bool toStdout = r.outputPrefix.empty() || r.outputPrefix == "-";
  const bool streamTsv = toStdout && r.type == OutputFormat::Tsv;
  int status = kExitRead;
  std::vector<ResultRow> rows;
  const EstimateColumns columns{r.asked.jackknife, r.asked.bootstrap > 0};
  if (streamTsv && !put(tsvHeader(estimatesTable({}, columns)))) return outputFailed();
  // TSV per-locus rows go to their file as the loci pass, so that a
  // genome's millions of rows are never held (unless the picture needs
  // them).
  StatisticsAsked asked = r.asked;
  asked.threads = r.read.vcf.threads;
  OutputStream perLocusOut;
  bool perLocusStreamed = false;
  std::string currentFile;
  ResultRow oneLocus;
  if (!toStdout && r.type == OutputFormat::Tsv && asked.perLocus && r.plotFile.empty()) {
    const std::string path = tablePath(r.outputPrefix, "per_locus", r.type);
    const std::string why = perLocusOut.open(path);
    if (!why.empty()) {
      std::fprintf(stderr, "vurn: %s: %s\n", path.c_str(), why.c_str());
      return kExitUnreadable;
    }
    const std::string header = tsvHeader(perLocusTable({}));
    perLocusOut.write(header.data(), header.size());
    perLocusStreamed = true;
    asked.perLocusRows = [&](const PartResult& part) {
      oneLocus.file = currentFile;
      oneLocus.perLocus.assign(1, part);
      const std::string line = tsvRow(perLocusTable({oneLocus}), 0);
      perLocusOut.write(line.data(), line.size());
    };
  }
  // Summary files given together are one data set, one row where the
  // first of them stands.
  std::vector<std::string> summaries;
  for (const std::string& file : r.files)
    if (isSummaryFile(file)) summaries.push_back(file);
  bool summariesDone = false;
  for (const std::string& file : r.files) {
    const bool summary = !summaries.empty() && isSummaryFile(file);
    if (summary && summariesDone) continue;
    ProgressLine progress(file);
    currentFile = file;
    ResultRow row = summary ? analyseSummaries(summaries, asked, &progress)
                            : analyseFile(file, r.read, asked, &progress);
    summariesDone = summariesDone || summary;
    progress.finish();
    for (const std::string& note : row.notes) {
      std::fflush(stdout);
      std::fprintf(stderr, "vurn: %s: %s\n", row.place.c_str(), note.c_str());
    }
    printWarnings(row.place, row.warnings);
    if (!row.message.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "vurn: %s: %s\n", row.place.c_str(), row.message.c_str());
      status = kExitUnreadable;
    }
    if (streamTsv) {
      // Each row as soon as it is known, for pipelines.
      const ResultTable one = estimatesTable({row}, columns);
      if (!put(tsvRow(one, 0)) || std::fflush(stdout) != 0) return outputFailed();
    }
    rows.push_back(std::move(row));
  }
  if (toStdout) {
    if (!put(standardOutput(r, rows)) || std::fflush(stdout) != 0) return outputFailed();
  } else {
    for (const PlannedOutput& p : planned) {
      if (p.table.empty()) continue;
      const std::string why =
          perLocusStreamed && p.table == "per_locus"
              ? perLocusOut.commit()
              : writeOutputFile(p.path, rendered(tableNamed(p.table, rows, r.asked), rows, r.type));
      if (!why.empty()) {
        std::fprintf(stderr, "vurn: %s: %s\n", p.path.c_str(), why.c_str());
        status = kExitUnreadable;
      }
    }
  }
  if (!r.plotFile.empty() && !writePicture(r, rows)) status = kExitUnreadable;
  return status;
}

// vurn summarize: reads the file and writes its summary.
int runSummarize(const SummarizeRequest& r) {
  InputFiles inputs;
  inputs.add(r.file);
  for (const char* index : {".tbi", ".csi"}) inputs.add(r.file + index);
  for (const std::string& f : r.read.vcf.files()) inputs.add(f);
  const std::string problem = checkOutputPath(r.out, inputs);
  if (!problem.empty()) return usageError("-o " + r.out + ": " + problem);
  std::string bytes;
  ProgressLine progress(r.file);
  const ResultRow row = summarizeFile(r.file, r.read, r.blockSize, bytes);
  progress.finish();
  for (const std::string& note : row.notes)
    std::fprintf(stderr, "vurn: %s: %s\n", row.place.c_str(), note.c_str());
  printWarnings(row.place, row.warnings);
  if (!row.message.empty())
    std::fprintf(stderr, "vurn: %s: %s\n", row.place.c_str(), row.message.c_str());
  if (bytes.empty()) return kExitUnreadable;
  const std::string why = writeOutputFile(r.out, bytes);
  if (!why.empty()) {
    std::fprintf(stderr, "vurn: %s: %s\n", r.out.c_str(), why.c_str());
    return kExitUnreadable;
  }
  return kExitRead;
}

}  // namespace

void printWarnings(const std::string& place, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) {
    std::fflush(stdout);
    std::fprintf(stderr, "vurn: %s: warning: %s\n", place.c_str(), w.c_str());
  }
}

int runCommandLine(int argc, char** argv) {
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  switch (parsed.kind) {
    case ParsedCommandLine::Kind::Help:
    case ParsedCommandLine::Kind::Version:
      std::fputs(parsed.text.c_str(), stdout);
      return kExitRead;
    case ParsedCommandLine::Kind::UsageError:
      return usageError(parsed.text);
    case ParsedCommandLine::Kind::Convert:
      return runConvert(parsed.convert.file, parsed.convert.out, parsed.convert.read,
                        parsed.convert.maxSize);
    case ParsedCommandLine::Kind::Inspect:
      return runInspect(parsed.inspect.files, parsed.inspect.read, parsed.inspect.counts);
    case ParsedCommandLine::Kind::Summarize:
      return runSummarize(parsed.summarize);
    case ParsedCommandLine::Kind::Estimate:
      break;
  }
  return runEstimate(parsed.estimate);
}
