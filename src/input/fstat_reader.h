// The FSTAT reader.
//
// An FSTAT file holds, line by line (blank lines are skipped; Windows line
// ends and a last line without its line feed are read alike):
//   - four whole numbers "np nl nu nd": the number of populations, the
//     number of loci, the highest allele number and the digits per allele
//     copy (1, 2 or 3);
//   - nl locus names, one word per line;
//   - one row per individual: its population's number (1 to np), then one
//     genotype per locus, separated by blanks or tabs.
//
// FSTAT data are diploid: a genotype is a whole number of up to 2 * nd
// digits, the two copies written together, leading zeros allowed or dropped
// (with nd = 3, 101102 is alleles 101 and 102, and 10102 is 10 and 102).  A
// genotype of 0 is missing; a copy of 0 in a genotype (000102) is a missing
// copy, and the other copy is counted.  An allele above nu is refused.
//
// Alleles are named by their number without leading zeros ("10", "102") and
// numbered at their locus by first appearance.  Populations are named by
// their number ("1", "2", ...) and come in the order of their numbers,
// whatever the order of the rows; every population declared must have a row.
#pragma once

#include "input/data_input.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads an FSTAT file from `in` into `rec` (fresh from makeSampleData): the
// counts and names, or the first fault with its line and column.
ReadOutcome readFstat(DataInput& in, SampleData& rec);
