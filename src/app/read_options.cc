// The reading options of every command.
#include "app/read_options.h"

#include <cstdlib>
#include <limits>

// Each option writes into `read` or `formatName` while CLI11 parses, and the lambdas capture
// `read` by reference, so both must outlive the parse. The format stays text until applyFormatName
// runs.
void addReadOptions(CLI::App& app, ReadOptions& read, std::string& formatName) {
  app.add_option("--format", formatName,
                 "Input format: nexus, genepop, fstat, structure, vcf or counts; told from "
                 "the content when not given")
      ->check(CLI::IsMember({"auto", "nexus", "genepop", "fstat", "structure", "vcf", "counts"}))
      ->type_name("FORMAT");
  app.add_option("--popmap", read.vcf.popmap,
                 "VCF/BCF: population map, lines of sample<TAB>population")
      ->type_name("FILE");
  // A region or a count of threads that cannot be right is a usage error,
  // found before any file is read.
  app.add_option_function<std::string>(
         "-r,--regions,--region",
         [&read](const std::string& list) {
           // Every piece of the comma list is checked before anything is stored, so a refused list
           // leaves read.vcf.region and regionGiven as they were.
           for (const std::string& region : splitRegions(list)) {
             const std::string problem = regionTextProblem(region);
             if (!problem.empty()) throw CLI::ValidationError(problem);
           }
           // The whole list is kept as given, not the split pieces. regionGiven records that the
           // option was used at all.
           read.vcf.region = list;
           read.vcf.regionGiven = true;
         },
         "VCF/BCF: only sites in these regions, a comma list of chr, chr:from-to (needs an "
         "index)")
      ->type_name("REGION");
  // excludes names the long form of the -r option, so giving -r and -R together is a usage error.
  app.add_option("-R,--regions-file", read.vcf.regionsFile,
                 "VCF/BCF: only sites in the regions of FILE, lines of chrom<TAB>from<TAB>to "
                 "(from 1, inclusive) or chrom (needs an index)")
      ->type_name("FILE")
      ->excludes("--regions");
  app.add_option_function<std::string>(
         "--regions-overlap",
         [&read](const std::string& how) {
           // "0" and "1" are taken as other spellings of pos and record. regionsOverlapGiven is
           // reached only after a valid value, because the throw skips it.
           if (how == "pos" || how == "0") {
             read.vcf.regionsByStart = true;
           } else if (how == "record" || how == "1") {
             read.vcf.regionsByStart = false;
           } else {
             throw CLI::ValidationError("--regions-overlap " + how +
                                        ": give pos (sites whose position is in a region) or "
                                        "record (sites whose record overlaps one, the default)");
           }
           read.vcf.regionsOverlapGiven = true;
         },
         "VCF/BCF: with -r or -R, pos keeps the sites whose position lies in a region, so "
         "that regions tiling a chromosome hold each site once; record (the default) also "
         "those whose record reaches into one, as a deletion does")
      ->type_name("pos|record");
  app.add_option_function<std::string>(
         "--threads",
         [&read](const std::string& text) {
           // Digits alone, not all zeros; more than the cores are cut to
           // them, with a note, when the file is read.
           const bool digits =
               !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
           // Text such as "000" passes the digit test but has no non-zero digit, so it is refused
           // here. This also ensures that find_first_not_of('0') below finds a digit, so substr
           // gets a real position.
           if (!digits || text.find_first_not_of('0') == std::string::npos)
             throw CLI::ValidationError("--threads " + text +
                                        ": give a whole number of threads, at least 1");
           // Leading zeros are dropped before the digits are counted, so "0012" becomes "12". Nine
           // digits are at most 999999999, which fits in int. Longer values are clamped to the int
           // maximum rather than given to stoi, so "00012345678901" becomes "12345678901", eleven
           // digits, and then INT_MAX.
           const std::string value = text.substr(text.find_first_not_of('0'));
           read.vcf.threads = value.size() > 9 ? std::numeric_limits<int>::max() : std::stoi(value);
         },
         "threads that decompress and parse VCF/BCF and add --pairwise's pairs, at least 1 "
         "(default and at most: the cores the program may use)")
      ->type_name("N");
  // The samples read, with bcftools' names and meanings.
  auto* samples = app.add_option("-s,--samples", read.vcf.samples,
                                 "VCF/BCF: only these samples (a comma list; ^ before it: all "
                                 "but these)")
                      ->type_name("LIST");
  app.add_option("-S,--samples-file", read.vcf.samplesFile,
                 "VCF/BCF: only the samples of FILE, one a line (^FILE: all but these)")
      ->type_name("FILE")
      ->excludes(samples);
  app.add_flag("--force-samples", read.vcf.forceSamples,
               "VCF/BCF: samples named that the file lacks are noted, not a fault");
  // The sites kept, with bcftools view's names and meanings.
  app.add_option_function<std::string>(
         "-f,--apply-filters",
         [&read](const std::string& list) {
           // Clearing first makes a repeated -f replace the earlier list rather than add to it.
           read.vcf.applyFilters.clear();
           size_t from = 0;
           for (;;) {
             const size_t comma = list.find(',', from);
             // When no comma is left, comma is npos and comma - from wraps, so substr takes the
             // rest of the list. An empty piece is refused: one from a leading, trailing or
             // doubled comma, or from empty text. For example, "PASS,,q" fails at its second
             // piece.
             const std::string name = list.substr(from, comma - from);
             if (name.empty())
               throw CLI::ValidationError("--apply-filters " + list +
                                          ": give FILTER names, such as PASS or ., between commas");
             read.vcf.applyFilters.push_back(name);
             if (comma == std::string::npos) break;
             from = comma + 1;
           }
         },
         "VCF/BCF: only sites whose FILTER is one of LIST (PASS; . for none given)")
      ->type_name("LIST");
  app.add_flag("--snps-only", read.vcf.snpsOnly,
               "VCF/BCF: only sites whose alleles, REF and ALT, are each one base");
  app.add_flag("--biallelic", read.vcf.biallelic,
               "VCF/BCF: only sites that declare exactly two alleles (REF and one ALT)");
  // share registers an option whose whole text must read as a number from 0 to 1, which `set` then
  // stores. name and set are captured by value because the callback runs during parsing, after
  // share has returned.
  auto share = [&app](const char* name, const char* what, auto set) {
    app.add_option_function<std::string>(
           name,
           [name, set](const std::string& text) {
             char* end = nullptr;
             // The negated range test also refuses NaN, as every comparison with NaN is false.
             // `*end` is read only for non-empty text, because || stops at the first true test.
             // For example, "0.5x" leaves end at 'x' and is refused.
             const double v = text.empty() ? -1 : std::strtod(text.c_str(), &end);
             if (text.empty() || *end != '\0' || !(v >= 0 && v <= 1))
               throw CLI::ValidationError(std::string(name) + " " +
                                          text + ": give a share from 0 to 1");
             set(v);
           },
           what)
        ->type_name("X");
  };
  share("--min-maf",
        "VCF/BCF: only sites whose copies not of the commonest allele are at least this share "
        "of the copies called, pooled",
        [&read](double v) { read.vcf.minMaf = v; });
  // Only this share also marks that it was given; --min-maf stores its value alone.
  share("--max-missing", "VCF/BCF: only sites whose missing copies are at most this share",
        [&read](double v) {
          read.vcf.maxMissing = v;
          read.vcf.maxMissingGiven = true;
        });
  StructureLayout& st = read.structure;
  const char* kStructure = "STRUCTURE layout (told from the content when not given)";
  // Each of these STRUCTURE switches accepts only 0 or 1 and is listed under the STRUCTURE heading
  // in the help.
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
  // Only one or two copies per individual and locus are accepted.
  app.add_option("--ploidy", st.ploidy, "Copies per individual and locus")
      ->check(CLI::Range(1, 2))
      ->type_name("N")
      ->group(kStructure);
  // A CLI11 validator accepts the text when it returns an empty string; any other string is the
  // message of the refusal.
  app.add_option("--missing", st.missing, "Code of a missing allele (default -9)")
      ->check(CLI::Validator(
          [](std::string& code) {
            // An empty code would leave -9 and every other allele counted.
            return code.empty() ? std::string("give a code, such as -9") : std::string();
          },
          "", "non-empty"))
      ->type_name("CODE")
      ->group(kStructure);
}

// Call after parsing, once formatName holds the --format text; the result of parseDataFormat is
// not checked here.
void applyFormatName(const std::string& formatName, ReadOptions& read) {
  parseDataFormat(formatName, &read.format);
}
