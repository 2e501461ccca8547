// The allele-count table reader: tab-separated, a header naming the columns
// population, locus, allele and count (in any order, other columns
// ignored), then one row per population, locus and allele, rows in any
// order.  Populations, loci and alleles are numbered in the order they first
// appear.
#pragma once

#include "input/data_input.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads a count table from `in` into `rec` (fresh from newSampleData).
ReadOutcome readCountTable(DataInput& in, SampleData& rec);
