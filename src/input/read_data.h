// Reading a data file of any supported format: the format named, or told
// from the file's first bytes, and the reader for it.
#pragma once

#include <cstddef>
#include <string>

#include "input/data_format.h"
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
// newSampleData.  `shownName` is how faults name it.
ReadOutcome readData(const std::string& file, const ReadOptions& options, SampleData& rec);

// The same from bytes in memory.
ReadOutcome readDataFromBytes(const unsigned char* data, size_t size,
                              const ReadOptions& options, SampleData& rec);
