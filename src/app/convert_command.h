// vurn convert FILE -o OUT.nex: any supported file as a vurndata file, and
// OUT.alleles.tsv mapping each locus's allele symbols back to the names.
#pragma once

#include <string>

#include "input/read_data.h"

// The side table's name for the output `out`: OUT.nex gives OUT.alleles.tsv
// (any other name gets .alleles.tsv added).
std::string alleleTableName(const std::string& out);

// Converts `file` to `out` ("-": standard output, without the table).
// Returns the exit status; messages go to standard error.
int runConvert(const std::string& file, const std::string& out, const ReadOptions& options);
