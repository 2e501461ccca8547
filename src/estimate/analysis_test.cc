// Tests of counts from memory: the same results, to the bit, as their count
// table read from bytes, and the reader's faults placed at their row.
#include "estimate/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "estimate/result_tables.h"

namespace {

// Counts of `pops` populations at `loci` loci of up to 4 alleles, some 0,
// from a fixed sequence.
CountInput generatedCounts(int pops, int loci) {
  // Rows run population by population, then locus, then allele 101 to 104, so there are pops ×
  // loci × 4 rows in all.
  CountInput c;
  c.name = "generated";
  uint64_t x = 12345;
  for (int p = 1; p <= pops; ++p)
    for (int l = 1; l <= loci; ++l)
      for (int j = 1; j <= 4; ++j) {
        // A 64-bit linear congruential step with wrapping arithmetic gives the same counts on
        // every run; (x >> 33) % 9 keeps each count in 0 to 8, so some alleles are absent.
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        c.population.push_back("pop" + std::to_string(p));
        c.locus.push_back("locus" + std::to_string(l));
        c.allele.push_back(std::to_string(100 + j));
        c.count.push_back(static_cast<double>((x >> 33) % 9));
      }
  return c;
}

// Writes the same counts as the reader's text: a header line, then one tab-separated line per row,
// each count written as a whole number.
std::string tableText(const CountInput& c) {
  std::string s = "population\tlocus\tallele\tcount\n";
  for (size_t i = 0; i < c.count.size(); ++i)
    s += c.population[i] + "\t" + c.locus[i] + "\t" + c.allele[i] + "\t" +
         std::to_string(static_cast<long long>(c.count[i])) + "\n";
  return s;
}

// Every cell of two tables alike, numbers to the bit.
void expectSameTable(const ResultTable& a, const ResultTable& b) {
  SCOPED_TRACE(a.name);
  // Sizes are asserted first so that the cell indexing below stays within both tables.
  ASSERT_EQ(a.columns.size(), b.columns.size());
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (size_t r = 0; r < a.rows.size(); ++r)
    for (size_t k = 0; k < a.columns.size(); ++k) {
      const TableCell &x = a.rows[r][k], &y = b.rows[r][k];
      SCOPED_TRACE(std::string(a.columns[k].name) + " of row " + std::to_string(r));
      // A cell known in one table and not the other stops the comparison of this table.
      ASSERT_EQ(x.known, y.known);
      EXPECT_EQ(x.text, y.text);
      EXPECT_EQ(x.integer, y.integer);
      // Bytes are compared, not values, so 0.0 and -0.0 count as different and two NaNs with the
      // same bits as alike, which == would judge the other way.
      EXPECT_EQ(std::memcmp(&x.number, &y.number, sizeof(double)), 0) << x.number << " " << y.number;
    }
}

TEST(AnalyseCounts, GiveTheBitsOfTheirCountTable) {
  StatisticsAsked asked;
  // Every statistic is asked for, with 30 bootstrap replicates from seed 11, so the interval and
  // jackknife must match too.
  asked.perLocus = asked.pairwise = asked.jackknife = true;
  asked.bootstrap = 30;
  asked.seed = 11;
  const CountInput c = generatedCounts(4, 6);
  const std::string text = tableText(c);
  ReadOptions options;
  options.format = DataFormat::Counts;
  const ResultRow fromMemory = analyseCounts(c, asked);
  const ResultRow fromTable =
      analyseBytes("generated", reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                   options, asked);
  ASSERT_EQ(fromMemory.status, "estimated") << fromMemory.message;
  EXPECT_EQ(fromMemory.populations, 4);
  EXPECT_EQ(fromMemory.loci, 6);
  EXPECT_TRUE(fromMemory.ciKnown);
  EXPECT_TRUE(fromMemory.jackknifeKnown);
  const std::vector<ResultRow> a{fromMemory}, b{fromTable};
  expectSameTable(estimatesTable(a, {true, true}), estimatesTable(b, {true, true}));
  expectSameTable(perLocusTable(a), perLocusTable(b));
  expectSameTable(pairwiseTable(a), pairwiseTable(b));
  expectSameTable(notesTable(a), notesTable(b));
  EXPECT_EQ(perLocusTable(a).rows.size(), 6u);
  // 6 rows, as many as the pairs of 4 populations (4·3/2).
  EXPECT_EQ(pairwiseTable(a).rows.size(), 6u);
  EXPECT_EQ(fromMemory.populationNames, (std::vector<std::string>{"pop1", "pop2", "pop3", "pop4"}));
}

TEST(AnalyseCounts, RefuseWhatTheReaderRefusesAtTheirRow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each case changes one of four rows; the expected texts show NaN as NA, infinity as Inf, and
  // 3e9 as above the largest 32-bit signed int.
  struct Case {
    const char* what;
    size_t row;  // from 0; the row changed
    double count;
    const char* allele;  // when not null, the row's allele instead
    const char* message;
    const char* place;
  } cases[] = {
      {"not whole", 2, 2.5, nullptr, "the count 2.5 is not a whole number", "t, row 3"},
      {"missing", 0, nan, nullptr, "the count NA is not a whole number", "t, row 1"},
      {"negative", 1, -1, nullptr, "the count -1 is negative", "t, row 2"},
      {"too many", 3, 3e9, nullptr, "the count 3000000000 is more than 2147483647", "t, row 4"},
      {"infinite", 3, INFINITY, nullptr, "the count Inf is not a whole number", "t, row 4"},
      {"empty name", 1, 1, "", "the allele name is empty", "t, row 2"},
      {"tab in a name", 2, 1, "a\tb", "the name \"a\tb\" has a tab or a line break", "t, row 3"},
      {"line break in a name", 0, 1, "a\nb", "the name \"a\nb\" has a tab or a line break",
       "t, row 1"},
      {"repeated row", 1, 1, "a", "the row repeats population p, locus l and allele a of line 2",
       "t, row 2"},
  };
  // Every case starts again from four sound rows: population p, locus l, alleles a to d, each
  // counted once.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CountInput c;
    c.name = "t";
    for (const char* allele : {"a", "b", "c", "d"}) {
      c.population.push_back("p");
      c.locus.push_back("l");
      c.allele.push_back(allele);
      c.count.push_back(1);
    }
    c.count[k.row] = k.count;
    if (k.allele) c.allele[k.row] = k.allele;
    const ResultRow r = analyseCounts(c);
    EXPECT_EQ(r.status, "unreadable");
    EXPECT_EQ(r.message, k.message);
    EXPECT_EQ(r.place, k.place);
  }
}

TEST(AnalyseCounts, RefuseColumnsOfDifferentLengthsAndNoRows) {
  CountInput c;
  c.name = "t";
  // With every column empty the fault has no row, so the place is the name alone.
  ResultRow r = analyseCounts(c);
  EXPECT_EQ(r.message, "the table has no rows after its header");
  EXPECT_EQ(r.place, "t");
  c.population = {"p", "p"};
  c.locus = {"l", "l"};
  // One allele against two of everything else; the place again names no row.
  c.allele = {"a"};
  c.count = {1, 2};
  r = analyseCounts(c);
  EXPECT_EQ(r.status, "unreadable");
  EXPECT_EQ(r.message, "the population, locus, allele and count columns differ in length");
  EXPECT_EQ(r.place, "t");
}

}  // namespace
