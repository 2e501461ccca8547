// Options, the loop over the files, and where each result goes.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/analysis.h"
#include "app/result_table.h"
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
  // Reading users' formats.
  ReadOptions read;
  std::string formatName = "auto";
  app.add_option("--format", formatName,
                 "Input format: nexus, genepop, fstat, structure, vcf or counts; told from "
                 "the content when not given")
      ->check(CLI::IsMember({"auto", "nexus", "genepop", "fstat", "structure", "vcf", "counts"}))
      ->type_name("FORMAT");
  app.add_option("--popmap", read.vcf.popmap,
                 "VCF/BCF: population map, lines of sample<TAB>population")
      ->type_name("FILE");
  app.add_option("--region", read.vcf.region, "VCF/BCF: only sites in chr, chr:from-to (needs an index)")
      ->type_name("REGION");
  app.add_option("--threads", read.vcf.threads, "VCF/BCF: decompression threads")
      ->type_name("N");
  StructureLayout& st = read.structure;
  const char* kStructure = "STRUCTURE layout (told from the content when not given)";
  auto flag01 = [&](const char* name, int& value, const char* what) {
    app.add_option(name, value, what)->check(CLI::IsMember({0, 1}))->type_name("0|1")->group(
        kStructure);
  };
  flag01("--label", st.label, "A first column names the individual");
  flag01("--popdata", st.popData, "A column gives the population");
  flag01("--popflag", st.popFlag, "A column of population flags");
  flag01("--locdata", st.locData, "A column gives the sampling location");
  flag01("--phenotype", st.phenotype, "A column gives a phenotype");
  flag01("--markernames", st.markerNames, "A first row names the loci");
  flag01("--onerowperind", st.oneRowPerInd, "Both copies of an individual on one row");
  app.add_option("--extracols", st.extraCols, "Further leading columns to skip")
      ->check(CLI::NonNegativeNumber)
      ->type_name("N")
      ->group(kStructure);
  app.add_option("--ploidy", st.ploidy, "Copies per individual and locus")
      ->check(CLI::Range(1, 2))
      ->type_name("N")
      ->group(kStructure);
  app.add_option("--missing", st.missing, "Code of a missing allele (default -9)")
      ->type_name("CODE")
      ->group(kStructure);
  std::vector<std::string> files;
  // Checked after parsing, so that an unknown option is named as such even
  // when no file is given.
  app.add_option("FILE", files, "Data files; - for standard input");
  app.footer(
      "Exit status: 0 when every file was read (whatever its estimate), 1 when a\n"
      "file could not be read, 2 for a usage error.  See vurn(1).\n");
  try {
    app.parse(argc, argv);
    if (tsv + json > 1 || ((tsv || json) && app.count("--output") > 0 &&
                           output != (tsv ? "tsv" : "json")))
      throw CLI::ValidationError("--output, --tsv and --json name different formats");
    if (files.empty()) throw CLI::RequiredError("FILE");
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitRead;
  } catch (const CLI::CallForVersion&) {
    std::printf("%s\n", kVersion);
    return kExitRead;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "vurn: %s\n%sTry 'vurn --help' for more information.\n", e.what(),
                 kUsage);
    return kExitUsage;
  }
  parseDataFormat(formatName, &read.format);
  OutputFormat format = tsv || output == "tsv"     ? OutputFormat::Tsv
                        : json || output == "json" ? OutputFormat::Json
                                                   : OutputFormat::Text;

  int status = kExitRead;
  std::vector<ResultRow> rows;
  if (format == OutputFormat::Tsv && !put(stdout, tsvHeader())) return outputFailed();
  for (const std::string& file : files) {
    ResultRow row = analyseFile(file, read);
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
    } else {
      rows.push_back(std::move(row));
    }
  }
  if (format == OutputFormat::Json && !put(stdout, jsonRows(rows))) return outputFailed();
  if (format == OutputFormat::Text && !put(stdout, textTable(rows))) return outputFailed();
  if (std::fflush(stdout) != 0) return outputFailed();
  return status;
}
