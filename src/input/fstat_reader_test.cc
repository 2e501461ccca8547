// Tests of the FSTAT reader: the example file, the layouts and codings it
// accepts, the order of populations, and every fault with its words and
// place.
#include "input/fstat_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "input/data_input.h"
#include "input/line_reader.h"
#include "test_support.h"

namespace {

// What reading a text gave: the outcome, and when it was accepted, the
// populations (with their individuals), loci, individuals and ploidy in one
// line, and the counts as "locus: allele=count in each population ..." with
// loci apart by " | ".
struct Read {
  ReadOutcome r;
  std::string summary;
  std::string counts;
};

// Opens a DataInput over the bytes of `text` in memory and reads them as FSTAT. On a fault it
// returns at once, with summary and counts left empty, so the fault cases compare only `r`.
Read readText(std::string_view text) {
  Record rec;
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  Read out{readFstat(in, *rec), "", ""};
  if (!out.r.ok) return out;
  const MatrixSummary& s = out.r.summary;
  std::string pops;
  // Populations are numbered from 1, and names and individuals are indexed by that number, so slot
  // 0 is skipped. The line shows the order readFstat leaves them in, which for FSTAT is the order
  // of their numbers.
  for (int32_t p = 1; p <= s.npops; ++p) {
    pops += (p > 1 ? "," : "") + out.r.names.populations[p] + "(" +
            std::to_string(out.r.individuals[p]) + ")";
  }
  out.summary = "pops " + pops + "; " + std::to_string(s.nloci) + " loci; " +
                std::to_string(s.individuals) + " individuals; " +
                (s.ploidy == Ploidy::Diploid ? "diploid" : "haploid");
  // Alleles are listed in the order of their numbers at the locus, so `counts` shows the numbering
  // as well as the counts. In "adh: 202=1 101=2 150=1", for example, 202 is allele 1 because it
  // was seen first.
  for (int32_t l = 1; l <= rec->nloci; ++l) {
    out.counts += (l > 1 ? " | " : "") + out.r.names.loci[l] + ":";
    for (int32_t j = 1; j <= rec->nAlleles[l]; ++j) {
      out.counts += " " + out.r.names.alleles[l][j] + "=";
      for (int32_t p = 1; p <= rec->npops; ++p)
        out.counts += (p > 1 ? "," : "") + std::to_string(rec->count[p][l][j]);
    }
  }
  return out;
}

TEST(FstatReader, SmallExampleFile) {
  Record rec;
  // The path is built from the VURN_SOURCE_DIR macro, so the test reads the file from the source
  // tree whatever the working directory is.
  const std::string text = readFileText(VURN_SOURCE_DIR "/tests/data/fstat/small.dat");
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const ReadOutcome r = readFstat(in, *rec);
  ASSERT_TRUE(r.ok) << r.fault.text;
  EXPECT_EQ(r.summary.npops, 2);
  EXPECT_EQ(r.summary.nloci, 2);
  EXPECT_EQ(r.summary.individuals, 4);
  EXPECT_EQ(r.summary.ploidy, Ploidy::Diploid);
  EXPECT_FALSE(r.summary.mixedPloidy);
  EXPECT_TRUE(r.notes.empty());
  EXPECT_EQ(r.names.populations, (std::vector<std::string>{"", "1", "2"}));
  EXPECT_EQ(r.names.loci, (std::vector<std::string>{"", "adh", "pgm"}));
  EXPECT_EQ(r.names.alleles[1], (std::vector<std::string>{"", "101", "102"}));
  EXPECT_EQ(r.names.alleles[2], (std::vector<std::string>{"", "201", "202"}));
  ASSERT_EQ(rec->nAlleles[1], 2);
  ASSERT_EQ(rec->nAlleles[2], 2);
  // The same counts as the Genepop example of the same individuals.
  const int expected[3][3][3] = {{}, {{}, {0, 3, 1}, {0, 3, 1}}, {{}, {0, 0, 3}, {0, 1, 3}}};
  for (int p = 1; p <= 2; ++p)
    for (int l = 1; l <= 2; ++l)
      for (int j = 1; j <= 2; ++j)
        EXPECT_EQ(rec->count[p][l][j], expected[p][l][j]) << p << " " << l << " " << j;
}

// Each case is worked through the reader's arithmetic. With 2 digits, 102 is the value 102, and
// 102 / 100 and 102 % 100 give alleles 1 and 2. 00000203 drops its zeros to 203, three digits
// within the limit of four, which splits into 2 and 3. With 3 digits, 10102 splits into 10 and
// 102.
TEST(FstatReader, AcceptedLayoutsAndCodings) {
  const struct {
    const char* name;
    std::string text;
    const char* summary;
    const char* counts;
  } cases[] = {
      {"one digit per allele", "1 1 9 1\nadh\n1 12\n1 21\n",
       "pops 1(2); 1 loci; 2 individuals; diploid", "adh: 1=2 2=2"},
      {"two digits, leading zeros written, dropped, or more than needed",
       "1 1 99 2\nadh\n1 0102\n1 102\n1 00000203\n", "pops 1(3); 1 loci; 3 individuals; diploid",
       "adh: 1=2 2=3 3=1"},
      {"three digits: a dropped zero inside the first copy", "1 1 202 3\nadh\n1 10102\n",
       "pops 1(1); 1 loci; 1 individuals; diploid", "adh: 10=1 102=1"},
      {"missing genotypes and copies", "1 2 202 3\nadh\npgm\n1 0 000102\n1 102 000000\n",
       "pops 1(2); 2 loci; 2 individuals; diploid", "adh: 102=1 | pgm: 102=1"},
      {"alleles numbered by first appearance", "1 1 202 3\nadh\n1 202101\n1 101150\n",
       "pops 1(2); 1 loci; 2 individuals; diploid", "adh: 202=1 101=2 150=1"},
      {"Windows line ends, blank lines, tabs, blanks around names, no last line feed",
       "\r\n 1\t2 9 1 \r\n\r\n  adh \r\npgm\r\n\r\n1\t12  11\r\n\t1 22 0",
       "pops 1(2); 2 loci; 2 individuals; diploid", "adh: 1=1 2=3 | pgm: 1=2"},
      {"a population number with leading zeros", "2 1 9 1\nadh\n02 11\n001 22\n",
       "pops 1(1),2(1); 1 loci; 2 individuals; diploid", "adh: 2=2,0 1=0,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = readText(c.text);
    ASSERT_TRUE(got.r.ok) << got.r.fault.line << ":" << got.r.fault.column << ": "
                          << got.r.fault.text;
    EXPECT_EQ(got.summary, c.summary);
    EXPECT_EQ(got.counts, c.counts);
  }
}

// Whatever the order of the rows, a file reads as its rows written
// population by population: the same populations, counts and allele numbers.
TEST(FstatReader, RowsInAnyOrderReadAsWrittenByPopulation) {
  // Declares 3 populations, 2 loci, highest allele 9 and one digit per allele copy.
  const std::string head = "3 2 9 1\nadh\npgm\n";
  const std::vector<std::vector<std::string>> rows = {{"1 31 00\n", "1 12 21\n"},
                                                      {"2 44 13\n", "2 22 30\n", "2 00 11\n"},
                                                      {"3 55 00\n", "3 05 41\n"}};
  std::string byPopulation = head;
  for (const auto& pop : rows)
    for (const std::string& row : pop) byPopulation += row;
  // Rows written population by population keep rowsInOrder_ true, so this read never reorders. It
  // serves as the reference that every interleaving must match.
  const Read expected = readText(byPopulation);
  ASSERT_TRUE(expected.r.ok) << expected.r.fault.text;
  EXPECT_EQ(expected.summary, "pops 1(2),2(3),3(2); 2 loci; 7 individuals; diploid");
  // At adh, the first row "1 31" gives allele 3 then allele 1, and the next row adds 2. So the
  // numbering runs 3, 1, 2, 4, 5.
  EXPECT_EQ(expected.counts, "adh: 3=1,0,0 1=2,0,0 2=1,2,0 4=0,2,0 5=0,0,3 | "
                             "pgm: 2=1,0,0 1=1,3,1 3=0,2,0 4=0,0,1");
  // Every interleaving of the populations' rows, each population's rows in
  // their order.
  int order[7] = {0, 0, 1, 1, 1, 2, 2};
  int interleavings = 0;
  do {
    std::string text = head;
    // Each population takes its rows in their own order through next[]. Only the interleaving
    // varies between runs, not the rows within a population.
    size_t next[3] = {0, 0, 0};
    for (int pop : order) text += rows[static_cast<size_t>(pop)][next[pop]++];
    SCOPED_TRACE(text);
    const Read got = readText(text);
    ASSERT_TRUE(got.r.ok) << got.r.fault.text;
    EXPECT_EQ(got.summary, expected.summary);
    EXPECT_EQ(got.counts, expected.counts);
    ++interleavings;
  } while (std::next_permutation(order, order + 7));
  // Checks that all 210 arrangements were read, so the loop did not stop early.
  EXPECT_EQ(interleavings, 210);
}

TEST(FstatReader, FaultsWithTheirPlace) {
  // The shared ending of every fault about the first line, appended to the case texts below.
  const std::string four =
      ", but an FSTAT file begins with four numbers: populations, loci, highest allele "
      "number and digits per allele";
  const struct {
    const char* name;
    std::string text;
    uint64_t line, column;
    std::string words;
  } cases[] = {
      // The first line.
      {"empty file", "", 1, 1, "the file is empty" + four},
      {"blank lines only", "\n \n", 3, 1, "the file is empty" + four},
      {"three numbers", "2 2 202 \nadh\n", 1, 8, "the first line holds 3 words" + four},
      {"five numbers", "2 2 202 3 1\n", 1, 11, "the first line holds 5 words" + four},
      {"populations not a number", "\n x 2 202 3\n", 2, 2,
       "the number of populations must be a whole number, not x"},
      {"populations beyond 32 bits", "99999999999 2 202 3\n", 1, 1,
       "the number of populations must be from 1 to 2147483647, not 99999999999"},
      {"no loci", "2 0 202 3\n", 1, 3, "the number of loci must be from 1 to 2147483647, not 0"},
      {"a signed highest allele", "2 2 -5 3\n", 1, 5,
       "the highest allele number must be a whole number, not -5"},
      {"four digits per allele", "2 2 202 4\n", 1, 9,
       "the number of digits per allele must be 1, 2 or 3, not 4"},
      {"no digits per allele", "2 2 202 0\n", 1, 9,
       "the number of digits per allele must be 1, 2 or 3, not 0"},
      // The locus names.
      {"the file ends among the names", "1 2 9 1\nadh\n", 3, 1,
       "the file ends after 1 locus name, but the first line declares 2 loci"},
      {"a locus name missing before the rows", "1 2 9 1\nadh\n1 11 12\n", 3, 1,
       "the name of locus 2 (of the 2 declared on the first line) must be one word, but this "
       "line holds 3"},
      // The rows.
      {"a genotype too few", "1 2 9 1\nadh\npgm\n1 11 \n", 4, 5,
       "row 1 has 1 genotype, but the first line declares 2 loci"},
      {"genotypes too many", "1 1 9 1\nadh\n1 11\n1 11 12 13\n", 4, 6,
       "row 2 has 3 genotypes, but the first line declares 1 locus"},
      {"population number not a number", "1 1 9 1\nadh\npop1 11\n", 3, 1,
       "population number pop1 in row 1 is not a whole number"},
      {"population number 0", "1 1 9 1\nadh\n 0 11\n", 3, 2,
       "population number 0 in row 1 must be at least 1"},
      {"population number above those declared", "2 1 9 1\nadh\n1 11\n3 11\n", 4, 1,
       "population number 3 in row 2 is above 2, the number of populations declared on the "
       "first line"},
      {"population number beyond 32 bits", "2 1 9 1\nadh\n99999999999 11\n", 3, 1,
       "population number 99999999999 in row 1 is above 2, the number of populations "
       "declared on the first line"},
      {"a genotype not a number", "1 2 9 1\nadh\npgm\n1 11 1-\n", 4, 6,
       "genotype 1- at locus pgm in row 1 is not a whole number"},
      {"3 digits per allele in a file of 2", "1 1 99 2\nadh\n1 0101\n1 101102\n", 4, 3,
       "genotype 101102 at locus adh in row 2 has 6 digits, but the first line declares 2 "
       "digits per allele (at most 4 per genotype)"},
      {"leading zeros do not count, the rest do", "1 1 9 1\nadh\n1 000123\n", 3, 3,
       "genotype 000123 at locus adh in row 1 has 3 digits, but the first line declares 1 "
       "digit per allele (at most 2 per genotype)"},
      {"an allele above the highest", "1 1 202 3\nadh\n1 101205\n", 3, 3,
       "allele 205 at locus adh in row 1 is above the highest allele number 202 declared on "
       "the first line"},
      {"the first copy above the highest", "1 1 200 3\nadh\n1 205000\n", 3, 3,
       "allele 205 at locus adh in row 1 is above the highest allele number 200 declared on "
       "the first line"},
      // Populations without rows, found at the end, placed at the first line.
      {"a population declared without rows", "\n  3 1 9 1\nadh\n3 11\n1 11\n", 2, 3,
       "population 2 of the 3 declared on the first line has no individuals"},
      {"no rows at all", "2 1 9 1\nadh\n", 1, 1,
       "population 1 of the 2 declared on the first line has no individuals"},
  };
  // Every fault must be a described one with a place. A fault without its line and column would
  // fail here even if its words matched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = readText(c.text);
    ASSERT_FALSE(got.r.ok);
    EXPECT_EQ(got.r.fault.kind, FaultKind::Described);
    EXPECT_TRUE(got.r.fault.placed);
    EXPECT_EQ(got.r.fault.line, c.line);
    EXPECT_EQ(got.r.fault.column, c.column);
    EXPECT_EQ(got.r.fault.text, c.words);
  }
}

// Lines are cut at kMaxLineLength only when read through the buffer of a
// file; bytes in memory are at hand whole.  The long last line is the
// file's hole of NUL bytes.
TEST(FstatReader, LineTooLong) {
  // A header that declares one locus, so the third line is the first row.
  const std::string head = "1 1 9 1\nadh\n";
  const std::string path = writeTempFile(head);
  // Growing the file with truncate fills the added bytes with NULs. This makes a third line one
  // byte longer than kMaxLineLength, with no line feed in it.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(head.size() + kMaxLineLength + 1)), 0);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The file is read through a buffer of kInputBufferSize rather than as bytes in memory. Only
  // this path cuts a line at kMaxLineLength.
  std::vector<unsigned char> buffer(kInputBufferSize);
  DataInput in;
  openInputFile(in, fd, buffer.data(), true);
  Record rec;
  const ReadOutcome r = readFstat(in, *rec);
  ::close(fd);
  ::unlink(path.c_str());
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.fault.line, 3u);
  EXPECT_EQ(r.fault.column, 1u);
  EXPECT_EQ(r.fault.text, "the line is longer than 67108864 bytes");
}

}  // namespace
