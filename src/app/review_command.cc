// The report of vurn inspect.
#include "app/review_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "estimate/analysis.h"
#include "app/command_line.h"
#include "input/data_review.h"

namespace {

// Builds the whole report as one string, so that runInspect can write it with a single fwrite;
// `counts` adds one line of allele counts per population under each locus.
std::string report(const std::string& file, const LoadedFile& f, bool counts) {
  const SampleData& d = *f.rec;
  const ReadOutcome& r = f.outcome;
  const DataNames& n = r.names;
  // inspectData gives the missing copies by locus and population, negative where they are not
  // known, and the warnings printed at the end.
  const Inspection in = inspectData(d, n, r);
  const bool known = r.summary.individualsKnown;
  // Without individualsKnown the header says so, and the population lines below carry no sizes.
  std::string s = file + ": " + std::to_string(d.npops) + " populations, " +
                  std::to_string(d.nloci) + " loci, " +
                  (!known ? std::string("individuals and ploidy not known (counts given as such)")
                          : std::to_string(r.summary.individuals) + " individuals, " +
                                (r.summary.mixedPloidy ? "haploid and diploid"
                                 : r.summary.ploidy == Ploidy::Diploid ? "diploid"
                                                                       : "haploid")) +
                  "\n";
  s += "populations:\n";
  // Populations, loci and alleles are numbered from 1, so index 0 of these vectors is never read.
  for (int p = 1; p <= d.npops; ++p) {
    s += "  " + std::to_string(p) + "\t" + n.populations[static_cast<size_t>(p)] +
         (known ? "\t" + std::to_string(r.individuals[static_cast<size_t>(p)]) + " individuals"
                : std::string()) +
         "\n";
  }
  s += "loci:\n";
  for (int l = 1; l <= d.nloci; ++l) {
    s += "  " + std::to_string(l) + "\t" + n.loci[static_cast<size_t>(l)] + "\t" +
         std::to_string(d.nAlleles[l]) + " alleles:";
    for (int j = 1; j <= d.nAlleles[l]; ++j) {
      int64_t total = 0;
      // An allele's total is its count summed over every population: counts 3 and 5 in two
      // populations print as name(8).
      for (int p = 1; p <= d.npops; ++p) total += d.count[p][l][j];
      s += " " + n.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)] + "(" +
           std::to_string(total) + ")";
    }
    int64_t missing = 0;
    // This `known` shadows the outer one; a single population with a negative missing value drops
    // the locus's missing figure.
    bool known = true;
    for (int p = 1; p <= d.npops; ++p) {
      const int64_t m = in.missing[static_cast<size_t>(l)][static_cast<size_t>(p)];
      known = known && m >= 0;
      missing += m;
    }
    s += known ? "\tmissing " + std::to_string(missing) : "";
    s += "\n";
    if (counts) {
      for (int p = 1; p <= d.npops; ++p) {
        s += "    " + n.populations[static_cast<size_t>(p)] + ":";
        for (int j = 1; j <= d.nAlleles[l]; ++j) s += " " + std::to_string(d.count[p][l][j]);
        const int64_t m = in.missing[static_cast<size_t>(l)][static_cast<size_t>(p)];
        // A population's line shows its own missing value only when that value is not negative.
        if (m >= 0) s += "\tmissing " + std::to_string(m);
        s += "\n";
      }
    }
  }
  for (const std::string& note : r.notes) s += "note: " + note + "\n";
  for (const std::string& w : in.warnings) s += "warning: " + w + "\n";
  return s;
}

}  // namespace

namespace {

// Prints the error that errno holds for standard output and gives kExitUnreadable as the exit
// status.
int outputFailed() {
  std::fprintf(stderr, "vurn: standard output: %s\n", std::strerror(errno));
  return kExitUnreadable;
}

}  // namespace

// The status starts as kExitRead and becomes kExitUnreadable once any file fails to load, while
// the files after it are still reported.
int runInspect(const std::vector<std::string>& files, const ReadOptions& options, bool counts) {
  int status = kExitRead;
  for (const std::string& file : files) {
    LoadedFile f = loadFile(file, options);
    if (!f.outcome.ok) {
      // Flushing stdout first keeps this error after the reports already printed when both streams
      // share one terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "vurn: %s: %s\n", f.place.c_str(), f.message.c_str());
      status = kExitUnreadable;
      continue;
    }
    const std::string text = report(file, f, counts);
    // A short write or a failed flush ends the whole run at once, unlike a file that cannot be
    // read.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0)
      return outputFailed();
    // Standard error too, as every command shows them, for a report sent to
    // a file.
    printWarnings(f.place,
                  dataWarnings(*f.rec, f.outcome.names, f.outcome.summary.missingGiven));
  }
  // A last flush catches a failure that the earlier flushes did not show.
  return std::fflush(stdout) == 0 ? status : outputFailed();
}
