// The Genepop reader.
//
// A Genepop file holds, line by line:
//   - a title: the whole first line, whatever it holds (even nothing);
//   - the locus names, one per line or several on a line separated by
//     commas (a trailing comma is allowed), up to the first line "Pop";
//   - the populations, each opened by a line "Pop" (any case, blanks around
//     it allowed, nothing else on the line), of rows "name , genotypes": the
//     individual's name is everything before the first comma, blanks
//     around it dropped; after the comma come its genotypes, one per locus,
//     separated by blanks or tabs.
// Blank lines after the title are skipped; Windows line ends and a last line
// without its line feed are read alike.
//
// A genotype is digits only, with two or three digits per allele copy: the
// file's first genotype written with more than one digit fixes which (2 or
// 4 digits: two; 3 or 6 digits: three), and every genotype after it holds
// one copy (haploid) or two written together (diploid) of that many digits;
// a locus's first genotype fixes which for every genotype of that locus
// (a genotype of one copy at a diploid locus is refused, not read as a
// haploid call: it is far more often a copy left out).
// A copy of all zeros is missing, so 0000 and 000000 are missing genotypes;
// the other copy of a half-missing genotype is counted.  A genotype written
// "0" is missing too, whatever the file's digits.  Ploidy may differ between
// loci (haploid loci in a diploid organism): an individual counts as having
// the ploidy of its first genotype that is not all missing.
//
// An allele is named by its digits as written ("102", "07") and numbered at
// its locus by first appearance.  A population is named, as Genepop programs
// name it, by the name of its last individual; where two or more would
// share a name, each of them is called NAME#P, P its number in the file,
// with a note.
#pragma once

#include "input/data_input.h"
#include "input/population_map.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads a Genepop file from `in` into `rec` (fresh from makeSampleData):
// the counts and names, or the first fault with its line and column.  With
// `map`, the individuals are counted in the map's populations, those it
// does not list left out (population_map.h; `force`: --force-samples).
ReadOutcome readGenepop(DataInput& in, SampleData& rec, PopulationMap* map = nullptr,
                        bool force = false);
