// Tests of gathering counts by name: numbers, growth, the order of alleles
// in the record, and the limits.
#include "input/count_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "input/read_data.h"
#include "test_support.h"

namespace {

TEST(CountBuilder, NumbersAndGrowth) {
  CountBuilder b;
  const int32_t l1 = b.addLocus("adh");
  // More populations than the first room, each with a count, and alleles
  // added as populations come: nothing is lost as the rows grow.
  for (int p = 1; p <= 40; ++p) {
    ASSERT_EQ(b.population("pop" + std::to_string(p)), p);
    const int32_t j = b.allele(l1, p % 2 ? "101" : "102");
    ASSERT_TRUE(b.add(p, l1, j, p));
    b.individual(p, 2);
  }
  EXPECT_EQ(b.population("pop7"), 7);  // known names keep their number
  EXPECT_EQ(b.addPopulation("pop7"), 41);  // a new one of the same name
  Record rec;
  const ReadOutcome r = finishOutcome(b, *rec);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.summary.npops, 41);
  EXPECT_EQ(r.summary.individuals, 40);
  EXPECT_EQ(r.individuals[40], 1);
  EXPECT_EQ(r.names.alleles[1], (std::vector<std::string>{"", "101", "102"}));
  for (int p = 1; p <= 40; ++p) EXPECT_EQ(rec->count[p][1][p % 2 ? 1 : 2], p);
  EXPECT_EQ(r.names.populations[40], "pop40");
}

// Alleles are numbered by the first population that shows a copy, then by
// when that population's first copy came; an allele with no copy gets no
// number.
TEST(CountBuilder, AllelesInPopulationOrder) {
  CountBuilder b;
  const int32_t l = b.addLocus("L");
  const int32_t p1 = b.population("a"), p2 = b.population("b");
  const int32_t x = b.allele(l, "x"), y = b.allele(l, "y"), z = b.allele(l, "z");
  b.allele(l, "never");
  ASSERT_TRUE(b.add(p2, l, x, 5));  // x first read, but only in b
  ASSERT_TRUE(b.add(p1, l, z, 2));
  ASSERT_TRUE(b.add(p1, l, y, 3));
  Record rec;
  const ReadOutcome r = finishOutcome(b, *rec);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.names.alleles[1], (std::vector<std::string>{"", "z", "y", "x"}));
  EXPECT_EQ(rec->nAlleles[1], 3);
  EXPECT_EQ(rec->count[1][1][1], 2);
  EXPECT_EQ(rec->count[1][1][2], 3);
  EXPECT_EQ(rec->count[2][1][3], 5);
}

TEST(CountBuilder, CountsStayWithin32Bits) {
  for (const bool sparse : {false, true}) {
    CountBuilder b;
    if (sparse) b.holdSparse();
    const int32_t l = b.addLocus("L");
    b.population("other");
    const int32_t p = b.population("a");
    const int32_t x = b.allele(l, "x"), y = b.allele(l, "y");
    ASSERT_TRUE(b.add(p, l, x, INT32_MAX - 1));
    EXPECT_FALSE(b.add(p, l, x, 2));  // the count would pass it
    EXPECT_FALSE(b.add(p, l, y, 2));  // the population's copies would
    EXPECT_TRUE(b.add(p, l, y, 1));
    EXPECT_FALSE(b.add(p, l, y, -1));
    EXPECT_EQ(b.copies(p, l), INT32_MAX) << sparse;
    EXPECT_EQ(b.copies(1, l), 0) << sparse;
    EXPECT_FALSE(b.counted(1));
    EXPECT_TRUE(b.counted(p));
  }
}

// Counts held sparse, from the start or from midway, are those held in
// full: the same copies as they come, the same record and the same loci
// handed on, alleles numbered alike.
TEST(CountBuilder, SparseHoldsTheSameCounts) {
  std::mt19937_64 rng(11);
  struct Add {
    int32_t p, l;
    std::string allele;
    int64_t copies;
  };
  std::vector<Add> adds;
  for (int i = 0; i < 3000; ++i)
    adds.push_back({static_cast<int32_t>(1 + rng() % 30), static_cast<int32_t>(1 + rng() % 12),
                    "a" + std::to_string(rng() % 9), static_cast<int64_t>(1 + rng() % 4)});
  enum { kDense, kSparseMidway, kSparseFromStart, kKinds };
  std::string streamed[kKinds], records[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) {
    CountBuilder b[2];  // one finished into a record, one streamed
    for (CountBuilder& one : b) {
      if (kind == kSparseFromStart) one.holdSparse();
      for (int l = 1; l <= 12; ++l) one.addLocus("L" + std::to_string(l));
      for (size_t i = 0; i < adds.size(); ++i) {
        if (kind == kSparseMidway && i == adds.size() / 2) one.holdSparse();
        const Add& a = adds[i];
        while (one.populations() < a.p) one.addPopulation("p" + std::to_string(one.populations() + 1));
        ASSERT_TRUE(one.add(a.p, a.l, one.allele(a.l, a.allele), a.copies));
      }
      EXPECT_EQ(one.sparse(), kind != kDense);
    }
    for (int32_t l = 1; l <= 12; ++l)
      for (int32_t p = 1; p <= b[0].populations(); ++p)
        ASSERT_EQ(b[0].copies(p, l), b[1].copies(p, l));
    Record rec;
    const ReadOutcome r = finishOutcome(b[0], *rec);
    ASSERT_TRUE(r.ok);
    for (int32_t l = 1; l <= rec->nloci; ++l) {
      records[kind] += std::to_string(rec->nAlleles[l]) + ":";
      for (int32_t j = 1; j <= rec->nAlleles[l]; ++j) {
        records[kind] += " " + r.names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)];
        for (int32_t p = 1; p <= rec->npops; ++p) records[kind] += "," + std::to_string(rec->count[p][l][j]);
      }
      records[kind] += "\n";
    }
    LocusTextSink sink;
    const ReadOutcome s = streamOutcome(b[1], sink);
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.streamed);
    EXPECT_EQ(s.names.populations, r.names.populations);
    streamed[kind] = sink.text;
  }
  for (int kind = 1; kind < kKinds; ++kind) {
    EXPECT_EQ(records[kind], records[kDense]) << kind;
    EXPECT_EQ(streamed[kind], streamed[kDense]) << kind;
  }
}

}  // namespace

namespace {

// Rows of populations interleaved, each population's own rows in order:
// the same numbers as the rows grouped by population.
TEST(CountBuilder, InterleavedRowsNumberAsGrouped) {
  // (population, allele) in the order of a grouped file.
  const std::vector<std::pair<int, const char*>> grouped = {
      {1, "b"}, {1, "a"}, {1, "b"}, {2, "c"}, {2, "a"}, {2, "d"}};
  const std::vector<int> interleaved = {3, 4, 0, 1, 5, 2};  // indices into grouped
  std::vector<std::string> names[2];
  for (int k = 0; k < 2; ++k) {
    CountBuilder b;
    const int32_t l = b.addLocus("L");
    b.population("p1");
    b.population("p2");
    for (size_t i = 0; i < grouped.size(); ++i) {
      const auto& [p, name] = grouped[k == 0 ? i : static_cast<size_t>(interleaved[i])];
      ASSERT_TRUE(b.add(p, l, b.allele(l, name)));
    }
    Record rec;
    ReadOutcome r = finishOutcome(b, *rec);
    ASSERT_TRUE(r.ok);
    names[k] = r.names.alleles[1];
  }
  EXPECT_EQ(names[0], (std::vector<std::string>{"", "b", "a", "c", "d"}));
  EXPECT_EQ(names[1], names[0]);
}

// A table that names a new population, locus and allele on every row would
// hold a count per population and allele: past kDenseCountFloor counts, at
// more than kDenseCountRatio of them per count given, its counts are held
// sparse instead.  Read as a stream, every locus is handed on; a record,
// which holds them in full, is refused in words.
TEST(CountBuilder, SparseTableStreamsAndIsRefusedAsRecord) {
  std::string table = "population\tlocus\tallele\tcount\n";
  for (int i = 1; i <= 5000; ++i) {
    const std::string n = std::to_string(i);
    table += "p" + n + "\tL" + n + "\ta\t" + n + "\n";
  }
  const std::string path = writeTempFile(table);
  Record rec;
  const ReadOutcome r = readData(path, {}, *rec);
  LocusTextSink sink;
  const ReadOutcome s = readDataStreaming(path, {}, *rec, sink);
  std::remove(path.c_str());
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.fault.text,
            "5000 populations and 5000 alleles (over all loci) would take 95 MiB of counts, "
            "held in full, for only 5000 counts read: a table that sparse is refused");
  EXPECT_FALSE(r.fault.placed);
  ASSERT_TRUE(s.ok) << s.fault.text;
  EXPECT_EQ(s.summary.npops, 5000);
  EXPECT_EQ(s.summary.nloci, 5000);
  // Each locus has its one count, in its own population.
  std::string want = "locus L4321 at -1:0\n  a";
  for (int p = 1; p <= 5000; ++p) want += p == 4321 ? " 4321" : " 0";
  want += "\nlocus L4322 at -1:0\n";
  EXPECT_NE(sink.text.find(want), std::string::npos);  // not printed: 10 kB
}

}  // namespace
