// The Genepop reader: a title line, the locus names (one per line or
// separated by commas), then populations, each opened by a line "Pop" (any
// case), of rows "name , genotypes".  Each genotype holds two or three
// digits per allele copy: one group for haploid data, two in one word for
// diploid data; 0, 00 and 000 are missing.
#pragma once

#include "input/data_input.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads a Genepop file from `in` into `rec` (fresh from newSampleData).
ReadOutcome readGenepop(DataInput& in, SampleData& rec);
