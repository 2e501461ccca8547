// Tests of the STRUCTURE reader: the layouts it reads, what it tells from
// the content and says it told, and every fault with its words and place.
#include "input/structure_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "input/data_input.h"
#include "input/line_reader.h"
#include "test_support.h"

namespace {

// Wraps the text as an in-memory input, so the whole text is one piece, and reads it with no
// population map and without force.
ReadOutcome readText(const std::string& text, const StructureLayout& layout, SampleData& rec) {
  DataInput in;
  openInputBytes(in, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return readStructure(in, layout, rec);
}

// The same through a file, read in buffer-sized pieces.
ReadOutcome readThroughFile(const std::string& text, SampleData& rec) {
  // The name is removed right after opening: the open descriptor keeps the contents readable until
  // close, and no file is left behind whatever the reader then does.
  const std::string path = writeTempFile(text);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::unlink(path.c_str());
  if (fd < 0) return faultAt(0, 0, "cannot open the test file");
  // A buffer of kInputBufferSize bytes, the size FileLargerThanTheBuffer writes past, so the
  // reader meets rows split between pieces.
  std::vector<unsigned char> buffer(kInputBufferSize);
  DataInput in;
  openInputFile(in, fd, buffer.data(), true);
  const ReadOutcome r = readStructure(in, StructureLayout{}, rec);
  ::close(fd);
  return r;
}

// The record in one line per population, every allele of each locus in its
// numbering order with its copies: "pop1: adh 101=3 102=1; pgm 201=3 202=1".
std::string countsOf(const ReadOutcome& r, SampleData& rec) {
  std::string s;
  // Populations, loci and alleles are numbered from 1 in the record and in the names alike, so
  // each loop runs to its count inclusive and index 0 is never read.
  for (int p = 1; p <= rec.npops; ++p) {
    s += r.names.populations[static_cast<size_t>(p)] + ":";
    for (int l = 1; l <= rec.nloci; ++l) {
      s += std::string(l > 1 ? ";" : "") + " " + r.names.loci[static_cast<size_t>(l)];
      // nAlleles counts the alleles of a locus over all populations, so a population without one
      // still shows it at 0, as pop2's 101=0 in kSmallCounts.
      for (int j = 1; j <= rec.nAlleles[l]; ++j)
        s += " " + r.names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)] + "=" +
             std::to_string(rec.count[p][l][j]);
    }
    s += "\n";
  }
  return s;
}

// Arguments come in the order label, popData, oneRowPerInd, ploidy, markerNames, extraCols, not
// the struct's; -1 leaves an option to be told from the content, and popFlag, locData, phenotype
// and missing keep their defaults.
StructureLayout given(int label, int popData, int oneRow, int ploidy, int markerNames,
                      int extraCols) {
  StructureLayout g;
  g.label = label;
  g.popData = popData;
  g.oneRowPerInd = oneRow;
  g.ploidy = ploidy;
  g.markerNames = markerNames;
  g.extraCols = extraCols;
  return g;
}

// Each population holds two diploid individuals, four copies per locus: pop1 has 3 + 1 at both
// loci, while pop2's adh adds to only 3, one copy short.
const char kSmallCounts[] =
    "pop1: adh 101=3 102=1; pgm 201=3 202=1\n"
    "pop2: adh 101=0 102=3; pgm 201=1 202=3\n";

TEST(StructureReader, SmallExampleCountsAsTheOtherFormats) {
  Record rec;
  const ReadOutcome r = readText(readFileText(VURN_SOURCE_DIR "/tests/data/structure/small.str"),
                                 StructureLayout{}, *rec);
  ASSERT_TRUE(r.ok) << r.fault.text;
  EXPECT_EQ(r.summary.npops, 2);
  EXPECT_EQ(r.summary.nloci, 2);
  EXPECT_EQ(r.summary.individuals, 4);
  // Individuals by population, index 0 unused: two in each.
  EXPECT_EQ(r.individuals, (std::vector<int64_t>{0, 2, 2}));
  EXPECT_EQ(r.summary.ploidy, Ploidy::Diploid);
  EXPECT_FALSE(r.summary.mixedPloidy);
  EXPECT_EQ(countsOf(r, *rec), kSmallCounts);
  EXPECT_EQ(rec->nAlleles[1], 2);
  EXPECT_EQ(rec->nAlleles[2], 2);
  EXPECT_EQ(r.names.populations[2], "pop2");
  EXPECT_EQ(r.names.loci[2], "pgm");
  // The note names only the options that were told, and --ploidy is not among them here, whereas
  // the one-row cases in Layouts name it.
  EXPECT_EQ(r.notes, std::vector<std::string>{
                         "layout told from the content: marker names on the first row, two rows "
                         "per individual, 0 extra columns; give --markernames, --onerowperind, "
                         "--extracols to set it"});
}

// Each layout, given or told, on the same data where it can hold it.
TEST(StructureReader, Layouts) {
  // In the first case loci without marker names are called L1 and L2, and ind3's -9 is missing and
  // not counted, so pop2 has 102 three times at L1, once from ind3 and twice from ind4.
  const struct {
    const char* name;
    std::string text;
    StructureLayout layout;
    std::string counts;
    int64_t individuals;
    std::string note;  // "" for none
  } cases[] = {
      {"one row per individual, nothing given",
       "ind1 pop1 101 102 201 201\nind2 pop1 101 101 201 202\n"
       "ind3 pop2 102 -9 202 202\nind4 pop2 102 102 201 202\n",
       StructureLayout{},
       "pop1: L1 101=3 102=1; L2 201=3 202=1\npop2: L1 101=0 102=3; L2 201=1 202=3\n", 4,
       "layout told from the content: no marker names, one row per individual with 2 copies "
       "of each locus, 0 extra columns; give --markernames, --onerowperind, --ploidy, "
       "--extracols to set it"},
      {"extra columns told from the marker names",
       "adh pgm\nind1 pop1 x 7 101 102 201 201\nind3 pop2 y 8 102 -9 202 202\n", StructureLayout{},
       "pop1: adh 101=1 102=1; pgm 201=2 202=0\npop2: adh 101=0 102=1; pgm 201=0 202=2\n", 2,
       "layout told from the content: marker names on the first row, one row per individual "
       "with 2 copies of each locus, 2 extra columns; give --markernames, --onerowperind, "
       "--ploidy, --extracols to set it"},
      {"everything given: no label, flag, location, phenotype, one extra column",
       "1 0 5 tall x 101 102\n2 1 5 short x 102 102\n",
       [] {
         // No label, population in column 1, one row per individual, two copies, no marker names,
         // one extra column; with the three columns set below, "1 0 5 tall x 101 102" reads as
         // population 1, flag 0, location 5, phenotype tall, the extra x, then one locus 101 102.
         StructureLayout g = given(0, 1, 1, 2, 0, 1);
         g.popFlag = g.locData = g.phenotype = 1;
         return g;
       }(),
       "1: L1 101=1 102=1\n2: L1 101=0 102=2\n", 2, ""},
      {"two rows per individual without labels, given",
       "pop1 101 201\npop1 102 201\npop2 102 -9\npop2 102 202\n", given(0, 1, 0, 2, 0, 0),
       "pop1: L1 101=1 102=1; L2 201=2 202=0\npop2: L1 101=0 102=2; L2 201=0 202=1\n", 2, ""},
      {"haploid: one copy a row and no pairs to look for", "a pop1 101 201\na pop1 102 201\n",
       given(-1, -1, -1, 1, 0, 0), "pop1: L1 101=1 102=1; L2 201=2\n", 2, ""},
      {"three rows with one label are no pairs", "x p 101 102\nx p 101 101\nx p 102 102\n",
       given(1, 1, -1, 2, 0, 0), "p: L1 101=3 102=3\n", 3,
       "layout told from the content: one row per individual; give --onerowperind to set it"},
      {"blank lines and CRLF line ends", "adh\r\n\r\nind1 p 101\r\n \t \r\nind1 p 102\r\n\r\n",
       StructureLayout{}, "p: adh 101=1 102=1\n", 1,
       "layout told from the content: marker names on the first row, two rows per "
       "individual, 0 extra columns; give --markernames, --onerowperind, --extracols to set "
       "it"},
      {"alleles told by value: 0101 is 101", "i p 101 0101\n", given(1, 1, 1, 2, 0, 0),
       "p: L1 101=2\n", 1, ""},
      {"alleles told by value: +7, 007 and 7; -09 is the missing -9",
       "i p +7 007\ni p 7 -09\ni p -10 -010\n", given(1, 1, 1, 2, 0, 0),
       "p: L1 7=3 -10=2\n", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own Record, since the reader fills a fresh SampleData.
    Record rec;
    const ReadOutcome r = readText(c.text, c.layout, *rec);
    // ASSERT returns from the whole test, so a case that fails to read hides the cases after it.
    ASSERT_TRUE(r.ok) << r.fault.text;
    EXPECT_EQ(countsOf(r, *rec), c.counts);
    EXPECT_EQ(r.summary.individuals, c.individuals);
    EXPECT_EQ(r.notes,
              c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
  }
}

TEST(StructureReader, Faults) {
  // Everything left to be told from the content.
  const StructureLayout told;
  // A line of 0 marks a fault with no place in the file. Columns count from 1 and point at the
  // first field too many, or just past the last field of a short row: "i2 p 101 102 201" ends at
  // column 16, so its fault is at 17, blanks after it or not.
  const struct {
    const char* name;
    std::string text;
    StructureLayout layout;
    uint64_t line, column;
    std::string words;
  } cases[] = {
      {"no population column", "i 101 102\n", given(-1, 0, -1, -1, -1, -1), 0, 0,
       "theta needs populations, and the layout has no population column: give --popdata 1 "
       "for a file with one"},
      {"ploidy beyond two", "i p 1 2 3\n", given(-1, -1, -1, 3, -1, -1), 0, 0,
       "ploidy 3 cannot be read: give --ploidy 1 or 2"},
      {"empty file", " \n\n", told, 0, 0, "the file holds no individuals"},
      {"marker names alone", "adh pgm\n", given(-1, -1, -1, -1, 1, -1), 0, 0,
       "the file holds marker names and no individuals"},
      {"an odd number of alleles for two copies a row", "i p 101 102 201\n", told, 1, 1,
       "the row has 5 fields, which does not fit the layout: label and population, then 2 "
       "fields per locus"},
      {"given columns leave no room for a locus", "i p 1 x\n", given(1, 1, 1, 2, 0, 2), 1, 1,
       "the row has 4 fields, which does not fit the layout: label, population and 2 extra "
       "columns, then 2 fields per locus"},
      // A first row of numbers is never taken for marker names.
      {"numbers on the first row are a row", "1 2\ni p 101 102 201 201\n", told, 1, 1,
       "the row has 2 fields, which does not fit the layout: label and population, then 2 "
       "fields per locus"},
      {"more marker names than the rows hold", "adh pgm est\ni p 101 102 201 201\n", told, 2, 1,
       "the row has 6 fields, fewer than the 8 that the layout needs for 3 marker names: "
       "label and population, then 2 fields per locus"},
      {"a row short of an allele", "adh pgm\ni1 p 101 102 201 201\ni2 p 101 102 201\n", told, 3, 17,
       "the row of individual i2 has 5 fields where 6 were expected"},
      {"a row short of an allele, blanks after it",
       "adh pgm\ni1 p 101 102 201 201\ni2 p 101 102 201  \n", told, 3, 17,
       "the row of individual i2 has 5 fields where 6 were expected"},
      {"a row with two fields too many", "i1 p 101 102\ni2 p 101 102 201 202\n",
       given(-1, -1, -1, -1, 0, -1), 2, 14,
       "the row of individual i2 has 6 fields where 4 were expected"},
      {"extra columns given, marker names count the rest", "adh\ni p 101 102\n",
       given(-1, -1, 1, 2, -1, 1), 2, 12,
       "the row of individual i has 4 fields where 5 were expected"},
      {"a row cut before its population", "i1 p 101 102\ni2\n", told, 2, 3,
       "the row of individual i2 has 1 field where 4 were expected"},
      {"pairs told, then a lone row",
       "adh\ni1 p 101\ni1 p 102\ni2 p 101\ni2 p 101\ni3 p 101\ni4 p 102\n", told, 7, 1,
       "the second row of individual i3 is labelled i4: two rows per individual were expected"},
      {"the rows of one individual in two populations", "i1 p 101\ni1 q 102\n",
       given(-1, -1, 0, -1, 0, -1), 2, 4,
       "the two rows of individual i1 name different populations: p on line 1 and q on line 2"},
      {"an odd number of rows", "i1 p 101\ni1 p 102\ni2 p 101\n", told, 3, 1,
       "the file ends after one row of individual i2: two rows per individual were expected"},
      {"an odd number of rows without labels", "p 101\np 102\n\np 101\n", given(0, 1, 0, 2, 0, 0),
       4, 1, "the file ends after one row of individual 2: two rows per individual were expected"},
      {"an allele that is no number", "i1 p 101 102\ni2 p 101 NA\n", told, 2, 10,
       "allele NA at locus L1 of individual i2 is neither a whole number nor the missing "
       "code -9"},
      {"a missing code other than the one given", "adh pgm\ni p ? 101 201 202\n",
       given(-1, -1, 1, 2, -1, 0), 2, 5,
       "allele ? at locus adh of individual i is neither a whole number nor the missing "
       "code -9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record rec;
    const ReadOutcome r = readText(c.text, c.layout, *rec);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.fault.kind, FaultKind::Described);
    EXPECT_EQ(r.fault.text, c.words);
    // A fault is placed exactly when it has a line, so the 0, 0 cases also check that no place is
    // given.
    EXPECT_EQ(r.fault.placed, c.line > 0);
    EXPECT_EQ(r.fault.line, c.line);
    EXPECT_EQ(r.fault.column, c.column);
  }
}

// Enough alleles at one locus to outgrow the first table of names, with
// names on both sides of the length that packs into one word, each seen
// twice: every name keeps its one number.
TEST(StructureReader, ManyAllelesShortAndLongNames) {
  std::string text, counts = "p: L1";
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 40; ++k) {
      // "10", "101", "1002", ... "1000000008", "11", "1011", ...: unique
      // numbers of 2 to 12 digits.
      const std::string name =
          "1" + std::string(static_cast<size_t>(k % 10), '0') + std::to_string(k);
      // Label i, population p, then one haploid copy per row.
      text += "i p " + name + "\n";
      // Counts are written once, on the first pass; the second pass repeats every name, so each
      // shows 2.
      if (pass == 0) counts += " " + name + "=2";
    }
  Record rec;
  // Label and population columns, oneRowPerInd left to be told, ploidy 1, no marker names or extra
  // columns: as in the haploid case of Layouts, rows sharing the label i are not taken for pairs.
  const ReadOutcome r = readText(text, given(1, 1, -1, 1, 0, 0), *rec);
  ASSERT_TRUE(r.ok) << r.fault.text;
  // 40 alleles, not 80: the second sight of a name maps to the number it got first.
  EXPECT_EQ(rec->nAlleles[1], 40);
  EXPECT_EQ(countsOf(r, *rec), counts + "\n");
}

// Rows that run past the input's buffer: the rows kept to tell the layout
// and the rows read in place must count alike.
TEST(StructureReader, FileLargerThanTheBuffer) {
  std::string text = "adh pgm\n";
  const int pairs = 40000;  // about 1.5 MiB
  for (int i = 0; i < pairs; ++i) {
    // Odd i are west and even i east, so each population holds 20000 individuals.
    const std::string row = "individual" + std::to_string(i) + (i % 2 ? " west " : " east ");
    // Two rows share each label, making one diploid individual; the second row's adh copy is -9
    // where i is a multiple of 3.
    text += row + "101 201\n" + row + (i % 3 ? "102" : "-9") + " 202\n";
  }
  // Without this the file could fit in one piece and the test would not cross a buffer boundary.
  ASSERT_GT(text.size(), kInputBufferSize);
  Record rec;
  const ReadOutcome r = readThroughFile(text, *rec);
  ASSERT_TRUE(r.ok) << r.fault.text << " at " << r.fault.line;
  // Each pair of rows is one individual. For 102 at adh: of the 20000 even i, the 6667 multiples
  // of 6 miss the copy, leaving 13333; of the odd i, the 6667 odd multiples of 3 up to 39999 miss
  // it, again 13333.
  EXPECT_EQ(r.summary.individuals, pairs);
  // Even individuals are east; a third of them (i divisible by 3) miss a copy.
  EXPECT_EQ(countsOf(r, *rec),
            "east: adh 101=20000 102=13333; pgm 201=20000 202=20000\n"
            "west: adh 101=20000 102=13333; pgm 201=20000 202=20000\n");
}

// Only a line that runs past the buffer can be too long to hold.
TEST(StructureReader, LineTooLong) {
  Record rec;
  // A short valid first row, then a line of kMaxLineLength + 1 bytes, so only the second line is
  // too long.
  const ReadOutcome r =
      readThroughFile("i p 1 2\n" + std::string(kMaxLineLength + 1, 'x') + "\n", *rec);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.fault.text, "the line is longer than 67108864 bytes");
  EXPECT_EQ(r.fault.line, 2u);
  EXPECT_EQ(r.fault.column, 1u);
}

}  // namespace
