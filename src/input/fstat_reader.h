// The FSTAT reader: a first line "np nl nu nd", nl locus names one per line,
// then one row per individual: its population's number and a genotype per
// locus of nd digits per allele copy (two copies written together for
// diploid data); 0 is missing.
#pragma once

#include "input/data_input.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads an FSTAT file from `in` into `rec` (fresh from newSampleData).
ReadOutcome readFstat(DataInput& in, SampleData& rec);
