// Loci handed on one at a time, as a reader finishes each, for files too
// large to hold as a record: a whole-genome VCF has millions of sites, and
// what the statistics keep of a locus is much smaller than the locus.
//
// A reader that streams calls population() for every population before the
// first locus that has copies in it, chromosome() before the first locus on
// each chromosome, then locus() once per locus in file order.  The sink
// keeps what it needs; nothing the reader passes outlives the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One locus as the reader has counted it.
struct LocusView {
  std::string_view name;  // its name, unique in the file
  int32_t chrom = -1;     // the chromosome, as numbered by chromosome(); -1: none
  int64_t pos = 0;        // position from 1 on it; 0: the file places no site
  // The alleles observed at the locus, numbered 0..alleles-1 in the order
  // the reader numbers them, with their names.
  int32_t alleles = 0;
  const std::string_view* alleleNames = nullptr;
  // counts[a * populations + (p - 1)]: the copies of allele a in population
  // p (1..populations).  `populations` is the number named so far; those
  // named later have no copy here.
  int32_t populations = 0;
  const int64_t* counts = nullptr;
};

class LocusSink {
 public:
  virtual ~LocusSink() = default;
  // Population `number` (1, 2, ... in order) is called `name`.
  virtual void population(int32_t number, const std::string& name) = 0;
  // Chromosome `number` (0, 1, ... in order of first appearance) is called
  // `name`, of `length` positions from the file's header (0: not given).
  virtual void chromosome(int32_t number, const std::string& name, int64_t length) = 0;
  // The next locus.  An empty string to go on; otherwise why the sink
  // cannot take it (memory), which the reader returns as its fault.
  virtual std::string locus(const LocusView& locus) = 0;
};
