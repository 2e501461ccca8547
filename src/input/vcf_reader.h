// The VCF and BCF reader (plain, bgzipped, indexed or not), through htslib.
// Each site is a locus named by its ID column, or, where that is ".", by
// "chrom:pos" (pos from 1, as the file writes it), with ":2", ":3" ... for
// the further sites kept at one position.  Faults name a site by
// "chrom:pos" always.  Samples belong to populations by a population map (sample, tab,
// population); samples not in the map are left out, with a note.
// Sites-only files whose INFO holds AC_<pop> and AN_<pop> per population
// (as `bcftools +fill-tags -- -S groups -t AC,AN` writes them) are read as
// counts, without a map.
//
// Alleles are named by their REF or ALT text and numbered at each site by
// first appearance: samples in column order, the copies of a sample in
// order (sites-only files: REF, then ALT in order).  An allele nobody
// carries is not numbered, so the counts are those that the other formats
// hold for the same data.
//
// What htslib would read otherwise than written is refused: genotype
// columns that are not the header's samples, positions below 1, a sample
// whose ploidy changes (except on X, Y and MT, with a note), AC_/AN_ tags
// without their pair, counts that are not whole numbers within 32 bits,
// lines longer than kMaxLineLength (line_reader.h), and an index that is
// damaged or older than its data (index_check.h).
//
// Memory follows populations times alleles summed over sites (the count
// builder's), never samples times sites nor the size of the file; a site's
// own counts follow the alleles observed there, not those declared.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "input/locus_sink.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

struct hFILE;  // htslib's stream (htslib/hfile.h)

struct VcfOptions {
  std::string popmap;  // the population map; empty for a sites-only file
  std::string region;  // chr, chr:from-to, a comma list of them; needs an index
  bool regionGiven = false;  // a region was asked for, even an empty one
  std::string regionsFile;   // chrom<TAB>from<TAB>to lines, or chrom; needs an index
  // As bcftools' --regions-overlap: a site is in a region when its record
  // overlaps it (the default, as htslib's index finds them), or, with
  // regionsByStart, only when its position lies in it, so that regions
  // that tile a chromosome hold each site once.
  bool regionsByStart = false;
  bool regionsOverlapGiven = false;
  int threads = 0;     // threads that decompress (0: every core the process may use)
  // The sites kept, as bcftools view chooses them; each site left out is
  // counted, by the first test it fails in this order, in a note.
  std::vector<std::string> applyFilters;  // FILTER is one of these ("." or PASS too)
  bool snpsOnly = false;   // every allele, REF and ALTs, one base; at least one ALT
  bool biallelic = false;  // exactly two alleles declared (REF and one ALT)
  double minMaf = 0;       // the share of copies not of the commonest allele, pooled
  double maxMissing = 1;   // the share of the kept samples' copies that are missing
  bool maxMissingGiven = false;
  // The samples read, as bcftools names them: a comma list, or a file of
  // one sample a line; "^" before either reads all samples but those.  A
  // sample named that the file lacks is a fault, or with forceSamples a
  // note.
  std::string samples;
  std::string samplesFile;
  bool forceSamples = false;

  // The first option given that reads only VCF/BCF files, by its name
  // ("--popmap"); empty when none is.
  std::string firstGiven() const;
  // The files these options read besides the data (the population map, the
  // samples file, the regions file), so that no output overwrites them.
  std::vector<std::string> files() const;
};

// What is wrong with the text of a region: it is empty, or its positions
// are below 1 or end before they start ("--region chr1:0-0: positions
// start at 1"); empty when nothing is, so far (whether it names a sequence
// of the file is known only with the file).  A part after the last ':'
// that is not positions may be part of a sequence's name, and is left to
// htslib.
std::string regionTextProblem(const std::string& region);

// The regions of a comma list, as bcftools separates them.
std::vector<std::string> splitRegions(const std::string& list);

// Reads the VCF or BCF file `fileName` ("-": standard input) into `rec`
// (fresh from makeSampleData).  Faults name the site ("site chr1:100: ...")
// or the population map's line; a text VCF read from its start also
// places them at their line (column 1).  Notes tell how many samples were
// left out.
ReadOutcome readVcf(const char* fileName, const VcfOptions& options, SampleData& rec);

// The same, each locus handed to `sink` as it is read instead of kept: the
// same loci, counts, names and faults, in memory that does not grow with
// the sites.  The outcome (streamed) holds the summary, the notes and the
// names of the populations and chromosomes, not those of loci and alleles,
// nor the places (the sink has them).
ReadOutcome readVcf(const char* fileName, const VcfOptions& options, LocusSink& sink);

// Both from `fd`, open on the file from its start (taken, and closed
// here).  `fileName` names the file, beside which an index may lie;
// nullptr for standard input or a pipe, which have none.
ReadOutcome readVcfFd(int fd, const char* fileName, const VcfOptions& options, SampleData& rec);
ReadOutcome readVcfFd(int fd, const char* fileName, const VcfOptions& options, LocusSink& sink);

// Both from `hf`, htslib's stream over the file, at its start (taken, and
// closed here): for a pipe whose first bytes were looked at through it.
ReadOutcome readVcfHfile(hFILE* hf, const char* fileName, const VcfOptions& options,
                         SampleData& rec);
ReadOutcome readVcfHfile(hFILE* hf, const char* fileName, const VcfOptions& options,
                         LocusSink& sink);

// Both from bytes in memory (never indexed, so without a region).
ReadOutcome readVcfBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                         SampleData& rec);
ReadOutcome readVcfBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                         LocusSink& sink);
