// Tests of the count table reader: columns in any order, rows in any order,
// rows of 0 copies, and every fault with its words and place.
#include "input/count_table_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "input/data_input.h"
#include "input/line_reader.h"
#include "test_support.h"

namespace {

// The input points at the string's own bytes rather than holding a copy, so `text` must outlive
// the read; openInputBytes marks it at its end, so the whole table is at hand from the start.
ReadOutcome readText(const std::string& text, SampleData& rec) {
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return readCountTable(in, rec);
}

// The record in one line per population, every allele of each locus in its
// numbering order with its copies: "pop1: adh 101=3 102=1; pgm 201=3 202=1".
std::string countsOf(const ReadOutcome& r, SampleData& rec) {
  // Populations, loci and alleles are numbered from 1, and the name vectors are indexed by the
  // same numbers, so each loop runs 1..n inclusive.
  std::string s;
  for (int p = 1; p <= rec.npops; ++p) {
    s += r.names.populations[static_cast<size_t>(p)] + ":";
    for (int l = 1; l <= rec.nloci; ++l) {
      // "; " goes before every locus after the first; a locus with no numbered allele prints only
      // its name, as in "p1: adh; pgm 201=1".
      s += std::string(l > 1 ? ";" : "") + " " + r.names.loci[static_cast<size_t>(l)];
      for (int j = 1; j <= rec.nAlleles[l]; ++j)
        s += " " + r.names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)] + "=" +
             std::to_string(rec.count[p][l][j]);
    }
    s += "\n";
  }
  return s;
}

// The four required columns, each once; most cases start from this header and vary only the rows.
const std::string kHeader = "population\tlocus\tallele\tcount\n";

TEST(CountTableReader, SmallExampleCountsAsTheOtherFormats) {
  Record rec;
  const ReadOutcome r =
      readText(readFileText(VURN_SOURCE_DIR "/tests/data/counts/small.tsv"), *rec);
  ASSERT_TRUE(r.ok) << r.fault.text;
  EXPECT_EQ(r.summary.npops, 2);
  EXPECT_EQ(r.summary.nloci, 2);
  // The individuals vector holds one entry per population plus entry 0 (3 entries for 2
  // populations), all zero here because a count table gives copies, not individuals.
  EXPECT_EQ(r.summary.individuals, 0);  // a table does not say
  EXPECT_EQ(r.individuals, (std::vector<int64_t>{0, 0, 0}));
  EXPECT_EQ(countsOf(r, *rec),
            "pop1: adh 101=3 102=1; pgm 201=3 202=1\n"
            "pop2: adh 101=0 102=3; pgm 201=1 202=3\n");
  EXPECT_EQ(rec->nAlleles[1], 2);
  EXPECT_EQ(rec->nAlleles[2], 2);
  EXPECT_EQ(r.names.populations[2], "pop2");
  EXPECT_EQ(r.names.loci[2], "pgm");
  EXPECT_TRUE(r.notes.empty());
}

// Each case gives the text, the record as countsOf prints it, and the notes in the order they are
// given.
TEST(CountTableReader, Tables) {
  const struct {
    const char* name;
    std::string text;
    std::string counts;
    std::vector<std::string> notes;
  } cases[] = {
      {"columns in any order, others ignored, a trailing tab and CRLF",
       "count\tallele\tnote\tlocus\tpopulation\r\n3\t101\tx\tadh\tp1\r\n1\t102\t\tadh\tp2\t\r\n",
       "p1: adh 101=3 102=0\np2: adh 101=0 102=1\n",
       {"column note ignored"}},
      {"rows in any order, numbered as they first appear",
       kHeader + "p2\tpgm\t7\t2\np1\tadh\t5\t1\np1\tpgm\t6\t4\n\np2\tadh\t5\t9\n",
       "p2: pgm 7=2 6=0; adh 5=9\np1: pgm 7=0 6=4; adh 5=1\n",
       {}},
      // 105 has no copies until the last row, so 102 is numbered before it.
      {"a count of 0 numbers no allele",
       kHeader + "p1\tadh\t101\t3\np1\tadh\t105\t0\np2\tadh\t102\t1\np2\tadh\t105\t2\n"
                 "p2\tadh\t109\t0\n",
       "p1: adh 101=3 102=0 105=0\np2: adh 101=0 102=1 105=2\n",
       {"2 rows with a count of 0 skipped"}},
      {"a locus of no copies keeps its place",
       "population\tlocus\tallele\tcount\tdepth\tsource\n"
       "p1\tadh\t101\t0\t.\t.\np1\tpgm\t201\t1\t.\t.\n",
       "p1: adh; pgm 201=1\n",
       {"columns depth and source ignored", "1 row with a count of 0 skipped"}},
      {"blanks around a name are no part of it", kHeader + "p1 \tadh\t101\t3\n p1\t adh \t 102 \t1\n",
       "p1: adh 101=3 102=1\n",
       {}},
      {"names as written, leading zeros in a count",
       kHeader + "p 1\tAdh-1\t0101\t007\n",
       "p 1: Adh-1 0101=7\n",
       {}},
  };
  // Each case gets a fresh record, since readCountTable expects one. The trace name tells which
  // case an ASSERT stopped at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record rec;
    const ReadOutcome r = readText(c.text, *rec);
    ASSERT_TRUE(r.ok) << r.fault.text;
    EXPECT_EQ(countsOf(r, *rec), c.counts);
    EXPECT_EQ(r.summary.individuals, 0);
    EXPECT_EQ(r.notes, c.notes);
  }
}

// A fault is placed when its line is above 0, and lines and columns count from 1. An empty file or
// a header with no rows has no place (0, 0). Worked columns: in the header
// "population\tlocus\tallele\tcount\tlocus", the second locus starts at byte 30, so column 31. A
// count field starts after "p1\tadh\t101\t", at byte 11, so column 12. A short row is placed just
// past its last byte: "p1\tadh\t101" is 10 bytes, so column 11.
TEST(CountTableReader, Faults) {
  const struct {
    const char* name;
    std::string text;
    uint64_t line, column;
    std::string words;
  } cases[] = {
      {"empty file", "", 0, 0,
       "the file is empty: a count table starts with a header naming the columns population, "
       "locus, allele and count"},
      {"two header columns missing", "pop\tlocus\tallele\tn\n", 1, 1,
       "the header has no population and count columns: it must name population, locus, "
       "allele and count"},
      {"one header column missing", "population\tlocus\tallele\tcopies\n", 1, 1,
       "the header has no count column: it must name population, locus, allele and count"},
      {"names compared whole, in any case", "pop\tLocusName\tAllele\tCOUNT\n", 1, 1,
       "the header has no population and locus columns: it must name population, locus, "
       "allele and count"},
      {"a header column twice", "population\tlocus\tallele\tcount\tlocus\n", 1, 31,
       "the header names the column locus twice"},
      {"header alone", kHeader + "\n", 0, 0, "the table has no rows after its header"},
      {"a row short of its count", kHeader + "p1\tadh\t101\n", 2, 11,
       "the row has 3 fields where the header has 4"},
      {"a row of one field", kHeader + "p1\tadh\t101\t3\np1 adh 102 1\n", 3, 13,
       "the row has 1 field where the header has 4"},
      {"a row short of an ignored column", "population\tlocus\tallele\tcount\tnote\np\tl\ta\t1\n",
       2, 8, "the row has 4 fields where the header has 5"},
      {"a row of more fields than the header", kHeader + "p1\tadh\t101\t3\tx\n", 2, 14,
       "the row has 5 fields where the header has 4"},
      {"a row of more fields, empty ones between", kHeader + "p1\tadh\t101\t3\t\t \tx\t\n", 2,
       17, "the row has 7 fields where the header has 4"},
      {"no population name", kHeader + "\tadh\t101\t3\n", 2, 1, "the population name is empty"},
      {"a population name of blanks only", kHeader + "p1\tadh\t101\t3\n \tadh\t101\t3\n", 3, 1,
       "the population name is empty"},
      {"no locus name", kHeader + "p1\t\t101\t3\n", 2, 4, "the locus name is empty"},
      {"no allele name", kHeader + "p1\tadh\t\t3\n", 2, 8, "the allele name is empty"},
      {"no count", kHeader + "p1\tadh\t101\t\n", 2, 12, "the count is empty"},
      {"a frequency for a count", kHeader + "p1\tadh\t101\t0.75\n", 2, 12,
       "the count 0.75 is not a whole number"},
      {"a count with a sign", kHeader + "p1\tadh\t101\t+3\n", 2, 12,
       "the count +3 is not a whole number"},
      {"a count with a blank", kHeader + "p1\tadh\t101\t3 \n", 2, 12,
       "the count 3  is not a whole number"},
      {"a negative count", kHeader + "p1\tadh\t101\t-2\n", 2, 12, "the count -2 is negative"},
      {"a count past 32 bits", kHeader + "p1\tadh\t101\t2147483648\n", 2, 12,
       "the count 2147483648 is more than 2147483647"},
      {"a count of many digits", kHeader + "p1\tadh\t101\t99999999999999999999999\n", 2, 12,
       "the count 99999999999999999999999 is more than 2147483647"},
      {"a row given twice", kHeader + "p1\tadh\t101\t3\np1\tpgm\t101\t1\np1\tadh\t101\t2\n", 4, 1,
       "the row repeats population p1, locus adh and allele 101 of line 2"},
      {"a row of 0 given twice", kHeader + "p2\tadh\t101\t1\np1\tadh\t101\t0\np1\tadh\t101\t0\n", 4,
       1, "the row repeats population p1, locus adh and allele 101 of line 3"},
      {"copies of a population at a locus past 32 bits",
       kHeader + "p1\tadh\t101\t2147483647\np1\tpgm\t201\t5\np1\tadh\t102\t1\n", 4, 12,
       "population p1 has more than 2147483647 copies at locus adh"},
      {"a population of no copies", kHeader + "p1\tadh\t101\t3\np2\tadh\t101\t0\n", 3, 1,
       "population p2 has no copies at any locus"},
      {"a population of no copies, named in a later column",
       "locus\tallele\tcount\tpopulation\nadh\t101\t3\tp1\nadh\t102\t0\tp2\n", 3, 11,
       "population p2 has no copies at any locus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record rec;
    const ReadOutcome r = readText(c.text, *rec);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.fault.kind, FaultKind::Described);
    EXPECT_EQ(r.fault.text, c.words);
    EXPECT_EQ(r.fault.placed, c.line > 0);
    EXPECT_EQ(r.fault.line, c.line);
    EXPECT_EQ(r.fault.column, c.column);
  }
}

// Only a line that runs past the input's buffer can be too long to hold.
TEST(CountTableReader, LineTooLong) {
  const std::string path =
      writeTempFile(kHeader + "p\tl\ta\t1\n" + std::string(kMaxLineLength + 1, 'x') + "\n");
  // Unlinking right after open drops the name even if the asserts below stop the test. The open
  // descriptor still reads the file.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::unlink(path.c_str());
  ASSERT_GE(fd, 0);
  std::vector<unsigned char> buffer(kInputBufferSize);
  DataInput in;
  // With rereadable true, openInputFile takes the size from fstat, and placeOf finds a fault's
  // line by reading the file again with pread from its start.
  openInputFile(in, fd, buffer.data(), true);
  Record rec;
  const ReadOutcome r = readCountTable(in, *rec);
  ::close(fd);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.fault.text, "the line is longer than 67108864 bytes");
  EXPECT_EQ(r.fault.line, 3u);
  EXPECT_EQ(r.fault.column, 1u);
}

}  // namespace
