// Reading a data file of any supported format: the format named, or told
// from the file's first bytes, and the reader for it.
#pragma once

#include <cstddef>
#include <string>

#include "input/data_format.h"
#include "input/locus_sink.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"
#include "input/structure_reader.h"
#include "input/vcf_reader.h"

struct ReadOptions {
  DataFormat format = DataFormat::Auto;
  StructureLayout structure;
  VcfOptions vcf;
};

// Reads the named file ("-": standard input) into `rec`, fresh from
// makeSampleData.  `shownName` is how faults name it.
ReadOutcome readData(const std::string& file, const ReadOptions& options, SampleData& rec);

// The same from bytes in memory.
ReadOutcome readDataFromBytes(const unsigned char* data, size_t size,
                              const ReadOptions& options, SampleData& rec);

// The same, for files too large to hold as a record: a VCF or BCF file
// (genotypes with a population map, or a sites-only file of AC_/AN_ counts)
// or a count table hands each locus to `sink` as it is read, in the order
// and with the numbers that readData gives them, and the outcome is
// `streamed`: its summary, notes and names of populations and chromosomes,
// without names of loci and alleles nor places, and `rec` untouched.  Every
// other format fills `rec` as readData does (streamed false), for the
// caller to walk.  Faults, notes and options are those of readData.
ReadOutcome readDataStreaming(const std::string& file, const ReadOptions& options,
                              SampleData& rec, LocusSink& sink);
ReadOutcome readDataFromBytesStreaming(const unsigned char* data, size_t size,
                                       const ReadOptions& options, SampleData& rec,
                                       LocusSink& sink);
