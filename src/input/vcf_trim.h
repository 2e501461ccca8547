// Cutting a text VCF record down to what this program reads of it before
// htslib parses it.
//
// htslib parses every FORMAT field of every sample (depths, allele depths,
// likelihoods ...) into its record, and on a whole-genome file with such
// fields that parse is most of the time spent reading; this program reads
// the genotypes alone.  A record whose FORMAT column begins with GT, as
// VCF requires of a record with genotypes, is therefore handed to htslib
// with the FORMAT column "GT" and each sample column cut at its first ':',
// which leaves every genotype as written, and every column before FORMAT
// whole.  The fields cut away are never parsed, so a fault in one of them
// (a depth that is not a number) is not reported: the result does not
// depend on them.
#ifndef VURN_INPUT_VCF_TRIM_H
#define VURN_INPUT_VCF_TRIM_H

#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cstddef>

// The genotypes of the record `line` (`n` bytes without its line end), read
// here as htslib's bcf_get_genotypes would give them after its parse, for
// the common record whose FORMAT column is GT or begins with "GT:" and
// whose `samples` genotypes are alleles (whole numbers of at most 8
// digits, or '.') joined by '/' or '|': `*gt` (grown with realloc, its
// room in `*room` values) gets each sample's copies, (allele + 1) * 2 plus
// 1 when phased ('|' before it), 0 or 1 for '.', padded with
// bcf_int32_vector_end to the record's widest genotype.  Returns the count
// of values, and sets `*sites` to the length of the first eight columns,
// which are all htslib need parse then.  Returns -1 for any other record
// (other FORMAT, another number of columns, anything else in a genotype):
// htslib then parses the line as before, with its own faults.  htslib has
// no way to parse the genotypes alone; its parse of every sample's fields
// is most of the time spent on a whole-genome file.  -2 when memory cannot
// hold the values.
int readGenotypeColumns(const char* line, size_t n, int samples, int32_t** gt, int* room,
                        size_t* sites);

// Puts in `out` (its buffer reused) the record `line`, `n` bytes without
// its line end, cut as above when its FORMAT column begins with "GT:", and
// as it is otherwise.  False when memory cannot hold it.
bool genotypesOnly(const char* line, size_t n, kstring_t* out);

// Parses the record `line` (`n` bytes) into `rec` with vcf_parse and
// `hdr`, through `scratch` (the text htslib parses, its buffer reused):
// when readGenotypeColumns reads its genotypes into `*gt` (room `*room`),
// htslib parses the first eight columns alone and `*fast` is the count of
// genotype values; otherwise `*fast` is -1 and htslib parses the line as
// genotypesOnly cuts it.  Returns vcf_parse's outcome (0: parsed), or -1
// when memory fails.
int parseRecord(const char* line, size_t n, bcf_hdr_t* hdr, bcf1_t* rec, kstring_t* scratch,
                int32_t** gt, int* room, int* fast);

#endif  // VURN_INPUT_VCF_TRIM_H
