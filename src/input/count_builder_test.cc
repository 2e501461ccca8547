// Tests of gathering counts by name: numbers, growth, the order of alleles
// in the record, and the limits.
#include "input/count_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
  CountBuilder b;
  const int32_t l = b.addLocus("L");
  const int32_t p = b.population("a");
  const int32_t x = b.allele(l, "x"), y = b.allele(l, "y");
  ASSERT_TRUE(b.add(p, l, x, INT32_MAX - 1));
  EXPECT_FALSE(b.add(p, l, y, 2));  // the population's copies would pass it
  EXPECT_TRUE(b.add(p, l, y, 1));
  EXPECT_FALSE(b.add(p, l, y, -1));
  EXPECT_EQ(b.copies(p, l), INT32_MAX);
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

// A table that names a new population, locus and allele on every row holds
// a count per population and allele: past kDenseCountFloor counts, at more
// than kDenseCountRatio of them per count given, it is refused before it
// grows further, and the reader of a file says so in words.
TEST(CountBuilder, TooSparseIsRefusedBeforeItGrows) {
  std::string table = "population\tlocus\tallele\tcount\n";
  for (int i = 1; i <= 5000; ++i) {
    const std::string n = std::to_string(i);
    table += "p" + n + "\tL" + n + "\ta\t1\n";
  }
  const std::string path = writeTempFile(table);
  Record rec;
  const ReadOutcome r = readData(path, {}, *rec);
  std::remove(path.c_str());
  ASSERT_FALSE(r.ok);
  // At population 4097 each allele's room doubles to 8192 populations.
  EXPECT_EQ(r.fault.text,
            "4097 populations and 4096 alleles (over all loci) would take 128 MiB of counts, "
            "held in full, for only 4096 counts read: a table that sparse is refused");
  EXPECT_FALSE(r.fault.placed);
}

}  // namespace
