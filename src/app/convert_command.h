// vurn convert FILE -o OUT.nex: any supported file as a vurndata file, and
// OUT.alleles.tsv mapping each locus's allele symbols back to the names.
#pragma once

#include <cstdint>
#include <string>

#include "app/read_options.h"
#include "input/read_data.h"

// The most bytes that convert writes unless --max-size allows more: a count
// table of a few bytes may claim billions of copies, each a row of the file.
constexpr uint64_t kConvertMaxSize = uint64_t{1} << 30;

// SIZE as --max-size takes it: a whole number of bytes, or of KiB, MiB or
// GiB with the suffix k, M or G.  False when it is none of these or passes
// 64 bits.
bool parseByteSize(const std::string& text, uint64_t* bytes);

// Adds convert's --max-size, which sets `maxSize`.
void addConvertOptions(CLI::App& convert, uint64_t& maxSize);

// The side table's name for the output `out`: OUT.nex gives OUT.alleles.tsv
// (any other name gets .alleles.tsv added).
std::string alleleTableName(const std::string& out);

// Converts `file` to `out` ("-": standard output, without the table), or
// refuses before writing anything when the vurndata file would pass
// `maxSize` bytes.  Returns the exit status; messages go to standard error.
int runConvert(const std::string& file, const std::string& out, const ReadOptions& options,
               uint64_t maxSize = kConvertMaxSize);
