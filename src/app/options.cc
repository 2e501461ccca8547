// Parsing and checking the command line's options.
#include "app/options.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <limits>

#include "app/convert_command.h"
#include "app/plot.h"
#include "app/read_options.h"

namespace {

// The same text is given to the version flag and, with a newline added, returned as the Version
// result, so both show identical words.
const char kVersion[] = "vurn 2.0";

// Reads a seed: a whole number from 0 to 2^64 - 1.
bool parseSeed(const std::string& text, uint64_t& seed) {
  // An empty value is refused rather than read as seed 0, and any sign, space or point fails the
  // digit test below, so "-1" is a usage error.
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(ch - '0');
    // Refuses any digit that would carry v past 2^64 - 1: with v = 1844674407370955161, digit 5
    // gives (max - 5) / 10 = 1844674407370955161, not less than v, so it is accepted and yields
    // the maximum; digit 6 gives 1844674407370955160, which v exceeds, so it is refused.
    if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  seed = v;
  return true;
}

// Reads SIZE or SIZE:STEP; STEP is SIZE when not given.
bool parseWindow(const std::string& text, int64_t& size, int64_t& step) {
  // With no colon, find returns npos and substr(0, npos) takes the whole text as SIZE; only the
  // first colon splits, so in "10:5:2" the STEP "5:2" fails parseSize on its ':'.
  const size_t colon = text.find(':');
  if (!parseSize(text.substr(0, colon), size)) return false;
  if (colon == std::string::npos) {
    step = size;
    return true;
  }
  // Both parts must be positive sizes, so "100k:50k" gives size 100000 and step 50000, while
  // "100k:" fails on its empty STEP.
  return parseSize(text.substr(colon + 1), step);
}

// The format named by -O or --output.
bool parseType(const std::string& name, OutputFormat& type) {
  // Each format has a one-letter and a full name, matched exactly; any other spelling, including
  // another case, is refused.
  if (name == "t" || name == "text") type = OutputFormat::Text;
  else if (name == "s" || name == "tsv") type = OutputFormat::Tsv;
  else if (name == "j" || name == "json") type = OutputFormat::Json;
  else return false;
  return true;
}

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  // The size test comes first, so the start position given to compare never wraps below zero.
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool isFolder(const std::string& path) {
  struct stat st;
  // A path that does not exist or cannot be examined counts as no folder, and tablePath then joins
  // the prefix with a dot.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The main command's checks once its options are parsed; throws
// CLI::ValidationError naming the option and what is wrong.
void checkEstimate(const CLI::App& app, EstimateRequest& r, const std::string& seedText,
                   const std::string& window, const std::vector<std::string>& types,
                   const std::string& plotOrder, const std::string& block) {
  // The range check on -b keeps any given N at 1 or more, so a count of 0 here means -b was not
  // given.
  const bool bootstrap = r.asked.bootstrap > 0;
  // The checks run in this order, so when several things are wrong only the first is reported; a
  // misplaced option's "has no effect" comes before any complaint about its value.
  if (app.count("--block") > 0) {
    if (!bootstrap && !r.asked.jackknife)
      throw CLI::ValidationError("--block: has no effect without --jackknife or --bootstrap");
    if (!parseSize(block, r.asked.blockSize))
      throw CLI::ValidationError("--block " + block +
                                 ": give a positive whole number of positions (k, M, G: "
                                 "thousands, millions, billions)");
  }
  if (app.count("--seed") > 0 && !bootstrap)
    throw CLI::ValidationError("--seed: has no effect without --bootstrap");
  if (app.count("--level") > 0 && !bootstrap)
    throw CLI::ValidationError("--level: has no effect without --bootstrap");
  // Reached only with --bootstrap, since the check above throws otherwise; without --seed the seed
  // already held in asked is kept.
  if (app.count("--seed") > 0 && !parseSeed(seedText, r.asked.seed))
    throw CLI::ValidationError("--seed " + seedText +
                               ": give a whole number from 0 to 18446744073709551615");
  // This runs whether or not --level was given, so it also covers the value already held in
  // asked.level.
  if (!(r.asked.level >= 0 && r.asked.level <= 1))  // a NaN passes the range check
    throw CLI::ValidationError("--level: give a share from 0 to 1");
  // Parsed only when given; otherwise windowSize keeps its value, and tablesOf and the TSV check
  // below treat windowSize > 0 as windows asked.
  if (app.count("--window") > 0 && !parseWindow(window, r.asked.windowSize, r.asked.windowStep))
    throw CLI::ValidationError(
        "--window " + window +
        ": give SIZE or SIZE:STEP, positive whole numbers of positions (k, M, G: thousands, "
        "millions, billions)");
  // -O, --output, --tsv and --json must agree.
  for (const std::string& t : types) {
    OutputFormat f;
    if (!parseType(t, f))
      throw CLI::ValidationError("-O " + t + ": give t (text), s (tsv) or j (json)");
    // Every entry after the first must name the same format as the first: "--json -O j" gives j
    // twice and is accepted, while "--tsv --json" gives s and then j and is refused.
    if (&t != &types.front() && f != r.type)
      throw CLI::ValidationError("-O, --output, --tsv and --json name different formats");
    r.type = f;
  }
  const bool toStdout = r.outputPrefix.empty() || r.outputPrefix == "-";
  // An explicit empty -o is refused, while "-" still means standard output.
  if (app.count("--output-prefix") > 0 && r.outputPrefix.empty())
    throw CLI::ValidationError("-o: give a prefix or a folder for the tables");
  // Writing to files without naming a format gives TSV; on standard output the Text default stays.
  if (types.empty() && !toStdout) r.type = OutputFormat::Tsv;
  if (toStdout && r.type == OutputFormat::Tsv) {
    // TSV on standard output can hold only the estimates table, so the first extra table asked
    // for, in this order, is the one named.
    const char* other = r.asked.perLocus ? "--per-locus"
                        : r.asked.pairwise ? "--pairwise"
                        : r.asked.windowSize > 0 ? "--window"
                                                 : nullptr;
    if (other != nullptr)
      throw CLI::ValidationError(std::string(other) +
                                 ": TSV on standard output holds one table, the estimates; "
                                 "give -o PREFIX to write each table to its own file");
  }
  if (app.count("--plot") > 0) {
    if (r.plotFile.empty())
      throw CLI::ValidationError("--plot: give the name of the picture to write");
    // "-" writes the picture to standard output, which is refused when the tables go there too.
    if (r.plotFile == "-" && toStdout)
      throw CLI::ValidationError(
          "--plot -: standard output holds the tables; give -o PREFIX to write them to files");
    std::string why;
    // For a named file, pictureTypeFor sets pictureType from the name or fills why with the reason
    // it cannot.
    if (r.plotFile != "-" && !pictureTypeFor(r.plotFile, r.pictureType, why))
      throw CLI::ValidationError("--plot " + r.plotFile + ": " + why);
  }
  if (app.count("--plot-order") > 0) {
    if (r.plotFile.empty()) throw CLI::ValidationError("--plot-order: has no effect without --plot");
    // IsMember already limits the value to file or cluster, so "file" leaves plotClustered false.
    r.plotClustered = plotOrder == "cluster";
  }
  // The curve is not an option of its own: it is asked for whenever a picture is, and an empty
  // plotFile turns it off.
  r.asked.curve = !r.plotFile.empty();
}

}  // namespace

bool parseSize(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  int64_t scale = 1;
  size_t digits = text.size();
  // Only the last character can be a suffix, so "1kb" fails: 'b' is kept as a digit place and
  // fails the digit test.
  switch (text.back()) {
    case 'k': case 'K': scale = 1000; --digits; break;
    case 'm': case 'M': scale = 1000000; --digits; break;
    case 'g': case 'G': scale = 1000000000; --digits; break;
    default: break;
  }
  // A suffix alone, such as "k", leaves no digits and is refused.
  if (digits == 0) return false;
  int64_t v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char ch = text[i];
    if (ch < '0' || ch > '9') return false;
    // v * 10 + digit must stay within 64 bits.
    if (v > (std::numeric_limits<int64_t>::max() - (ch - '0')) / 10) return false;
    v = v * 10 + (ch - '0');
  }
  // The scaled value must also fit: "9223372036854776k" parses to 9223372036854776, which is more
  // than max / 1000 = 9223372036854775, so it is refused.
  if (v > std::numeric_limits<int64_t>::max() / scale) return false;
  value = v * scale;
  // A zero is refused only after scaling, so "0" and "0k" both fail, with 0 already stored in
  // value.
  return value > 0;
}

std::string tablePath(const std::string& prefix, const std::string& name, OutputFormat type) {
  const char* ext = type == OutputFormat::Text ? ".txt" : type == OutputFormat::Tsv ? ".tsv" : ".json";
  // A trailing '/' marks a folder even when it does not exist yet, without asking the file system.
  if (endsWith(prefix, "/")) return prefix + name + ext;
  if (isFolder(prefix)) return prefix + "/" + name + ext;
  return prefix + "." + name + ext;
}

// The order is fixed whatever order the options came in: estimates first and notes last.
std::vector<std::string> tablesOf(const EstimateRequest& request) {
  std::vector<std::string> names{"estimates"};
  if (request.asked.perLocus) names.push_back("per_locus");
  if (request.asked.pairwise) names.push_back("pairwise");
  if (request.asked.windowSize > 0) names.push_back("windows");
  names.push_back("notes");
  return names;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  CLI::App app{
      "Estimates theta, the parameter of a Dirichlet-multinomial composite\n"
      "likelihood of allele counts in several populations, with its standard\n"
      "error, for each FILE (any format read; - is standard input).  Without\n"
      "arguments, vurn asks for one file name instead.",
      "vurn"};
  app.set_version_flag("--version", kVersion, "Print the version and exit");
  EstimateRequest& r = parsed.estimate;
  std::vector<std::string> types;
  app.add_option("-o,--output-prefix", r.outputPrefix,
                 "Write each table to its own file: PREFIX.estimates.tsv, PREFIX.per_locus.tsv, "
                 "... and PREFIX.notes.tsv (PREFIX/estimates.tsv ... when PREFIX is a folder)")
      ->type_name("PREFIX");
  // -O, --output, --tsv and --json all append to one list, so checkEstimate can set the format and
  // refuse disagreeing names.
  app.add_option_function<std::string>(
         "-O,--output-type", [&](const std::string& v) { types.push_back(v); },
         "Format of the tables: t text (aligned, for people; the default on standard output), "
         "s tsv (the default with -o), j json")
      ->type_name("t|s|j");
  app.add_option_function<std::string>(
         "--output", [&](const std::string& v) { types.push_back(v); }, "Same as -O")
      ->type_name("FORMAT");
  app.add_flag_callback("--tsv", [&] { types.push_back("s"); }, "Same as -O s");
  app.add_flag_callback("--json", [&] { types.push_back("j"); }, "Same as -O j");
  // The format name of each command stays text until applyFormatName turns it into read options
  // after that command's checks.
  std::string formatName = "auto";
  addReadOptions(app, r.read, formatName);
  StatisticsAsked& asked = r.asked;
  app.add_flag("-l,--per-locus", asked.perLocus,
               "Also theta from each locus alone: the table per_locus (file, locus, theta, se, "
               "F, status)");
  app.add_flag("-p,--pairwise", asked.pairwise,
               "Also theta for each pair of populations from those two alone: the table pairwise "
               "(file, population1, population2, theta, se, F, status); for people, the matrix "
               "of F");
  app.add_flag("-j,--jackknife", asked.jackknife,
               "Also the delete-one-locus jackknife standard error: the column se_jackknife");
  app.add_option("-b,--bootstrap", asked.bootstrap,
                 "Also a percentile interval of theta from N samples of loci drawn with "
                 "replacement: the columns ci_low and ci_high")
      ->check(CLI::Range(1, std::numeric_limits<int32_t>::max()))
      ->type_name("N");
  // Read as text: a number beyond 64 bits, or below 0, is refused rather
  // than wrapped or clamped.
  std::string seedText;
  app.add_option("--seed", seedText, "Seed of the bootstrap's draws (default 1)")->type_name("S");
  app.add_option("--level", asked.level, "Share of the bootstrap's interval (default 0.95)")
      ->check(CLI::Range(0.0, 1.0))
      ->type_name("L");
  std::string window;
  app.add_option("-w,--window", window,
                 "Also theta in windows of SIZE positions every STEP (default SIZE) along each "
                 "chromosome of a VCF or BCF file (k, M, G: thousands, millions, billions): the "
                 "table windows (file, chrom, start, end, sites, theta, se, F, status)")
      ->type_name("SIZE[:STEP]");
  app.add_option("--plot", r.plotFile,
                 "Also draw what was asked as a picture (SVG, PDF or PNG, as the name says): the "
                 "log-likelihood over theta, and the per-locus, pairwise and window estimates")
      ->type_name("FILE.svg|.pdf|.png");
  std::string block;
  app.add_option("--block", block,
                 "Make --jackknife and --bootstrap resample blocks of SIZE positions along each "
                 "chromosome (SIZE sites in files without positions) instead of single loci: "
                 "for sites in linkage (k, M, G: thousands, millions, billions)")
      ->type_name("SIZE");
  std::string plotOrder;
  app.add_option("--plot-order", plotOrder,
                 "Order of the populations in the picture's pairwise matrix: file (as in the "
                 "file, the default) or cluster (similar populations together)")
      ->check(CLI::IsMember({"file", "cluster"}))
      ->type_name("file|cluster");
  // The commands beside the estimate.
  CLI::App* convert = app.add_subcommand(
      "convert", "Write FILE, in any format read, as a vurndata file OUT and its allele table");
  ConvertRequest& c = parsed.convert;
  std::string convertFormat = "auto";
  convert->add_option("FILE", c.file, "The data file; - for standard input")->required();
  convert->add_option("-o,--output", c.out,
                      "The vurndata file to write; OUT.nex also writes OUT.alleles.tsv")
      ->required()
      ->type_name("OUT");
  addReadOptions(*convert, c.read, convertFormat);
  // The default is stored before addConvertOptions is given the field, so the option can replace
  // it.
  c.maxSize = kConvertMaxSize;
  addConvertOptions(*convert, c.maxSize);
  CLI::App* inspect =
      app.add_subcommand("inspect", "Show what each FILE was read as: populations, loci, "
                                    "alleles, missing data and warnings");
  InspectRequest& in = parsed.inspect;
  std::string inspectFormat = "auto";
  inspect->add_option("FILE", in.files, "Data files; - for standard input")->required();
  inspect->add_flag("--counts", in.counts, "Also the counts of each allele per population");
  addReadOptions(*inspect, in.read, inspectFormat);
  CLI::App* summarize = app.add_subcommand(
      "summarize",
      "Write what the estimate needs of FILE, in blocks along each chromosome, to a summary "
      "OUT.vsum; summaries given together in place of data files make one data set");
  SummarizeRequest& sm = parsed.summarize;
  std::string summarizeFormat = "auto", summarizeBlock;
  summarize->add_option("FILE", sm.file, "The data file; - for standard input")->required();
  summarize->add_option("-o,--output", sm.out, "The summary file to write")
      ->required()
      ->type_name("OUT.vsum");
  summarize->add_option("--block", summarizeBlock,
                        "Blocks of SIZE positions (SIZE sites in files without positions; "
                        "default 1M): the unit of windows and block resampling from the summary")
      ->type_name("SIZE");
  addReadOptions(*summarize, sm.read, summarizeFormat);
  // Checked after parsing, so that an unknown option is named as such even
  // when no file is given.
  app.add_option("FILE", r.files, "Data files; - for standard input");
  app.footer(
      "Exit status: 0 when every file was read (whatever its estimate), 1 when a\n"
      "file could not be read or a statistic asked for could not be made from it\n"
      "(--window without positions) or an output could not be written, 2 for a\n"
      "usage error.  See vurn(1).\n");
  try {
    // A help or version flag surfaces as an exception caught below; each subcommand branch returns
    // before the estimate's checks run.
    app.parse(argc, argv);
    if (convert->parsed()) {
      applyFormatName(convertFormat, c.read);
      parsed.kind = ParsedCommandLine::Kind::Convert;
      return parsed;
    }
    if (inspect->parsed()) {
      applyFormatName(inspectFormat, in.read);
      parsed.kind = ParsedCommandLine::Kind::Inspect;
      return parsed;
    }
    if (summarize->parsed()) {
      // Without --block the summary's block size keeps its default of 1000000.
      if (summarize->count("--block") > 0 && !parseSize(summarizeBlock, sm.blockSize))
        throw CLI::ValidationError("--block " + summarizeBlock +
                                   ": give a positive whole number of positions (k, M, G: "
                                   "thousands, millions, billions)");
      applyFormatName(summarizeFormat, sm.read);
      parsed.kind = ParsedCommandLine::Kind::Summarize;
      return parsed;
    }
    // A missing FILE is a usage error reading "FILE is required", even when other options were
    // given.
    if (r.files.empty()) throw CLI::RequiredError("FILE");
    checkEstimate(app, r, seedText, window, types, plotOrder, block);
    applyFormatName(formatName, r.read);
    parsed.kind = ParsedCommandLine::Kind::Estimate;
  } catch (const CLI::CallForHelp&) {
    // Help shows the text of the subcommand that was parsed, or of the main command.
    const CLI::App* shown = convert->parsed()     ? convert
                            : inspect->parsed()   ? inspect
                            : summarize->parsed() ? summarize
                                                  : &app;
    parsed.kind = ParsedCommandLine::Kind::Help;
    parsed.text = shown->help();
  } catch (const CLI::CallForVersion&) {
    parsed.kind = ParsedCommandLine::Kind::Version;
    parsed.text = std::string(kVersion) + "\n";
  } catch (const CLI::ParseError& e) {
    parsed.kind = ParsedCommandLine::Kind::UsageError;
    parsed.text = e.what();
  }
  return parsed;
}
