// The population map: which population each individual (a VCF sample, a
// Genepop or STRUCTURE individual) belongs to, read from lines
// "individual<TAB>population".  Every format with named individuals takes
// one through --popmap; individuals the map does not list are left out.
//
// The map is read as a data file is, plain or gzipped.  Its text: blank
// lines and lines starting with # are skipped; blanks around each name (and
// a CR, and a UTF-8 byte-order mark at the start) are dropped; a first line that names its columns (sample, individual,
// id or name, then population, pop or group, in any case) is a header,
// skipped with a note.  A line without exactly one tab, an empty name, and
// an individual listed twice are faults at FILE:LINE:COLUMN.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/read_outcome.h"

struct PopulationMap {
  struct Entry {
    std::string sample;
    int32_t pop = 0;    // from 1, in order of first appearance in the map
    uint64_t line = 0;  // the map's line naming the individual
    bool inFile = false;  // the data holds it
  };
  std::string file;
  std::vector<Entry> entries;  // in the map's order
  std::vector<std::string> pops;  // [p - 1]
  std::unordered_map<std::string, size_t> bySample;  // -> entries index
  std::vector<std::string> notes;  // a header skipped

  // The entry of individual `name`, marked as in the data; nullptr when
  // the map does not list it.
  Entry* take(std::string_view name);
};

// A fault of the map at its line (column 1): "population map FILE:LINE:1:
// words".
ReadOutcome populationMapFault(const PopulationMap& map, uint64_t line, const std::string& words);

// Reads the map from `file` into `map`; the fault, or nothing.
std::optional<ReadOutcome> readPopulationMap(const std::string& file, PopulationMap& map);

// Once the data is read: an individual of the map that the data lacks is a
// fault (named by its population when none of that population is there),
// or with `force` a note that names them.  The individuals of the data
// the map left out (`leftOut`, in the data's order) are named in a note.
std::optional<ReadOutcome> finishPopulationMap(const PopulationMap& map, bool force,
                                               const std::vector<std::string>& leftOut,
                                               std::vector<std::string>& notes);
