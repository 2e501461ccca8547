// Options, the loop over the files, and where each result goes.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "estimate/analysis.h"
#include "app/convert_command.h"
#include "app/review_command.h"
#include "app/read_options.h"
#include "app/result_table.h"
#include "app/plot.h"
#include "app/progress_line.h"
#include "input/data_format.h"
#include "input/read_data.h"

namespace {

const char kVersion[] = "vurn 2.0";
const char kUsage[] = "Usage: vurn [OPTIONS] FILE...\n";

// Writes all of `text` to `f`; false when the stream refuses it.
bool put(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

int outputFailed() {
  std::fprintf(stderr, "vurn: standard output: %s\n", std::strerror(errno));
  return kExitUnreadable;
}

// Reads SIZE or SIZE:STEP, each a positive whole number; STEP is SIZE when
// not given.
bool parseWindow(const std::string& text, int64_t& size, int64_t& step) {
  const auto whole = [](const std::string& s, int64_t& v) {
    if (s.empty()) return false;
    v = 0;
    for (char ch : s) {
      if (ch < '0' || ch > '9') return false;
      // v * 10 + digit must stay within 64 bits.
      if (v > (std::numeric_limits<int64_t>::max() - (ch - '0')) / 10) return false;
      v = v * 10 + (ch - '0');
    }
    return v > 0;
  };
  const size_t colon = text.find(':');
  if (!whole(text.substr(0, colon), size)) return false;
  if (colon == std::string::npos) {
    step = size;
    return true;
  }
  return whole(text.substr(colon + 1), step);
}

// Reads a seed: a whole number from 0 to 2^64 - 1.
bool parseSeed(const std::string& text, uint64_t& seed) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  seed = v;
  return true;
}

// Whether two names are the same file: the same text, or the same device
// and inode when both exist.
bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

// Writes the picture of `rows` to `file`; says why on standard error when
// it cannot.
bool writePlot(const std::string& file, const std::vector<ResultRow>& rows, double level) {
  std::string svg;
  try {
    svg = plotSvg(rows, PlotOptions{level, false});
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vurn: %s: not enough memory for the picture\n", file.c_str());
    return false;
  }
  FILE* out = std::fopen(file.c_str(), "wb");
  bool ok = out != nullptr && std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
  const int error = errno;
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  if (!ok)
    std::fprintf(stderr, "vurn: %s: cannot write the picture: %s\n", file.c_str(),
                 std::strerror(out == nullptr ? error : errno));
  return ok;
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  CLI::App app{
      "Estimates theta, the parameter of a Dirichlet-multinomial composite\n"
      "likelihood of allele counts in several populations, with its standard\n"
      "error, for each FILE (a NEXUS file with a vurndata block; - is standard\n"
      "input).  Without arguments, vurn asks for one file name instead.",
      "vurn"};
  app.set_version_flag("--version", kVersion, "Print the version and exit");
  std::string output = "text";
  app.add_option("--output", output, "Result format: text (an aligned table), tsv or json")
      ->check(CLI::IsMember({"text", "tsv", "json"}))
      ->type_name("FORMAT");
  bool tsv = false, json = false;
  app.add_flag("--tsv", tsv, "Same as --output tsv");
  app.add_flag("--json", json, "Same as --output json");
  ReadOptions read;
  std::string formatName = "auto";
  addReadOptions(app, read, formatName);
  StatisticsAsked asked;
  app.add_flag("--pairwise", asked.pairwise,
               "Also theta for each pair of populations from those two alone: a table (TSV, "
               "JSON) or the matrix of F (text)");
  app.add_flag("--jackknife", asked.jackknife,
               "Also the delete-one-locus jackknife standard error: the column se_jackknife");
  app.add_option("--bootstrap", asked.bootstrap,
                 "Also a percentile interval of theta from N samples of loci drawn with "
                 "replacement: the columns ci_low and ci_high")
      ->check(CLI::Range(1, std::numeric_limits<int32_t>::max()))
      ->type_name("N");
  // Read as text: a number beyond 64 bits, or below 0, is refused rather
  // than wrapped or clamped.
  std::string seedText;
  app.add_option("--seed", seedText, "Seed of the bootstrap's draws (default 1)")
      ->type_name("S");
  app.add_option("--level", asked.level, "Share of the bootstrap's interval (default 0.95)")
      ->check(CLI::Range(0.0, 1.0))
      ->type_name("L");
  std::string window;
  app.add_option("--window", window,
                 "Also theta in windows of SIZE positions every STEP (default SIZE) along each "
                 "chromosome of a VCF or BCF file: a table (file, chrom, start, end, sites, "
                 "theta, se, F, status)")
      ->type_name("SIZE[:STEP]");
  std::string plotFile;
  app.add_option("--plot", plotFile,
                 "Also draw what was asked as an SVG picture: the log-likelihood over theta, "
                 "and the per-locus, pairwise and window estimates")
      ->type_name("FILE.svg");
  app.add_flag("--per-locus", asked.perLocus,
               "Also theta from each locus alone: a second table (file, locus, theta, se, F, "
               "status)");
  // The commands beside the estimate.
  CLI::App* convert = app.add_subcommand(
      "convert", "Write FILE, in any format read, as a vurndata file OUT and its allele table");
  std::string convertFile, convertOut;
  ReadOptions convertRead;
  std::string convertFormat = "auto";
  convert->add_option("FILE", convertFile, "The data file; - for standard input")->required();
  convert->add_option("-o,--output", convertOut,
                      "The vurndata file to write; OUT.nex also writes OUT.alleles.tsv")
      ->required()
      ->type_name("OUT");
  addReadOptions(*convert, convertRead, convertFormat);
  CLI::App* inspect =
      app.add_subcommand("inspect", "Show what each FILE was read as: populations, loci, "
                                    "alleles, missing data and warnings");
  std::vector<std::string> inspectFiles;
  ReadOptions inspectRead;
  std::string inspectFormat = "auto";
  bool inspectCounts = false;
  inspect->add_option("FILE", inspectFiles, "Data files; - for standard input")->required();
  inspect->add_flag("--counts", inspectCounts, "Also the counts of each allele per population");
  addReadOptions(*inspect, inspectRead, inspectFormat);
  std::vector<std::string> files;
  // Checked after parsing, so that an unknown option is named as such even
  // when no file is given.
  app.add_option("FILE", files, "Data files; - for standard input");
  app.footer(
      "Exit status: 0 when every file was read (whatever its estimate), 1 when a\n"
      "file could not be read or a statistic asked for could not be made from it\n"
      "(--window without positions) or the picture could not be written, 2 for a\n"
      "usage error.  See vurn(1).\n");
  try {
    app.parse(argc, argv);
    if (tsv + json > 1 || ((tsv || json) && app.count("--output") > 0 &&
                           output != (tsv ? "tsv" : "json")))
      throw CLI::ValidationError("--output, --tsv and --json name different formats");
    if (files.empty() && !convert->parsed() && !inspect->parsed())
      throw CLI::RequiredError("FILE");
    if (app.count("--seed") > 0 && !parseSeed(seedText, asked.seed))
      throw CLI::ValidationError("--seed " + seedText +
                                 ": give a whole number from 0 to 18446744073709551615");
    if (!(asked.level >= 0 && asked.level <= 1))  // a NaN passes the range check
      throw CLI::ValidationError("--level: give a share from 0 to 1");
    if (app.count("--plot") > 0 && plotFile.empty())
      throw CLI::ValidationError("--plot: give the name of the SVG file to write");
    for (const std::string& file : files)
      if (!plotFile.empty() && sameFile(plotFile, file))
        throw CLI::ValidationError("--plot " + plotFile +
                                   ": is one of the data files, which the picture would overwrite");
    if (app.count("--window") > 0 && !parseWindow(window, asked.windowSize, asked.windowStep))
      throw CLI::ValidationError("--window " + window +
                                 ": give SIZE or SIZE:STEP, positive whole numbers of positions");
  } catch (const CLI::CallForHelp&) {
    const CLI::App* shown = convert->parsed() ? convert : inspect->parsed() ? inspect : &app;
    std::fputs(shown->help().c_str(), stdout);
    return kExitRead;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", kVersion);
    return kExitRead;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "vurn: %s\n%sTry 'vurn --help' for more information.\n", e.what(),
                 kUsage);
    return kExitUsage;
  }
  if (convert->parsed()) {
    applyFormatName(convertFormat, convertRead);
    return runConvert(convertFile, convertOut, convertRead);
  }
  if (inspect->parsed()) {
    applyFormatName(inspectFormat, inspectRead);
    return runInspect(inspectFiles, inspectRead, inspectCounts);
  }
  applyFormatName(formatName, read);
  OutputFormat format = tsv || output == "tsv"     ? OutputFormat::Tsv
                        : json || output == "json" ? OutputFormat::Json
                                                   : OutputFormat::Text;

  asked.curve = !plotFile.empty();
  int status = kExitRead;
  std::vector<ResultRow> rows;
  if (format == OutputFormat::Tsv && !put(stdout, tsvHeader(asked.jackknife, asked.bootstrap > 0)))
    return outputFailed();
  for (const std::string& file : files) {
    ProgressLine progress(file);
    ResultRow row = analyseFile(file, read, asked, &progress);
    progress.finish();
    for (const std::string& note : row.notes) {
      std::fflush(stdout);
      std::fprintf(stderr, "vurn: %s: %s\n", row.place.c_str(), note.c_str());
    }
    if (!row.message.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "vurn: %s: %s\n", row.place.c_str(), row.message.c_str());
      status = kExitUnreadable;
    }
    if (format == OutputFormat::Tsv) {
      // Each row as soon as it is known, for pipelines.
      if (!put(stdout, tsvRow(row)) || std::fflush(stdout) != 0) return outputFailed();
    }
    if (format != OutputFormat::Tsv || asked.perLocus || asked.pairwise ||
        asked.windowSize > 0 || !plotFile.empty())
      rows.push_back(std::move(row));
  }
  if (format == OutputFormat::Json &&
      !put(stdout, jsonRows(rows, asked.perLocus, asked.pairwise, asked.windowSize > 0)))
    return outputFailed();
  if (format == OutputFormat::Text && !put(stdout, textTable(rows))) return outputFailed();
  // The pairwise and per-locus tables follow the main one, each after a
  // blank line.
  if (asked.pairwise && format != OutputFormat::Json &&
      !put(stdout, "\n" + (format == OutputFormat::Tsv ? pairwiseTsv(rows) : pairwiseText(rows))))
    return outputFailed();
  if (asked.perLocus && format != OutputFormat::Json &&
      !put(stdout, "\n" + (format == OutputFormat::Tsv ? perLocusTsv(rows) : perLocusText(rows))))
    return outputFailed();
  if (asked.windowSize > 0 && format != OutputFormat::Json &&
      !put(stdout, "\n" + (format == OutputFormat::Tsv ? windowsTsv(rows) : windowsText(rows))))
    return outputFailed();
  if (std::fflush(stdout) != 0) return outputFailed();
  if (!plotFile.empty() && !writePlot(plotFile, rows, asked.level)) return kExitUnreadable;
  return status;
}
