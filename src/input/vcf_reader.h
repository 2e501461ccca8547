// The VCF and BCF reader (plain, bgzipped, indexed or not), through htslib.
// Each site is a locus; samples belong to populations by a population map
// (sample, tab, population), and samples not in the map are left out.
// Sites-only files whose INFO holds AC_<pop> and AN_<pop> per population
// are read as counts.
#pragma once

#include <string>

#include "input/read_outcome.h"
#include "input/sample_data.h"

struct VcfOptions {
  std::string popmap;  // the population map; empty for a sites-only file
  std::string region;  // chr, chr:from-to; needs an index
  int threads = 0;     // htslib's decompression threads
};

// Reads the VCF or BCF file `fileName` ("-": standard input) into `rec`
// (fresh from newSampleData).
ReadOutcome readVcf(const char* fileName, const VcfOptions& options, SampleData& rec);

// The same from bytes in memory.
ReadOutcome readVcfBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                         SampleData& rec);
