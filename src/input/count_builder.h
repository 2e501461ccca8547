// Allele counts gathered by the readers of users' own formats before they
// become a sample record: populations, loci and alleles by name, numbered
// from 1 in the order they first appear, and the copies of each allele of
// each locus in each population.
//
// Counts are held in full while that costs little: a locus keeps them
// allele by allele, a row of populations each, grown geometrically as new
// alleles and populations appear, never with individuals or the size of
// the file.  Once the rows would hold far more counts than were given (a
// count table naming thousands of populations and loci, with a count at a
// few of each), the builder holds only the counts given, by allele and
// population, so that memory follows what the file gives, not what its
// names claim.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/key_counter.h"
#include "input/data_names.h"
#include "input/locus_sink.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Counts held in full (every population at every allele of every locus)
// cost too much once they pass kDenseCountFloor cells and are more than
// kDenseCountRatio times the counts given: a table of a few hundred
// kilobytes naming 20,000 populations and 20,000 loci would take
// gigabytes.  The builder then holds its counts sparse.  A record, which
// holds them in full, is refused for such data: finish() throws this,
// caught where a reader is called and turned into a fault that says so;
// stream() hands the loci on one at a time instead.
struct CountsTooSparse {
  int64_t populations = 0, alleles = 0;  // alleles summed over loci
  int64_t cells = 0;                     // counts that would be held
  int64_t given = 0;                     // counts given so far
};
constexpr int64_t kDenseCountFloor = int64_t{1} << 24;  // 64 MiB of counts
constexpr int64_t kDenseCountRatio = 1024;

// The words of the fault.
std::string countsTooSparseWords(const CountsTooSparse& t);

class CountBuilder {
 public:
  // A new population at the end, whatever its name (Genepop's populations
  // may share a name).  Returns its number.
  int32_t addPopulation(std::string name);
  // The number of the population called `name`, added at the end when it is
  // new (formats whose rows name their population).
  int32_t population(std::string_view name);
  int32_t populations() const {
    return static_cast<int32_t>(names_.populations.size()) - 1;
  }

  // A new locus at the end.  Returns its number.
  int32_t addLocus(std::string name);
  int32_t loci() const { return static_cast<int32_t>(loci_.size()); }
  const DataNames& names() const { return names_; }

  // The number of allele `name` at locus l, the next free one when it is
  // new there.
  int32_t allele(int32_t l, std::string_view name);

  // Adds `copies` copies of allele j of locus l in population p.  False when
  // the count, or the population's copies at the locus, would pass the
  // 32-bit range (nothing is added then).
  bool add(int32_t p, int32_t l, int32_t j, int64_t copies = 1);

  // An individual of population p with `ploidy` copies per locus (1 or 2);
  // only for the summary.
  void individual(int32_t p, int ploidy);
  int64_t individuals() const { return individuals_; }
  const std::vector<int64_t>& individualsByPopulation() const { return perPop_; }
  bool sawHaploid() const { return haploid_; }
  bool sawDiploid() const { return diploid_; }

  // The copies of population p at locus l so far.
  int64_t copies(int32_t p, int32_t l) const;
  // Whether population p has a copy at some locus.
  bool counted(int32_t p) const { return counted_[static_cast<size_t>(p)] != 0; }
  // Whether the counts are held sparse (see CountsTooSparse).
  bool sparse() const { return sparse_; }
  // Holds the counts sparse from now on, whatever their size (for tests).
  void holdSparse() {
    if (!sparse_) goSparse();
  }

  // Lays out `rec` (fresh from makeSampleData) with every count, and hands
  // over the names.  False when memory cannot hold the record; throws
  // CountsTooSparse when the counts are too sparse to hold in full.
  bool finish(SampleData& rec, DataNames& names);
  // Hands every population, then every locus in order, to `sink`, the
  // alleles numbered as finish() numbers them, and hands over the names of
  // the populations (`names` keeps no locus or allele).  Returns "" or the
  // sink's refusal.  May throw std::bad_alloc.
  std::string stream(LocusSink& sink, DataNames& names);

 private:
  // Loci with few alleles, the most (SNPs have two), find a name by looking
  // through their names; only a locus with more keeps a map, which costs
  // several times the memory of its counts.
  static constexpr size_t kSearchedAlleles = 16;
  struct Locus {
    std::unique_ptr<std::unordered_map<std::string, int32_t>> numbers;  // name -> number
    std::vector<int32_t> counts;  // held in full: [(j - 1) * popRoom_ + p - 1]
    std::vector<uint32_t> ids;    // [j - 1]: the allele's number over all loci
    // Copies at the locus in all populations: while it stays within 32
    // bits, so does every population's.
    int64_t total = 0;
    // Per allele, [j - 1]: the first population that has a copy, and when
    // (in copies added) it got its first one there.
    std::vector<int32_t> firstPop;
    std::vector<int64_t> firstAt;
  };
  void growPopulations(int32_t need);
  // Whether `alleles` alleles with room for `room` populations each would
  // hold too many counts for those given.
  bool tooSparse(int64_t alleles, int64_t room) const;
  // Moves every count held in full to the sparse table.
  void goSparse();
  // The sparse table's key of allele j of `locus` in population p.
  static uint64_t cellKey(const Locus& locus, int32_t j, int32_t p) {
    return (uint64_t{locus.ids[static_cast<size_t>(j - 1)]} << 32) | static_cast<uint32_t>(p);
  }
  // The alleles of locus l with copies, in the order the record numbers
  // them: order[new number] = number as read, [0] unused.
  void alleleOrder(int32_t l, std::vector<int32_t>& order) const;
  // The counts of locus l as a LocusView holds them, alleles renumbered by
  // `order`, for every population: out[(a - 1) * populations + p - 1].
  // `cells` is the sparse table sorted by key (when sparse).
  void locusCounts(int32_t l, const std::vector<int32_t>& order,
                   const std::vector<std::pair<uint64_t, uint64_t>>& cells,
                   std::vector<int64_t>& out) const;

  DataNames names_;
  std::unordered_map<std::string, int32_t> popByName_;
  std::vector<Locus> loci_;
  int32_t popRoom_ = 4;  // populations each allele row has room for
  int64_t individuals_ = 0;
  int64_t added_ = 0;  // calls of add, the clock of firstAt
  int64_t alleles_ = 0;  // alleles summed over loci
  bool sparse_ = false;
  KeyCounter cells_;  // the counts when sparse, by cellKey
  std::vector<char> counted_{0};  // [p]: whether population p has a copy
  std::vector<int64_t> perPop_{0};  // individuals of each population, [p]
  bool haploid_ = false, diploid_ = false;
};

// Finishes `b` into `rec` and describes what was read: the summary and the
// names, or the fault when memory cannot hold the record.
ReadOutcome finishOutcome(CountBuilder& b, SampleData& rec);
// The same with the loci handed to `sink` instead of a record (the outcome
// says they were streamed), or the fault the sink or the memory gives.
ReadOutcome streamOutcome(CountBuilder& b, LocusSink& sink);

// A sink that keeps every locus handed to it in a CountBuilder, and their
// places: how a reader that streams its loci fills a record too, through
// the same loop and checks.  Alleles are added in the order the locus
// numbers them, so the builder keeps that numbering.
class BuilderSink : public LocusSink {
 public:
  explicit BuilderSink(CountBuilder& builder) : builder_(builder) {}
  void population(int32_t number, const std::string& name) override;
  void chromosome(int32_t, const std::string&, int64_t) override {}
  std::string locus(const LocusView& locus) override;
  // Each locus's place, [0] unused (empty when no locus was placed).
  std::vector<SitePlace> places;

 private:
  CountBuilder& builder_;
};
