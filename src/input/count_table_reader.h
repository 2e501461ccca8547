// The allele-count table reader: tab-separated, a header naming the columns
// population, locus, allele and count (in any order, other columns
// ignored), then one row per population, locus and allele, rows in any
// order.  Populations, loci and alleles are numbered in the order they first
// appear.
#pragma once

#include "input/data_input.h"
#include "input/locus_sink.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads a count table from `in` into `rec` (fresh from makeSampleData).
ReadOutcome readCountTable(DataInput& in, SampleData& rec);

// The same, each locus handed to `sink` in the order, and with the allele
// numbers, that the record gets; the outcome is streamed (see
// readDataStreaming).
ReadOutcome readCountTable(DataInput& in, LocusSink& sink);
