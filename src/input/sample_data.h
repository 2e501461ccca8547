// The one record through which a data file reaches the estimator: the
// observations reduced to allele copies per population, locus and allele.
//
// Every dimension is indexed from 1 and element 0 is left unused.  The
// record is sized by its data: any number of populations and loci, and at
// each locus as many allele numbers as are seen, limited by memory and by
// 32-bit counts.  Its storage is one arena that grows a few times at most:
// when the dimensions are known, and when a locus outgrows its room.
//
// The first block of the arena is the size of the fixed record that files
// of up to 99 populations, 99 loci and 49 alleles at a locus have always
// taken, requested when the record is created: for those files the heap is
// asked exactly what it always was, at the same moment, and nothing later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// One label, terminating NUL included: 39 characters of text are kept.
constexpr int LABELSIZE = 40;

// The room that the first block of the arena holds: populations, loci and
// allele numbers, each with element 0 unused.
constexpr int kFirstPopRoom = 100;
constexpr int kFirstLocusRoom = 100;
constexpr int kFirstAlleleRoom = 50;

// Allele copies by population, locus and allele number: count[p][l][j].
// A population's allele numbers at a locus lie side by side, room[l] of them
// (element 0 included), and the next population's lie step[l] further on.
// As laid out first, every locus has the same room and a population's loci
// follow one another, so that a row of the matrix touches one stretch of
// memory; a locus that outgrows its room moves to a chunk of its own, where
// its populations follow one another.  Population 0 belongs to no
// population: the matrix reader counts there the populations that a file
// holds beyond its declared number, which are refused once it is read.
struct CountTable {
  int32_t** chunk = nullptr;  // chunk[l], l in 1..nloci: population 0's counts
  int32_t* room = nullptr;    // room[l]: allele numbers 0..room[l]-1 fit
  int64_t* step = nullptr;    // step[l]: from one population's counts to the next

  struct Row {
    const CountTable* table;
    int64_t p;
    int32_t* operator[](int l) const { return table->chunk[l] + p * table->step[l]; }
  };
  Row operator[](int p) const { return Row{this, p}; }
};

struct SampleStore;  // the arena behind a record

struct SampleData {
  int32_t nloci = 0;
  int32_t npops = 0;
  // [1..nloci], [1..npops]: the NEXUS reader's labels as it reads them,
  // before they become its names.  Every reader hands its names on in
  // ReadOutcome::names alone; nothing else fills or reads these.
  char (*locusLabel)[LABELSIZE] = nullptr;
  char (*popLabel)[LABELSIZE] = nullptr;
  int32_t* nAlleles = nullptr;              // [1..nloci]: allele numbers seen
  CountTable count;                         // zero wherever never counted
  SampleStore* store = nullptr;
};

// Frees a record and its arena; nothing for nullptr.
void freeSampleData(SampleData* record);

// The one owner of a record, which frees it with its arena.
struct SampleDataDeleter {
  void operator()(SampleData* d) const { freeSampleData(d); }
};
using SampleDataPtr = std::unique_ptr<SampleData, SampleDataDeleter>;

// Creates a record with no dimensions yet, and requests the arena's first
// block, zero-filled; empty when the heap refuses.
SampleDataPtr makeSampleData();

// Lays out the record for `npops` populations and `nloci` loci (each at
// least 0), every count zero, every label empty, nAlleles zero, and room for
// `alleleRoom` - 1 allele numbers at each locus.  Each call lays the record
// out afresh, before anything is counted.  Returns false when memory cannot
// hold it; the record then keeps its earlier layout.
bool setDimensions(SampleData& d, int32_t npops, int32_t nloci,
                   int32_t alleleRoom = kFirstAlleleRoom);

// Makes room at locus l for allele number j, keeping every count.  Returns
// false when memory cannot hold it (the counts are then unchanged) or when j
// is beyond what 32-bit indices can address.
bool makeAlleleRoom(SampleData& d, int l, int32_t j);

// Bytes of the record's arena, for tests and measurements.
size_t sampleDataBytes(const SampleData& d);
