// The STRUCTURE reader: one or two rows per individual, an optional first
// row of marker names, then per row the leading columns the layout names
// (label, population, population flag, location, phenotype, extra columns)
// and one allele per locus; a missing code (default -9).
#pragma once

#include <string>

#include "input/data_input.h"
#include "input/population_map.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// The layout of a STRUCTURE file, in STRUCTURE's own words.  -1: not given,
// to be told from the content where that can be done safely.
struct StructureLayout {
  int label = -1;         // LABEL: a first column naming the individual
  int popData = -1;       // POPDATA: a column with the population
  int popFlag = -1;       // POPFLAG: a column of 0/1 flags
  int locData = -1;       // LOCDATA: a column with the sampling location
  int phenotype = -1;     // PHENOTYPE: a column with a phenotype
  int extraCols = -1;     // EXTRACOLS: further columns to skip
  int markerNames = -1;   // MARKERNAMES: a first row of locus names
  int oneRowPerInd = -1;  // ONEROWPERIND: both copies on one row
  int ploidy = -1;        // PLOIDY: copies per individual and locus
  std::string missing = "-9";  // MISSING: the code of a missing allele
};

// Reads a STRUCTURE file from `in` into `rec` (fresh from makeSampleData).
// With `map`, individuals are counted in the map's populations by their
// labels, those it does not list left out (population_map.h; `force`:
// --force-samples).
//
// What the layout, told from the content, would read otherwise than the
// user meant is refused with the option that settles it: an allele 0 or
// -9 that is not the missing code (--missing), and, without marker names,
// a first locus column that holds one text on every row, as a column of
// flags does (--popflag, --extracols).
ReadOutcome readStructure(DataInput& in, const StructureLayout& layout, SampleData& rec,
                          PopulationMap* map = nullptr, bool force = false);
