// Tests of writing counts as a vurndata file: read back, every example
// gives the same counts and the same estimate to the last bit.
#include "input/nexus_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "estimate/estimate.h"
#include "input/nexus_reader.h"
#include "input/data_input.h"
#include "input/read_data.h"
#include "test_support.h"

namespace {

// `why` is the refusal text, empty when the file was written; `nexus` and `table` collect what the
// two sinks received.
struct Written {
  std::string why, nexus, table;
};

// The two sinks append to strings, so a whole file can be compared or read back from memory.
Written write(const SampleData& d, const ReadOutcome& r) {
  Written w;
  w.why = writeNexus(d, r.names, r.individuals, r.summary,
                     [&](std::string_view t) { w.nexus += t; },
                     [&](std::string_view t) { w.table += t; });
  return w;
}

// The file read, written, and read back: the same counts and estimate.
void expectRoundTrip(const std::string& path, const ReadOptions& options = {}) {
  // Failures name the file being converted.
  SCOPED_TRACE(path);
  Record a;
  // readData takes any format it recognises, so count tables and genepop files go through the same
  // round trip.
  const ReadOutcome r = readData(path, options, *a);
  ASSERT_TRUE(r.ok) << faultWords(r.fault);
  const Written w = write(*a, r);
  ASSERT_EQ(w.why, "");
  // The size predicted without writing must match the bytes actually written, on every file
  // converted.
  EXPECT_EQ(nexusSize(*a, r.names, r.individuals, r.summary), w.nexus.size());
  Record b;
  // The written file is read back from memory; "converted.nex" only names its faults.
  const ReadOutcome back = readNexusBytes(
      "converted.nex", reinterpret_cast<const unsigned char*>(w.nexus.data()), w.nexus.size(),
      *b, nullptr);
  // On failure, the first 2000 characters of the written file are shown to help find the fault.
  ASSERT_TRUE(back.ok) << faultWords(back.fault) << "\n" << w.nexus.substr(0, 2000);
  ASSERT_EQ(a->npops, b->npops);
  ASSERT_EQ(a->nloci, b->nloci);
  // Allele numbers must come back the same, not just their totals, so counts are compared locus by
  // locus and allele by allele from 1.
  for (int l = 1; l <= a->nloci; ++l) {
    ASSERT_EQ(a->nAlleles[l], b->nAlleles[l]) << "locus " << l;
    for (int p = 1; p <= a->npops; ++p)
      for (int j = 1; j <= a->nAlleles[l]; ++j)
        ASSERT_EQ(a->count[p][l][j], b->count[p][l][j]) << p << " " << l << " " << j;
  }
  // The estimates are compared with exact equality of doubles, which is what "to the last bit"
  // means here.
  const ThetaEstimate ea = estimateTheta(*a), eb = estimateTheta(*b);
  EXPECT_EQ(ea.status, eb.status);
  EXPECT_EQ(ea.theta, eb.theta);
  EXPECT_EQ(ea.se, eb.se);
  // A count table knows no individuals: its copies come back as haploid ones.
  if (r.summary.individuals > 0) {
    // Only a file whose reader knew individuals must give back as many; a count table's copies
    // come back as haploid individuals.
    EXPECT_EQ(back.summary.individuals, r.summary.individuals);
  }
}

TEST(NexusWriter, ExamplesReadBackToTheSameEstimate) {
  for (const char* name : {"two_populations", "haploid", "diploid", "haploid_study",
                           "diploid_study", "many_loci", "many_populations", "many_alleles"})
    expectRoundTrip(std::string(VURN_SOURCE_DIR) + "/examples/" + name + ".nex");
}

// A count table, whose copies become haploid individuals of their own, and
// files of numbers of rows past 9 and 99 (the individuals' numbers widen).
TEST(NexusWriter, OtherFormatsReadBackAndTheirSizeIsKnown) {
  // Each file goes through the same round trip as the NEXUS examples.
  expectRoundTrip(std::string(VURN_SOURCE_DIR) + "/tests/data/counts/small.tsv");
  expectRoundTrip(std::string(VURN_SOURCE_DIR) + "/tests/data/genepop/small.gen");
  // p1 has 1000 + 1 copies at adh and none at pgm, so it gets 1001 rows, numbered past 9, 99 and
  // 999, with pgm written ? in each. p2 gets max(12, 99) = 99 rows.
  const std::string counts = writeTempFile(
      "population\tlocus\tallele\tcount\np1\tadh\ta\t1000\np1\tadh\tb\t1\n"
      "p2\tadh\ta\t12\np2\tpgm\tc\t99\n");
  expectRoundTrip(counts);
  // The temporary file is removed after its round trip.
  std::remove(counts.c_str());
}

// A name that the reader cannot take back whole is refused, before anything
// is written; the longest it takes is written and read back.
TEST(NexusWriter, NamesAsLongAsALabelHolds) {
  // The same limit is checked on a locus name and on a population name.
  for (const bool locus : {true, false}) {
    SCOPED_TRACE(locus ? "locus" : "population");
    // MAXTEXTLENGTH - 1 characters is the longest name written; one more must be refused.
    for (const size_t length : {MAXTEXTLENGTH - 1, MAXTEXTLENGTH}) {
      const std::string name(length, 'n');
      const std::string path = writeTempFile(
          "population\tlocus\tallele\tcount\n" + (locus ? "p1\t" + name : "p1\tadh") +
          "\ta\t2\n" + (locus ? "p2\t" + name : name + "\tadh") + "\tb\t1\n");
      Record a;
      const ReadOutcome r = readData(path, {}, *a);
      // The file is removed before any assertion, so a failed one does not leave it behind.
      std::remove(path.c_str());
      ASSERT_TRUE(r.ok) << faultWords(r.fault);
      const Written w = write(*a, r);
      // The refusal quotes the first LABELSIZE - 1 characters of the name, then its length and the
      // limit of MAXTEXTLENGTH - 1.
      if (length == MAXTEXTLENGTH) {
        EXPECT_EQ(w.why, std::string(locus ? "the locus name " : "the population name ") +
                             std::string(LABELSIZE - 1, 'n') + "... is 65536 characters long, "
                             "and a vurndata file holds names of at most 65535");
        // Nothing reaches the sink once a name is refused.
        EXPECT_EQ(w.nexus, "");
        continue;
      }
      ASSERT_EQ(w.why, "");
      Record b;
      const ReadOutcome back = readNexusBytes(
          "converted.nex", reinterpret_cast<const unsigned char*>(w.nexus.data()),
          w.nexus.size(), *b, nullptr);
      ASSERT_TRUE(back.ok) << faultWords(back.fault);
      // A name of the longest length must still read back to the same estimate.
      EXPECT_EQ(estimateTheta(*a).theta, estimateTheta(*b).theta);
    }
  }
}

TEST(NexusWriter, SymbolsAndTable) {
  // 89 printable characters, then the bytes 128 to 255, give 217 alleles at most.
  EXPECT_EQ(maxWrittenAlleles(), 89 + 128);
  const std::string symbols = kAlleleSymbols;
  // No allele character may be the missing symbol, the separator, a mark that ends a label or
  // word, or a blank.
  for (char c : std::string("?/,;: \t"))
    EXPECT_EQ(symbols.find(c), std::string::npos) << c;
  Record a;
  const ReadOutcome r =
      readData(std::string(VURN_SOURCE_DIR) + "/examples/diploid.nex", {}, *a);
  ASSERT_TRUE(r.ok);
  const Written w = write(*a, r);
  // Alleles are recoded by number at each locus: pgm's alleles E and F are written as A and B, and
  // this table maps them back.
  EXPECT_EQ(w.table, "locus\tsymbol\tallele\nadh\tA\tA\nadh\tB\tB\npgm\tA\tE\npgm\tB\tF\n");
  // pop2's one individual holds a single adh copy, B, so its second adh copy is written missing.
  EXPECT_EQ(w.nexus,
            "#nexus\nbegin vurndata;\ndimensions npops=2 nloci=2;\n"
            "format diploid missing=? separator=/;\nlocusallelelabels\n1 adh,\n2 pgm;\n"
            "matrix\npop1: i1 A/A A/A\n i2 A/B A/B,\npop2: i1 B/? B/B;\nend;\n");
}

TEST(NexusWriter, RefusesWhatTheFormatCannotHold) {
  Record a;
  setDimensions(*a, 1, 1, 300);
  // One allele beyond the 217 that maxWrittenAlleles allows.
  a->nAlleles[1] = 218;
  for (int j = 1; j <= 218; ++j) a->count[1][1][j] = 1;
  ReadOutcome r;
  r.names.populations.push_back("p");
  r.names.loci.push_back("big");
  // Allele names are indexed from 1, so 219 entries cover 218 alleles.
  r.names.alleles.emplace_back(219, "x");
  // Index 0 is unused; population 1 has 218 individuals, which makes the individuals known.
  r.individuals = {0, 218};
  r.summary.ploidy = Ploidy::Haploid;
  EXPECT_EQ(write(*a, r).why,
            "locus big has 218 alleles, and a vurndata file tells at most 217 apart");
  // At exactly the limit, the record is written.
  a->nAlleles[1] = 217;
  EXPECT_EQ(write(*a, r).why, "");
  // Mixed ploidy is refused even with the allele count within the limit.
  r.summary.mixedPloidy = true;
  EXPECT_EQ(write(*a, r).why,
            "the file holds haploid and diploid individuals, and a vurndata file holds one "
            "ploidy for every locus");
}

}  // namespace
