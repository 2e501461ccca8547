// Writing counts as a vurndata file: the file that `vurn convert` makes, so
// that data kept in any format can be read by the dialogue.  The matrix is
// made up from the counts, since the record keeps no individuals: each
// population gets as many rows as it had individuals, and its copies are
// dealt to them allele by allele in the order of their numbers, the rest
// written missing.  Read back, the file gives the same counts and the same
// allele numbers, and so the same estimate to the last bit.
//
// Alleles are recoded to single characters, the same way for every file:
// allele number j of a locus becomes the j-th character of kAlleleSymbols,
// then the bytes 128 to 255 in order.  The side table maps them back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/data_names.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// The printable characters an allele is written as, in order: every
// printable ASCII character but the missing symbol ?, the separator /, the
// marks , and ; and the label's colon.
extern const char kAlleleSymbols[];

// The most alleles a locus can have in a written file.
int maxWrittenAlleles();

// Where the writer's text goes, piece by piece.
using TextSink = std::function<void(std::string_view)>;

// The bytes that writeNexus would write to `nexus`, found without writing
// them, so that a conversion can be refused before it begins: a count table
// of a few bytes may claim billions of copies, each a row of the file.
uint64_t nexusSize(const SampleData& d, const DataNames& names,
                   const std::vector<int64_t>& individuals, const MatrixSummary& summary);

// Writes the record as a vurndata file to `nexus` and the allele table
// (locus, symbol, allele; tab-separated with a header) to `table`.
// `individuals` and `summary` are what the reader returned.  Returns an
// empty text, or why the file cannot be written so that it reads back the
// same (a locus with more alleles than characters, haploid and diploid
// individuals mixed, a name longer than a label can be); nothing is written
// then.
std::string writeNexus(const SampleData& d, const DataNames& names,
                       const std::vector<int64_t>& individuals, const MatrixSummary& summary,
                       const TextSink& nexus, const TextSink& table);
