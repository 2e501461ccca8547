// Summaries on disk (.vsum): what the statistics need of a data set (its
// data summary, data_summary.h) in a small binary file, so that parts of a
// genome summarised on different machines add up to the whole.
//
// The layout, every number little-endian:
//
//   "VURNSUM\n"            8 bytes, the magic
//   version                4 bytes (kSummaryVersion)
//   payload length         8 bytes
//   payload                numbers as LEB128 varints (signed ones zigzagged),
//                          doubles as their 8 bytes, texts as a length and
//                          their bytes:
//     placed, unit size, sites, individuals + 1 (0: not known)
//     populations: count, names
//     chromosomes: count, then name and length of each
//     notes: count, texts; warnings likewise
//     the whole histogram: informative loci; allele terms: count, then
//       (key less the previous key, times) in increasing order of keys;
//       sample terms likewise
//     units: count, then chromosome, index, sites, z, loci, first node,
//       weights: count, values
//   CRC-32 of all the bytes before it     4 bytes
//
// Its size follows the distinct terms (which stop growing once the data
// have shown them) and the units, never the number of sites in a unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estimate/data_summary.h"

constexpr uint32_t kSummaryVersion = 1;

// What a summary carries beside the data summary: how it was read.
struct SummaryHeader {
  int64_t individuals = -1;  // -1: not known (counts given as such)
  std::vector<std::string> notes;
  std::vector<std::string> warnings;
};

// The bytes of a summary file for `s` (its pairs are not kept).  May throw
// std::bad_alloc.
std::string encodeSummary(const DataSummary& s, const SummaryHeader& header);

// Reads a summary file's bytes into `s` (fresh) and `header`.  Returns ""
// or what is wrong, in words: not a summary, another version, damaged
// (checksum), cut short, or numbers that make no summary.
std::string decodeSummary(const std::string& bytes, DataSummary& s, SummaryHeader& header);

// Whether `bytes` start as a summary file does.
bool looksLikeSummary(const unsigned char* bytes, size_t size);

// Adds `part` (named `partName` in messages) into `into`: populations and
// chromosomes matched by name, the histograms and the units added.  Returns
// "" or why they cannot be merged: other units, or the same unit in both
// (the same block twice).  May throw std::bad_alloc.
std::string mergeSummary(DataSummary& into, const DataSummary& part);
