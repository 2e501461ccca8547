// Tests of the Genepop reader: the example file, the layouts and codings it
// accepts, and every fault with its words and place.
#include "input/genepop_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
  // The reader's outcome as returned; summary and counts below are filled only when r.ok is true,
  // so a fault case compares just this field.
  ReadOutcome r;
  // One line built from the outcome's summary, e.g. "pops a(1); 3 loci; 1 individuals; diploid";
  // ploidy shows "mixed" whenever mixedPloidy is set, whatever ploidy holds.
  std::string summary;
  // Per locus "name: allele=count,count..." with one count per population in file order, e.g.
  // "adh: 01=2,0 02=0,2" means allele 01 has two copies in population 1 and none in population 2.
  std::string counts;
};

// Reads text held in memory with no population map, then flattens the result into two strings so
// that a case can check it in one comparison; populations, loci and alleles are numbered from 1,
// so every loop starts at 1.
Read readText(std::string_view text) {
  // *rec is handed to the reader as the SampleData to fill, and rec-> reads its counts back
  // afterwards.
  Record rec;
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // The strings start empty and stay so on a fault, when the outcome alone is returned.
  Read out{readGenepop(in, *rec), "", ""};
  if (!out.r.ok) return out;
  const MatrixSummary& s = out.r.summary;
  std::string pops;
  // Each population appears as name(individual count), comma-separated, e.g. "x#1(1),x#2(1)" for
  // two populations whose last individuals are both named x.
  for (int32_t p = 1; p <= s.npops; ++p)
    pops += (p > 1 ? "," : "") + out.r.names.populations[p] + "(" +
            std::to_string(out.r.individuals[p]) + ")";
  out.summary = "pops " + pops + "; " + std::to_string(s.nloci) + " loci; " +
                std::to_string(s.individuals) + " individuals; " +
                (s.mixedPloidy ? "mixed" : s.ploidy == Ploidy::Diploid ? "diploid" : "haploid");
  // The loop bounds come from the record (nloci, nAlleles, npops), while the names come from the
  // outcome, so the two must agree or an index runs past a name vector.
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

// Reads the example file from the source tree and checks every field of the outcome against known
// values.
TEST(GenepopReader, SmallExampleFile) {
  Record rec;
  const std::string text = readFileText(VURN_SOURCE_DIR "/tests/data/genepop/small.gen");
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const ReadOutcome r = readGenepop(in, *rec);
  ASSERT_TRUE(r.ok) << r.fault.text;
  EXPECT_EQ(r.summary.npops, 2);
  EXPECT_EQ(r.summary.nloci, 2);
  EXPECT_EQ(r.summary.individuals, 4);
  EXPECT_EQ(r.summary.ploidy, Ploidy::Diploid);
  EXPECT_FALSE(r.summary.mixedPloidy);
  // No notes are expected: the two populations get distinct names from their last individuals.
  EXPECT_TRUE(r.notes.empty());
  // Populations are named by their last individuals.
  EXPECT_EQ(r.names.populations, (std::vector<std::string>{"", "ind2", "ind4"}));
  EXPECT_EQ(r.names.loci[2], "pgm");
  EXPECT_EQ(r.names.alleles[1], (std::vector<std::string>{"", "101", "102"}));
  EXPECT_EQ(r.names.alleles[2], (std::vector<std::string>{"", "201", "202"}));
  ASSERT_EQ(rec->nAlleles[1], 2);
  ASSERT_EQ(rec->nAlleles[2], 2);
  // ind3's missing copy at adh is not counted; its other copy is.
  const int expected[3][3][3] = {{}, {{}, {0, 3, 1}, {0, 3, 1}}, {{}, {0, 0, 3}, {0, 1, 3}}};
  for (int p = 1; p <= 2; ++p)
    for (int l = 1; l <= 2; ++l)
      for (int j = 1; j <= 2; ++j)
        EXPECT_EQ(rec->count[p][l][j], expected[p][l][j]) << p << " " << l << " " << j;
}

// Each case is a whole file that must be accepted, with its expected summary and counts strings as
// built by readText.
TEST(GenepopReader, AcceptedLayoutsAndCodings) {
  const struct {
    const char* name;
    std::string text;
    const char* summary;
    const char* counts;
  } cases[] = {
      {"locus names on a line with commas, a trailing one, and on their own line",
       "title\nadh, pgm,\nest\nPop\na , 0101 0202 0303\n",
       "pops a(1); 3 loci; 1 individuals; diploid", "adh: 01=2 | pgm: 02=2 | est: 03=2"},
      {"Windows line ends, blank lines, Pop in any case with blanks, tabs, no last "
       "line feed",
       "title\r\n\r\nadh\r\n  \t\r\npgm\r\n  pOP \t\r\nind 1 ,0101\t\t0102\r\n\r\nPOP\r\nb , "
       "0202 0202",
       "pops ind 1(1),b(1); 2 loci; 2 individuals; diploid",
       "adh: 01=2,0 02=0,2 | pgm: 01=1,0 02=1,2"},
      {"a blank title", "\nadh\nPop\na , 101102\n", "pops a(1); 1 loci; 1 individuals; diploid",
       "adh: 101=1 102=1"},
      {"a title that reads Pop", "Pop\nadh\nPop\na , 101102\n",
       "pops a(1); 1 loci; 1 individuals; diploid", "adh: 101=1 102=1"},
      {"alleles numbered by first appearance, named by their digits as written",
       "t\nadh\nPop\na , 102101\nb , 099102\n", "pops b(2); 1 loci; 2 individuals; diploid",
       "adh: 102=2 101=1 099=1"},
      {"missing copies and genotypes: 00, 000, and 0 whatever the digits",
       "t\nadh\npgm\nPop\na , 0 000102\nb , 101000 000000\nc , 000000 0\n",
       "pops c(3); 2 loci; 3 individuals; diploid", "adh: 101=1 | pgm: 102=1"},
      {"haploid: one copy of 3 digits", "t\nadh\nPop\na , 101\nb , 102\nc , 000\n",
       "pops c(3); 1 loci; 3 individuals; haploid", "adh: 101=1 102=1"},
      {"an individual's ploidy from its first genotype not all missing",
       "t\nadh\nmt\nPop\na , 0000 03\n", "pops a(1); 2 loci; 1 individuals; haploid",
       "adh: | mt: 03=1"},
      {"the first genotype other than 0 fixes the digits per copy",
       "t\nadh\nmt\nPop\na , 0 101\nb , 101102 102\n", "pops b(2); 2 loci; 2 individuals; mixed",
       "adh: 101=1 102=1 | mt: 101=1 102=1"},
      {"populations sharing a name are numbered; a name may be empty or hold blanks",
       "t\nadh\nPop\nx , 0101\nPop\nx , 0202\nPop\n , 0303\nPop\n  my fish\t,0101\n",
       "pops x#1(1),x#2(1),(1),my fish(1); 1 loci; 4 individuals; diploid",
       "adh: 01=2,0,0,2 02=0,2,0,0 03=0,0,2,0"},
  };
  for (const auto& c : cases) {
    // Names the case in any failure message below, since all cases run in one test.
    SCOPED_TRACE(c.name);
    const Read got = readText(c.text);
    // Prints the fault as line:column: words, so a refused case shows where reading stopped.
    ASSERT_TRUE(got.r.ok) << got.r.fault.line << ":" << got.r.fault.column << ": "
                          << got.r.fault.text;
    EXPECT_EQ(got.summary, c.summary);
    EXPECT_EQ(got.counts, c.counts);
  }
}

// A 50-character name must survive whole as the population's name, although fault messages cut
// names at 39 characters.
TEST(GenepopReader, LongPopulationNameKeptWhole) {
  const std::string name(50, 'n');
  const std::string text = "t\nadh\nPop\n" + name + " , 0101\n";
  Record rec;
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const ReadOutcome r = readGenepop(in, *rec);
  ASSERT_TRUE(r.ok) << r.fault.text;
  EXPECT_EQ(r.names.populations[1], name);
}

TEST(GenepopReader, FaultsWithTheirPlace) {
  // 45 characters: longer than the 39 a message keeps, so the message shows the first 39 followed
  // by "...".
  const std::string longName(45, 'x');
  const struct {
    const char* name;
    std::string text;
    uint64_t line, column;
    std::string words;
  } cases[] = {
      {"empty file", "", 1, 1,
       "the file has no Pop line, which opens each population of a Genepop file"},
      {"title alone, no line feed", "title", 1, 6,
       "the file has no Pop line, which opens each population of a Genepop file"},
      {"locus names and no Pop line", "title\nadh\npgm\n", 4, 1,
       "the file has no Pop line, which opens each population of a Genepop file"},
      {"no locus names", "title\n\n  Pop\na , 0101\n", 3, 3,
       "no locus names between the title line and the first Pop line"},
      {"a population without rows, before another", "t\nadh\nPop\n\nPop\na , 0101\n", 3, 1,
       "population 1 (after the Pop line at line 3) has no individuals"},
      {"a last population without rows", "t\nadh\nPop\na , 0101\n pop\n\n", 5, 2,
       "population 2 (after the Pop line at line 5) has no individuals"},
      {"a row without a comma", "t\nadh\nPop\n  a 0101\n", 4, 3,
       "no comma in this row: a row holds the individual's name, a comma, then one genotype "
       "per locus"},
      {"a genotype too few", "t\nadh\npgm\nPop\nind1 , 0101 \n", 5, 12,
       "individual ind1 has 1 genotype, but the file names 2 loci"},
      {"no genotype at all", "t\nadh\nPop\nind1 ,\n", 4, 7,
       "individual ind1 has 0 genotypes, but the file names 1 locus"},
      {"genotypes too many", "t\nadh\nPop\nind1 , 0101 0202 0303\n", 4, 13,
       "individual ind1 has 3 genotypes, but the file names 1 locus"},
      {"a row without a name", "t\nadh\nPop\n, 0101 0202\n", 4, 8,
       "the unnamed individual has 2 genotypes, but the file names 1 locus"},
      {"a long name cut in the message", "t\nadh\nPop\n" + longName + ",\n", 4, 47,
       "individual " + longName.substr(0, 39) + "... has 0 genotypes, but the file names 1 locus"},
      {"a genotype not all digits", "t\nadh\npgm\nPop\nind1 , 0101 01O1\n", 5, 13,
       "genotype 01O1 of individual ind1 at locus pgm is not made of digits only"},
      {"a comma after the first belongs to the genotypes", "t\nadh\nPop\na , 0101,\n", 4, 5,
       "genotype 0101, of individual a at locus adh is not made of digits only"},
      {"a sign is not a digit", "t\nadh\nPop\nind1 , -1\n", 4, 8,
       "genotype -1 of individual ind1 at locus adh is not made of digits only"},
      {"first genotype of 5 digits", "t\nadh\nPop\nind1 , 10101\n", 4, 8,
       "genotype 10101 of individual ind1 at locus adh has 5 digits: alleles take 2 or 3 "
       "digits per copy (4 or 6 per diploid genotype)"},
      {"first genotype of 1 digit, after a 0", "t\nadh\npgm\nPop\nind1 , 0 5\n", 5, 10,
       "genotype 5 of individual ind1 at locus pgm has 1 digit: alleles take 2 or 3 digits "
       "per copy (4 or 6 per diploid genotype)"},
      {"2 digits per copy in a file of 3",
       "t\nLoc1, Loc2\nPop\nind6 , 101102 101101\nPop\nind7 , 101101 1011\n", 6, 15,
       "genotype 1011 of individual ind7 at locus Loc2 has 4 digits, but this file codes "
       "alleles with 3 digits per copy (6 per diploid genotype)"},
      {"3 digits per copy in a file of 2", "t\nadh\nPop\na , 0101\nb , 101\n", 5, 5,
       "genotype 101 of individual b at locus adh has 3 digits, but this file codes alleles "
       "with 2 digits per copy (4 per diploid genotype)"},
      {"a fault after Windows line ends", "t\r\nadh\r\nPop\r\na , 0101\r\nb , 01x1\r\n", 5, 5,
       "genotype 01x1 of individual b at locus adh is not made of digits only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = readText(c.text);
    ASSERT_FALSE(got.r.ok);
    // Every fault here comes with its own words and a place, never one without a line and column.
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
TEST(GenepopReader, LineTooLong) {
  const std::string head = "t\nadh\nPop\n";
  const std::string path = writeTempFile(head);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(head.size() + kMaxLineLength + 1)), 0);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<unsigned char> buffer(kInputBufferSize);
  DataInput in;
  // Reading goes through a file buffer of kInputBufferSize bytes, the only path on which long
  // lines are cut.
  openInputFile(in, fd, buffer.data(), true);
  Record rec;
  const ReadOutcome r = readGenepop(in, *rec);
  ::close(fd);
  ::unlink(path.c_str());
  ASSERT_FALSE(r.ok);
  // The fault is placed at the start of the overlong line, not at the byte where the limit was
  // passed.
  EXPECT_EQ(r.fault.line, 4u);
  EXPECT_EQ(r.fault.column, 1u);
  EXPECT_EQ(r.fault.text, "the line is longer than 67108864 bytes");
}

}  // namespace
