// Tests of the VCF and BCF reader: genotypes to counts (ploidy, phasing,
// missing copies, allele numbering by first appearance), the population
// map and its faults, sites-only files read from INFO AC_/AN_, faults at
// sites, and the same counts from plain, bgzipped, BCF, indexed-region and
// in-memory input.  Compressed files and indexes are made with htslib in
// the test, so no outside tool is needed.
#include "input/vcf_reader.h"

#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "input/read_data.h"
#include "input/line_reader.h"
#include "test_support.h"

namespace {

// A temporary file removed at the end of the test, with any index beside it.
struct TempFile {
  // Writes `contents` to a new file through writeTempFile and keeps its path; tests that pass ""
  // get an empty file whose path encode, bgzf_open or an index builder then writes over.
  explicit TempFile(const std::string& contents) : path(writeTempFile(contents)) {}
  ~TempFile() {
    // Removes the file and any .tbi or .csi beside it; unlink on a name that is absent only fails,
    // and that result is dropped, so a test that built no index still cleans up without error.
    for (const char* ext : {"", ".tbi", ".csi"}) ::unlink((path + ext).c_str());
  }
  // Not copyable: a copy's destructor would unlink the file while the original still names it and
  // a reader may still need it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::string path;
};

// A VCF text with a GT header line and the given sample columns (none: a
// sites-only file, without the FORMAT column) and records.
std::string vcf(const std::vector<std::string>& samples, const std::string& records) {
  std::string s =
      "##fileformat=VCFv4.2\n"
      "##contig=<ID=chr1,length=100000>\n"
      "##contig=<ID=chr2,length=100000>\n"
      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO";
  // Without samples the header ends at INFO, as a sites-only file's does; the MapForSitesOnly case
  // builds its file this way.
  if (!samples.empty()) s += "\tFORMAT";
  for (const std::string& name : samples) s += "\t" + name;
  // `records` is appended as given, so each record must carry its own newline; an empty string
  // gives a header with no sites at all.
  return s + "\n" + records;
}

// The header's sample names; kTwoPops puts ind1 and ind2 in pop1 and ind3 and ind4 in pop2, so
// every dump under it lists pop1 then pop2, in the map's order.
const std::vector<std::string> kFour = {"ind1", "ind2", "ind3", "ind4"};
const char kTwoPops[] = "ind1\tpop1\nind2\tpop1\nind3\tpop2\nind4\tpop2\n";

// Every locus, its alleles in number order, and each population's counts
// by allele number: "chr1:100 A,C pop1=3,1 pop2=0,3\n".
std::string dump(const ReadOutcome& r, const SampleData& d) {
  // Loci, alleles and populations are numbered from 1, so slot 0 of names.loci, of each
  // names.alleles entry and of names.populations is never read. For the Diploid case: ind1's 0/1
  // shows A first, so A is 1 and C is 2; pop1 (ind1 0/1, ind2 0/0) carries A three times and C
  // once, giving "pop1=3,1".
  std::string s;
  for (int l = 1; l <= d.nloci; ++l) {
    s += r.names.loci[static_cast<size_t>(l)] + " ";
    // A locus with no numbered allele writes nothing between its name and its populations, hence
    // the double space in the NothingCalled expectation.
    for (int j = 1; j <= d.nAlleles[l]; ++j)
      s += (j > 1 ? "," : "") + r.names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)];
    for (int p = 1; p <= d.npops; ++p) {
      s += " " + r.names.populations[static_cast<size_t>(p)] + "=";
      for (int j = 1; j <= d.nAlleles[l]; ++j)
        s += (j > 1 ? "," : "") + std::to_string(d.count[p][l][j]);
    }
    s += "\n";
  }
  return s;
}

// Reads `text` with population map `map` (none when empty).
ReadOutcome readText(const std::string& text, const std::string& map, Record& rec,
                     VcfOptions options = {}) {
  // `file` and `mapFile` live until readVcf has returned, since the return expression is evaluated
  // before the locals are destroyed; `options` is taken by value, so setting popmap here leaves
  // the caller's options as they were.
  TempFile file(text);
  std::optional<TempFile> mapFile;
  // An empty map leaves popmap as the caller set it, which for sites-only text is empty, so the
  // reader turns to the INFO counts.
  if (!map.empty()) {
    mapFile.emplace(map);
    options.popmap = mapFile->path;
  }
  return readVcf(file.path.c_str(), options, *rec);
}

// The words of the fault, or "read" when the file was read.
std::string faultText(const ReadOutcome& r) { return r.ok ? "read" : faultMessage(r.fault); }

// Re-encodes the VCF text file `from` as `to` in htslib's write `mode`
// ("wz": bgzipped VCF, "wb": BCF).
void encode(const std::string& from, const std::string& to, const char* mode) {
  // The header is read once and written to `out` before any record, and the same header `h` serves
  // both bcf_read and bcf_write, so each record is written against the header it was parsed with.
  htsFile* in = hts_open(from.c_str(), "r");
  ASSERT_NE(in, nullptr);
  bcf_hdr_t* h = bcf_hdr_read(in);
  htsFile* out = hts_open(to.c_str(), mode);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(bcf_hdr_write(out, h), 0);
  bcf1_t* r = bcf_init();
  while (bcf_read(in, h, r) == 0) ASSERT_EQ(bcf_write(out, h, r), 0);
  bcf_destroy(r);
  bcf_hdr_destroy(h);
  // Closing `out` flushes what is buffered and, for "wz" and "wg", ends the compressed stream, so
  // the file is complete before a reader or an index builder opens it.
  ASSERT_EQ(hts_close(in), 0);
  ASSERT_EQ(hts_close(out), 0);
}

// -------------------------------------------------------------------------
// Genotypes to counts.

struct GenotypeCase {
  const char* name;
  std::string records;
  std::string expected;  // dump()
  // The number of samples kept (all four here), the summary's ploidy, and whether some sample's
  // number of copies differs between sites.
  int64_t individuals;
  Ploidy ploidy;
  bool mixed;
};

class VcfGenotypes : public ::testing::TestWithParam<GenotypeCase> {};

// Each case is read under kTwoPops and must give its dump and summary with no note at all.
TEST_P(VcfGenotypes, CountsByFirstAppearance) {
  const GenotypeCase& c = GetParam();
  Record rec;
  const ReadOutcome r = readText(vcf(kFour, c.records), kTwoPops, rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(dump(r, *rec), c.expected);
  EXPECT_EQ(r.summary.npops, 2);
  EXPECT_EQ(r.summary.individuals, c.individuals);
  EXPECT_EQ(r.summary.ploidy, c.ploidy);
  EXPECT_EQ(r.summary.mixedPloidy, c.mixed);
  EXPECT_TRUE(r.notes.empty());
}

// In Haploid ind1's 1 comes first, so C is numbered before A, and ind3's "." adds nothing, leaving
// pop2=1,0. In MultiAllelic ind1's 2/0 numbers GT then A, ind3's 3/3 numbers <DEL>, and C (ALT 1)
// is never called. In MixedPloidy each sample's copies are counted as they stand at each site, so
// pop2 holds three copies at chrX:5 (ind3's 0, ind4's 1/1) and two at chrX:6. The last argument
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    VcfCalls, VcfGenotypes,
    ::testing::Values(
        GenotypeCase{"Diploid",
                     "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/.\t1/1\n"
                     "chr1\t200\t.\tG\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n",
                     "chr1:100 A,C pop1=3,1 pop2=0,3\nchr1:200 G,T pop1=3,1 pop2=1,3\n", 4,
                     Ploidy::Diploid, false},
        GenotypeCase{"Haploid", "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t1\t0\t.\t1\n",
                     "chr1:5 C,A pop1=1,1 pop2=1,0\n", 4, Ploidy::Haploid, false},
        // Phasing changes nothing; a copy first seen second is numbered
        // after the first copy's allele.
        GenotypeCase{"Phased", "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t.|1\t0|1\t1|1\t0|0\n",
                     "chr1:5 C,A pop1=2,1 pop2=2,2\n", 4, Ploidy::Diploid, false},
        // Each sample's ploidy is its first site's; later sites may differ.
        GenotypeCase{"MixedPloidy",
                     "chrX\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t1\t0\t1/1\n"
                     "chrX\t6\t.\tA\tC\t.\t.\t.\tGT\t0\t1/1\t0\t1\n",
                     "chrX:5 A,C pop1=1,2 pop2=1,2\nchrX:6 A,C pop1=1,2 pop2=1,1\n", 4,
                     Ploidy::Diploid, true},
        GenotypeCase{"MissingCopies", "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t./.\t./1\t.|.\t0/.\n",
                     "chr1:5 C,A pop1=1,0 pop2=0,1\n", 4, Ploidy::Diploid, false},
        // Allele names are REF and ALT texts; C is never called and gets no
        // number, the others are numbered as they first appear.
        GenotypeCase{"MultiAllelic",
                     "chr2\t9\trs1\tA\tC,GT,<DEL>\t.\t.\t.\tGT\t2/0\t0/2\t3/3\t./2\n",
                     "rs1 GT,A,<DEL> pop1=2,2,0 pop2=1,0,2\n", 4, Ploidy::Diploid, false},
        // A site where nothing is called is a locus without alleles.
        GenotypeCase{"NothingCalled",
                     "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t./.\t./.\t./.\t./.\n"
                     "chr1\t6\t.\tA\t.\t.\t.\t.\tGT\t0/0\t0/0\t0/0\t0/0\n",
                     "chr1:5  pop1= pop2=\nchr1:6 A pop1=4 pop2=4\n", 4, Ploidy::Diploid,
                     false}),
    [](const ::testing::TestParamInfo<GenotypeCase>& info) { return info.param.name; });

// The example data set, the same counts as the other formats give.
TEST(VcfExample, SmallFileMatchesItsCounts) {
  // Reads the example files under VURN_SOURCE_DIR and expects the same dump that the Diploid
  // case's records give.
  Record rec;
  VcfOptions o;
  o.popmap = std::string(VURN_SOURCE_DIR) + "/tests/data/vcf/small.popmap";
  const ReadOutcome r =
      readVcf((std::string(VURN_SOURCE_DIR) + "/tests/data/vcf/small.vcf").c_str(), o, *rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(dump(r, *rec), "chr1:100 A,C pop1=3,1 pop2=0,3\nchr1:200 G,T pop1=3,1 pop2=1,3\n");
  // Names are indexed from 1 like the counts, so [1] is the first locus and [2] the second
  // population.
  EXPECT_EQ(r.names.loci[1], "chr1:100");
  EXPECT_EQ(r.names.populations[2], "pop2");
}

// Populations are numbered in the map's order, samples read in the file's.
TEST(VcfPopulationMap, PopulationsInMapOrderAndSamplesLeftOut) {
  // The map's comment line and blank line are skipped, c's line ends in CRLF and a's population is
  // "north " with a trailing space; the dump shows both cleaned. Populations take the map's order,
  // south (from c's line) before north, while A is numbered first because a, the first column,
  // calls 0/0. South (b 1/1, c 0/1) gives 1,3 and north (a 0/0) gives 2,0.
  Record rec;
  const ReadOutcome r = readText(
      vcf({"a", "x", "b", "c", "y"}, "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/0\t1/1\t1/1\t0/1\t1/1\n"),
      "# comment\n\nc\tsouth\r\na\tnorth \nb\tsouth\n", rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(dump(r, *rec), "chr1:5 A,C south=1,3 north=2,0\n");
  // x and y are not in the map, so three individuals remain and one note lists those left out in
  // column order.
  EXPECT_EQ(r.summary.individuals, 3);
  EXPECT_EQ(r.notes, std::vector<std::string>{
                         "2 individuals not in the population map were left out: x, y"});

  // With one sample left out the note takes the singular wording, so its grammar follows the
  // count.
  const ReadOutcome one =
      readText(vcf({"a", "x"}, "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/0\t1/1\n"), "a\tp\n", rec);
  ASSERT_TRUE(one.ok) << faultText(one);
  EXPECT_EQ(one.notes, std::vector<std::string>{
                           "1 individual not in the population map was left out: x"});
}

struct MapFaultCase {
  const char* name;
  // The file's sample columns; an empty list makes a sites-only file with no FORMAT column.
  std::vector<std::string> samples;
  std::string map;  // "": no --popmap
  std::string words;  // MAP stands for the map's path
};

class VcfMapFaults : public ::testing::TestWithParam<MapFaultCase> {};

TEST_P(VcfMapFaults, NameTheMapLine) {
  const MapFaultCase& c = GetParam();
  // Every sample calls 0/1, and the GT column is added only when there are samples, so the
  // sites-only case still has a record of eight columns.
  std::string records = "chr1\t5\t.\tA\tC\t.\t.\t.";
  if (!c.samples.empty()) records += "\tGT";
  for (size_t i = 0; i < c.samples.size(); ++i) records += "\t0/1";
  TempFile file(vcf(c.samples, records + "\n"));
  std::optional<TempFile> map;
  VcfOptions o;
  std::string words = c.words;
  if (!c.map.empty()) {
    map.emplace(c.map);
    o.popmap = map->path;
    // Only the first "MAP" is replaced by the map's path; when no map is given, the words are
    // compared as written.
    const size_t at = words.find("MAP");
    if (at != std::string::npos) words.replace(at, 3, map->path);
  }
  Record rec;
  const ReadOutcome r = readVcf(file.path.c_str(), o, *rec);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(faultWords(r.fault), words);
  // A map fault carries its map line inside its words, so the fault itself is not placed in the
  // data file.
  EXPECT_FALSE(r.fault.placed);
}

INSTANTIATE_TEST_SUITE_P(
    VcfFaults, VcfMapFaults,
    ::testing::Values(
        MapFaultCase{"SampleNotInFile", kFour, "ind1\tp\nind2\tp\nind9\tp\nind3\tq\nind4\tq\n",
                     "population map MAP:3:1: individual ind9 is not in the file (--force-samples "
                     "reads the others)"},
        MapFaultCase{"PopulationNotInFile", kFour,
                     "ind1\tp\nind2\tp\n\nind8\tr\nind9\tr\nind3\tq\n",
                     "population map MAP:4:1: population r has no individual in the file"},
        MapFaultCase{"SampleTwice", kFour, "ind1\tp\nind2\tp\nind1\tq\n",
                     "population map MAP:3:1: individual ind1 is listed twice (first on line 1)"},
        MapFaultCase{"NoTab", kFour, "ind1\tp\nind2 p\n",
                     "population map MAP:2:1: expected individual<TAB>population"},
        MapFaultCase{"ThreeColumns", kFour, "ind1\tp\tx\n",
                     "population map MAP:1:1: expected individual<TAB>population"},
        MapFaultCase{"NoSample", kFour, "# nothing\n\n", "population map MAP names no individual"},
        MapFaultCase{"HeaderOnly", kFour, "Sample\tPopulation\n",
                     "population map MAP names no individual"},
        MapFaultCase{"NoMap", kFour, "",
                     "the file has 4 samples: give their populations with --popmap FILE"},
        MapFaultCase{"MapForSitesOnly", {}, "ind1\tp\n",
                     "the file has no samples: leave out --popmap to read its INFO "
                     "AC_<population> and AN_<population>"}),
    [](const ::testing::TestParamInfo<MapFaultCase>& info) { return info.param.name; });

// The fault quotes the path and adds the system's error text, here that of ENOENT.
TEST(VcfPopulationMap, UnopenableMapIsNamed) {
  TempFile file(vcf(kFour, "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/1\t0/1\t0/1\n"));
  VcfOptions o;
  o.popmap = "/nonexistent/map.tsv";
  Record rec;
  EXPECT_EQ(faultText(readVcf(file.path.c_str(), o, *rec)),
            "could not open population map \"/nonexistent/map.tsv\": No such file or directory");
}

// -------------------------------------------------------------------------
// Faults at sites: named by the site, placed at the line of a text file.

struct SiteFaultCase {
  const char* name;
  std::string records;
  std::string words;
  uint64_t line;  // 0: not placed
};

class VcfSiteFaults : public ::testing::TestWithParam<SiteFaultCase> {};

// A placed fault carries its line and column 1; an unplaced one has line and column 0, as NoSites
// shows.
TEST_P(VcfSiteFaults, NameTheSite) {
  const SiteFaultCase& c = GetParam();
  Record rec;
  const ReadOutcome r = readText(vcf(kFour, c.records), kTwoPops, rec);
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(faultWords(r.fault), c.words);
  EXPECT_EQ(r.fault.placed, c.line > 0);
  EXPECT_EQ(r.fault.line, c.line);
  EXPECT_EQ(r.fault.column, c.line > 0 ? 1u : 0u);
}

const char kGood[] = "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/.\t1/1\n";

INSTANTIATE_TEST_SUITE_P(
    VcfFaults, VcfSiteFaults,
    ::testing::Values(
        SiteFaultCase{"AlleleBeyondAlt",
                      std::string(kGood) + "chr1\t300\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/2\t1/1\t1/1\n",
                      "site chr1:300: sample ind2 calls allele 2, but the site has 2 alleles", 7},
        SiteFaultCase{"Triploid", "chr2\t7\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0/1\t1/1\t1/1\n",
                      "site chr2:7: sample ind2 has 3 copies; only haploid and diploid "
                      "genotypes are read",
                      6},
        SiteFaultCase{"NoGt", std::string(kGood) + "chr1\t300\t.\tA\tC\t.\t.\t.\tDP\t3\t4\t5\t6\n",
                      "site chr1:300 has no GT field", 7},
        SiteFaultCase{"TooFewColumns",
                      std::string(kGood) + "\n" + "chr1\t300\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\n",
                      "could not read the record after site chr1:100", 8},
        SiteFaultCase{"FirstRecordBroken", "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\n",
                      "could not read the first record", 6},
        SiteFaultCase{"NoSites", "", "no sites in the file", 0},
        // htslib keeps the genotypes of the header's samples and drops the
        // others without a word.
        SiteFaultCase{"MoreGenotypesThanSamples",
                      std::string(kGood) +
                          "chr1\t300\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\t0/0\t0/1\t1/1\n",
                      "site chr1:300 has 7 genotype columns, but the header names 4 samples", 7},
        SiteFaultCase{"PositionZero", "chr1\t0\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/.\t1/1\n",
                      "site chr1:0: positions start at 1", 6},
        // A genotype cut short ("0/0" become "0") is not taken for a
        // haploid call.
        SiteFaultCase{"PloidyChanges",
                      std::string(kGood) + "chr1\t300\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t0\n",
                      "site chr1:300: sample ind4 has 1 copy, but 2 copies at the sites before; "
                      "its ploidy may change only on chromosomes X, Y and MT",
                      7},
        // Of several samples at fault, the first in the file is named;
        // within one, an allele beyond those declared comes first.
        SiteFaultCase{"FirstSampleAtFault",
                      std::string(kGood) + "chr1\t300\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0\t0/5\t0/0/1\n",
                      "site chr1:300: sample ind2 has 1 copy, but 2 copies at the sites before; "
                      "its ploidy may change only on chromosomes X, Y and MT",
                      7},
        SiteFaultCase{"FirstSampleAtFaultCallsBeyond",
                      std::string(kGood) + "chr1\t300\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t0/1/5\t0\n",
                      "site chr1:300: sample ind3 calls allele 5, but the site has 2 alleles", 7},
        SiteFaultCase{"HaploidBecomesDiploid",
                      "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t1\t0\t.\t1\n"
                      "chr1\t6\t.\tA\tC\t.\t.\t.\tGT\t1\t0\t0/1\t1/1\n",
                      "site chr1:6: sample ind4 has 2 copies, but 1 copy at the sites before; "
                      "its ploidy may change only on chromosomes X, Y and MT",
                      7}),
    [](const ::testing::TestParamInfo<SiteFaultCase>& info) { return info.param.name; });

TEST(VcfFile, UnopenableAndForeignFiles) {
  Record rec;
  VcfOptions o;
  const ReadOutcome missing = readVcf("/nonexistent/x.vcf", o, *rec);
  ASSERT_FALSE(missing.ok);
  EXPECT_EQ(missing.fault.kind, FaultKind::CannotOpen);
  EXPECT_EQ(missing.fault.osError, ENOENT);
  EXPECT_EQ(faultWords(missing.fault), "could not open input file \"/nonexistent/x.vcf\"");

  TempFile nexus("#nexus\nbegin vurndata;\n");
  EXPECT_EQ(faultText(readVcf(nexus.path.c_str(), o, *rec)), "not a VCF or BCF file");
  // The ## line is followed directly by a record, with no #CHROM line, so the header cannot be
  // parsed.
  TempFile noChrom("##fileformat=VCFv4.2\nchr1\t5\t.\tA\tC\t.\t.\t.\n");
  EXPECT_EQ(faultText(readVcf(noChrom.path.c_str(), o, *rec)), "the VCF header could not be read");

  TempFile twice(vcf({"a", "b", "a"}, ""));
  const ReadOutcome dup = readVcf(twice.path.c_str(), o, *rec);
  EXPECT_EQ(faultText(dup), "the #CHROM line names sample a twice");
  EXPECT_EQ(dup.fault.line, 5u);
}

// -------------------------------------------------------------------------
// Sites-only files: counts from INFO AC_<pop> and AN_<pop>.

std::string sitesOnly(const std::string& extraHeader, const std::string& records) {
  // Declares AC and AN for pop1 and pop2, and the pooled AC and AN with no suffix; the pooled pair
  // is not taken for a population, since the dumps below hold only pop1 and pop2. extraHeader goes
  // just before #CHROM.
  return "##fileformat=VCFv4.2\n"
         "##contig=<ID=chr1,length=1000>\n"
         "##INFO=<ID=AN_pop1,Number=1,Type=Integer,Description=\"n\">\n"
         "##INFO=<ID=AN_pop2,Number=1,Type=Integer,Description=\"n\">\n"
         "##INFO=<ID=AN,Number=1,Type=Integer,Description=\"n\">\n"
         "##INFO=<ID=AC_pop1,Number=A,Type=Integer,Description=\"c\">\n"
         "##INFO=<ID=AC_pop2,Number=A,Type=Integer,Description=\"c\">\n"
         "##INFO=<ID=AC,Number=A,Type=Integer,Description=\"c\">\n" +
         extraHeader + "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n" + records;
}

// At chr1:100, pop2's 1/. and 1/1 give AN 3 and AC 3, so the REF count is 3-3=0. At chr2:50, pop1
// has AN 4 and AC 0,1, so G is 4-0-1=3, A is 1, and T, carried by nobody, stays unnumbered; ind3's
// "." leaves pop2 with AN 2.
TEST(VcfSitesOnly, CountsMatchTheGenotypesTheyCameFrom) {
  // As bcftools +fill-tags writes these three sites of genotypes.
  const std::string genotypes =
      "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/.\t1/1\n"
      "chr1\t200\t.\tG\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n"
      "chr2\t50\t.\tG\tT,A\t.\t.\t.\tGT\t0|2\t0/0\t.\t2/2\n";
  const std::string info =
      "chr1\t100\t.\tA\tC\t.\t.\tAN_pop1=4;AN_pop2=3;AN=7;AC_pop1=1;AC_pop2=3;AC=4\n"
      "chr1\t200\t.\tG\tT\t.\t.\tAN_pop1=4;AN_pop2=4;AN=8;AC_pop1=1;AC_pop2=3;AC=4\n"
      "chr2\t50\t.\tG\tT,A\t.\t.\tAN_pop1=4;AN_pop2=2;AN=6;AC_pop1=0,1;AC_pop2=0,2;AC=0,3\n";
  // AC_ tags without an AN_ beside them are not populations' counts.
  const std::string allTags =
      "##INFO=<ID=AC_Het,Number=A,Type=Integer,Description=\"h\">\n"
      "##INFO=<ID=AC_Hom_pop1,Number=A,Type=Integer,Description=\"h\">\n"
      "##INFO=<ID=AF_pop1,Number=A,Type=Float,Description=\"f\">\n";
  // allTags adds AC_Het, AC_Hom_pop1 and AF_pop1, which must neither fail the read nor add a
  // population.
  Record a, b;
  const ReadOutcome fromGenotypes = readText(vcf(kFour, genotypes), kTwoPops, a);
  const ReadOutcome fromInfo = readText(sitesOnly(allTags, info), "", b);
  ASSERT_TRUE(fromGenotypes.ok) << faultText(fromGenotypes);
  ASSERT_TRUE(fromInfo.ok) << faultText(fromInfo);
  // T is carried by nobody and is not numbered.
  EXPECT_EQ(dump(fromInfo, *b),
            "chr1:100 A,C pop1=3,1 pop2=0,3\nchr1:200 G,T pop1=3,1 pop2=1,3\n"
            "chr2:50 G,A pop1=3,1 pop2=0,2\n");
  EXPECT_EQ(dump(fromInfo, *b), dump(fromGenotypes, *a));
  // A file read from counts has no individuals.
  EXPECT_EQ(fromInfo.summary.individuals, 0);
  EXPECT_TRUE(fromInfo.notes.empty());
}

struct InfoFaultCase {
  const char* name;
  std::string extraHeader;
  std::string records;
  std::string words;
};

class VcfSitesOnlyFaults : public ::testing::TestWithParam<InfoFaultCase> {};

// Only the fault's full text is compared, so each case's words include the site or the tag at
// fault.
TEST_P(VcfSitesOnlyFaults, NameTheSiteOrTag) {
  const InfoFaultCase& c = GetParam();
  Record rec;
  const ReadOutcome r = readText(sitesOnly(c.extraHeader, c.records), "", rec);
  EXPECT_EQ(faultText(r), c.words);
}

// RefNegative: the REF count would be 2-3. AcWrongLength: AC_pop1 has one value for ALT C,G.
// AcWithoutItsAn and AnWithoutItsAc are refused from the header alone. AcHuge exceeds 2147483647,
// the largest signed 32-bit value. ExtraColumns: a record with GT and a call under a header of
// eight columns. NotInteger: AC_pop3 is refused for its Float type even though AN_pop3 is Integer.
INSTANTIATE_TEST_SUITE_P(
    VcfFaults, VcfSitesOnlyFaults,
    ::testing::Values(
        InfoFaultCase{"RefNegative", "",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=3;AC_pop2=0\n",
                      "site chr1:9: INFO AC_pop1 adds up to 3, more than AN_pop1=2"},
        InfoFaultCase{"AnMissing", "", "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AC_pop1=1;AC_pop2=0\n",
                      "site chr1:9 has no INFO AN_pop2"},
        InfoFaultCase{"AcMissing", "", "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=1\n",
                      "site chr1:9 has no INFO AC_pop2"},
        InfoFaultCase{"AcMissingValue", "",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=.;AC_pop2=1\n",
                      "site chr1:9: INFO AC_pop1 has a missing or negative value"},
        InfoFaultCase{"AcWrongLength", "",
                      "chr1\t9\t.\tA\tC,G\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=1;AC_pop2=1,0\n",
                      "site chr1:9: INFO AC_pop1 has 1 values for 2 ALT alleles"},
        // AN_P3 is not AN_p3: without a word, population p3 would be left
        // out.
        InfoFaultCase{"AcWithoutItsAn",
                      "##INFO=<ID=AC_p3,Number=A,Type=Integer,Description=\"c\">\n"
                      "##INFO=<ID=AN_P3,Number=1,Type=Integer,Description=\"n\">\n",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=1;AC_pop2=1\n",
                      "INFO AC_p3 has no AN_p3 beside it in the header: the counts of a "
                      "population need both, named alike (case too)"},
        InfoFaultCase{"AnWithoutItsAc",
                      "##INFO=<ID=AN_p3,Number=1,Type=Integer,Description=\"n\">\n",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=1;AC_pop2=1\n",
                      "INFO AN_p3 has no AC_p3 beside it in the header: the counts of a "
                      "population need both, named alike (case too)"},
        // htslib reads 3.5 as 3 and 7abc as 7.
        InfoFaultCase{"AcNotWhole", "",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=10;AN_pop2=10;AC_pop1=3.5;AC_pop2=1\n",
                      "site chr1:9: INFO AC_pop1: the count 3.5 is not a whole number"},
        InfoFaultCase{"AnNotWhole", "",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=10.9;AN_pop2=10;AC_pop1=3;AC_pop2=1\n",
                      "site chr1:9: INFO AN_pop1: the count 10.9 is not a whole number"},
        InfoFaultCase{"AcWithLetters", "",
                      "chr1\t9\t.\tA\tC,G\t.\t.\tAN_pop1=10;AN_pop2=10;AC_pop1=3,1;AC_pop2=7abc,0\n",
                      "site chr1:9: INFO AC_pop2: the count 7abc is not a whole number"},
        InfoFaultCase{"AcHuge", "",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=10;AN_pop2=10;AC_pop1=99999999999;AC_pop2=1\n",
                      "site chr1:9: INFO AC_pop1: the count 99999999999 is more than 2147483647"},
        InfoFaultCase{"ExtraColumns", "",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=1;AC_pop2=1\tGT\t0/0\n",
                      "site chr1:9 has 10 columns, but the header has 8"},
        InfoFaultCase{"NotInteger", "##INFO=<ID=AC_pop3,Number=A,Type=Float,Description=\"c\">\n"
                      "##INFO=<ID=AN_pop3,Number=1,Type=Integer,Description=\"n\">\n",
                      "chr1\t9\t.\tA\tC\t.\t.\tAN_pop1=2;AN_pop2=2;AC_pop1=1;AC_pop2=1\n",
                      "INFO AC_pop3 is not of Type=Integer in the header"}),
    [](const ::testing::TestParamInfo<InfoFaultCase>& info) { return info.param.name; });

// The header has no samples and no AC_ or AN_ tags, so nothing is left to count.
TEST(VcfSitesOnly, WithoutCountTagsIsAFault) {
  Record rec;
  const ReadOutcome r = readText(
      "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"
      "chr1\t1\t.\tA\tC\t.\t.\t.\n",
      "", rec);
  EXPECT_EQ(faultText(r),
            "the file has no samples, and no INFO AC_<population> and AN_<population> to read "
            "counts from");
}

// -------------------------------------------------------------------------
// Encodings, regions and bytes in memory.

// Three sites on two sequences; the same data as kGood's site and more.
const std::string kThreeSites = vcf(kFour,
                                    "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/.\t1/1\n"
                                    "chr1\t200\t.\tG\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n"
                                    "chr2\t50\t.\tG\tT,A\t.\t.\t.\tGT\t0|2\t0/0\t.\t2/2\n");
// The dump of kThreeSites under kTwoPops, expected from every encoding and every full read below;
// at chr2:50, T is never called and so is not numbered.
const char kAllThree[] =
    "chr1:100 A,C pop1=3,1 pop2=0,3\nchr1:200 G,T pop1=3,1 pop2=1,3\nchr2:50 G,A pop1=3,1 "
    "pop2=0,2\n";

// Each encoding is read under the full map on 0 and 2 threads, then once under a map without ind2.
// Without ind2, pop1 holds only ind1's calls: 0/1 at chr1:100 gives 1,1, and 0/0 at chr1:200 gives
// 2,0.
TEST(VcfEncodings, PlainBgzippedAndBcfGiveTheSameCounts) {
  TempFile text(kThreeSites), gz(""), bcfFile(""), map(kTwoPops);
  // ind2 left out.
  TempFile partMap("ind1\tpop1\nind3\tpop2\nind4\tpop2\n");
  const char kWithoutInd2[] =
      "chr1:100 A,C pop1=1,1 pop2=0,3\nchr1:200 G,T pop1=2,0 pop2=1,3\nchr2:50 G,A pop1=1,1 "
      "pop2=0,2\n";
  // Plain gzip too (not bgzip): its lines come through htslib's BGZF reader.
  TempFile gzipped("");
  encode(text.path, gz.path, "wz");
  encode(text.path, bcfFile.path, "wb");
  encode(text.path, gzipped.path, "wg");
  // The plain text, bgzipped VCF, BCF and plain gzip are all read by path alone, so the reader
  // tells their formats apart by their contents.
  for (const std::string* path : {&text.path, &gz.path, &bcfFile.path, &gzipped.path}) {
    for (int threads : {0, 2}) {
      VcfOptions o;
      o.popmap = map.path;
      o.threads = threads;
      Record rec;
      const ReadOutcome r = readVcf(path->c_str(), o, *rec);
      ASSERT_TRUE(r.ok) << *path << ": " << faultText(r);
      EXPECT_EQ(dump(r, *rec), kAllThree) << *path;
      EXPECT_EQ(r.summary.mixedPloidy, false);
    }
    VcfOptions o;
    o.popmap = partMap.path;
    Record rec;
    const ReadOutcome r = readVcf(path->c_str(), o, *rec);
    ASSERT_TRUE(r.ok) << *path << ": " << faultText(r);
    EXPECT_EQ(dump(r, *rec), kWithoutInd2) << *path;
    EXPECT_EQ(r.summary.individuals, 3);
    EXPECT_EQ(r.notes, std::vector<std::string>{
                           "1 individual not in the population map was left out: ind2"});
  }
}

// Fields after the genotype (depths, likelihoods) are not read: with
// them, or with one that is not what its header declares, the counts are
// those of the genotypes alone, from the start as through an index, on one
// thread or two.
TEST(VcfEncodings, FieldsAfterTheGenotypeAreNotRead) {
  // DP and PL are declared before the GT line, and each record's FORMAT becomes GT:DP:PL.
  std::string text = kThreeSites;
  text.insert(text.find("##FORMAT"),
              "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
              "##FORMAT=<ID=PL,Number=G,Type=Integer,Description=\"Likelihoods\">\n");
  // Splits just before the first record: `head` is the header with its last newline, and `records`
  // holds the three site lines.
  size_t at = text.find("\nchr1\t100");
  const std::string head = text.substr(0, at + 1);
  std::string records = text.substr(at + 1), wide;
  for (size_t from = 0, end; (end = records.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = records.substr(from, end - from);
    line.replace(line.find("\tGT\t"), 4, "\tGT:DP:PL\t");
    std::string cut;
    int column = 0;
    for (const char ch : line) {
      // Tabs are counted from the first; each tab from the tenth on first appends fields to the
      // sample before it. The tenth tab follows ind1, and the twelfth follows ind3, which gets
      // ":x:0,a", a DP and a PL that are not the integers the header declares; ind1 and ind2 get
      // ":7:0,3,9".
      if (ch == '\t' && ++column > 9) cut += column == 12 ? ":x:0,a" : ":7:0,3,9";
      cut += ch;
    }
    wide += cut + ":3\n";  // the last sample has more fields than FORMAT
  }
  TempFile plain(head + wide), gz(""), map(kTwoPops);
  // Compressed as it is written (htslib's own reading would refuse the x).
  BGZF* z = bgzf_open(gz.path.c_str(), "w");
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(bgzf_write(z, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(bgzf_write(z, wide.data(), wide.size()), static_cast<ssize_t>(wide.size()));
  ASSERT_EQ(bgzf_close(z), 0);
  // A min_shift of 0 makes tbx_index_build write a .tbi beside the file, so the region read below
  // goes through it.
  ASSERT_EQ(tbx_index_build(gz.path.c_str(), 0, &tbx_conf_vcf), 0);
  // The plain text and the indexed gz are read whole on one and two threads, and must give
  // kAllThree despite ind3's fields.
  for (const std::string* path : {&plain.path, &gz.path}) {
    for (int threads : {1, 2}) {
      VcfOptions o;
      o.popmap = map.path;
      o.threads = threads;
      Record rec;
      const ReadOutcome r = readVcf(path->c_str(), o, *rec);
      ASSERT_TRUE(r.ok) << faultText(r);
      EXPECT_EQ(dump(r, *rec), kAllThree) << *path << ", threads " << threads;
    }
  }
  VcfOptions o;
  o.popmap = map.path;
  // Of the three sites, only chr1:200 lies in 150-250.
  o.region = "chr1:150-250";
  o.regionGiven = true;
  Record rec;
  const ReadOutcome r = readVcf(gz.path.c_str(), o, *rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(dump(r, *rec), "chr1:200 G,T pop1=3,1 pop2=1,3\n");
}

TEST(VcfRegion, ReadsOnlyTheRegionThroughEachKindOfIndex) {
  // The same bgzipped VCF is indexed as .tbi (tbx_index_build, min_shift 0) and as .csi
  // (bcf_index_build, min_shift 14), and the BCF as .csi, so each kind of index is tried.
  TempFile text(kThreeSites), tbi(""), csi(""), bcfFile(""), map(kTwoPops);
  encode(text.path, tbi.path, "wz");
  encode(text.path, csi.path, "wz");
  encode(text.path, bcfFile.path, "wb");
  ASSERT_EQ(tbx_index_build(tbi.path.c_str(), 0, &tbx_conf_vcf), 0);
  ASSERT_EQ(bcf_index_build(csi.path.c_str(), 14), 0);
  ASSERT_EQ(bcf_index_build(bcfFile.path.c_str(), 14), 0);
  struct {
    const char* region;
    std::string expected;  // dump(), or the fault's words
  } cases[] = {
      {"chr1:150-250", "chr1:200 G,T pop1=3,1 pop2=1,3\n"},
      {"chr2", "chr2:50 G,A pop1=3,1 pop2=0,2\n"},
      {"chr1:300-400", "no sites in region chr1:300-400"},
      {"chr7", "--region chr7 names no sequence of the file"},
      {"chr1:x-y", "--region chr1:x-y is not chr, chr:from or chr:from-to"},
      // Positions from 1, and an end not before the start.
      {"chr1:0-0", "--region chr1:0-0: positions start at 1"},
      {"chr1:0", "--region chr1:0: positions start at 1"},
      {"chr1:3000-0", "--region chr1:3000-0: positions start at 1"},
      {"chr1:5-1", "--region chr1:5-1 ends before it starts"},
      {"", "--region is empty: give chr, chr:from or chr:from-to"},
      // A comma list: in the file's order, overlaps merged, each site once.
      {"chr2,chr1:150-250", "chr1:200 G,T pop1=3,1 pop2=1,3\nchr2:50 G,A pop1=3,1 pop2=0,2\n"},
      {"chr1:150-250,chr1,chr1:100-100",
       "chr1:100 A,C pop1=3,1 pop2=0,3\nchr1:200 G,T pop1=3,1 pop2=1,3\n"},
      {"chr1:300-400,chr1:500-600", "no sites in region chr1:300-400,chr1:500-600"},
      {"chr1:100-100,chr7", "--region chr7 names no sequence of the file"},
      {"chr1,", "--region is empty: give chr, chr:from or chr:from-to"},
  };
  for (const std::string* path : {&tbi.path, &csi.path, &bcfFile.path}) {
    for (const auto& c : cases) {
      VcfOptions o;
      o.popmap = map.path;
      o.region = c.region;
      o.regionGiven = true;
      Record rec;
      const ReadOutcome r = readVcf(path->c_str(), o, *rec);
      EXPECT_EQ(r.ok ? dump(r, *rec) : faultWords(r.fault), c.expected)
          << *path << " " << c.region;
      // Region faults are about the option, not a line of the data, so none is placed.
      EXPECT_FALSE(r.fault.placed);
    }
  }
}

TEST(VcfRegion, ARegionsFileThroughEachKindOfIndex) {
  TempFile text(kThreeSites), tbi(""), csi(""), bcfFile(""), map(kTwoPops);
  encode(text.path, tbi.path, "wz");
  encode(text.path, csi.path, "wz");
  encode(text.path, bcfFile.path, "wb");
  ASSERT_EQ(tbx_index_build(tbi.path.c_str(), 0, &tbx_conf_vcf), 0);
  ASSERT_EQ(bcf_index_build(csi.path.c_str(), 14), 0);
  ASSERT_EQ(bcf_index_build(bcfFile.path.c_str(), 14), 0);
  struct {
    std::string lines;
    std::string expected;  // dump(), or the fault's words without the file's name
  } cases[] = {
      // From and to from 1 and inclusive, as bcftools reads them.
      {"chr1\t100\t100\n", "chr1:100 A,C pop1=3,1 pop2=0,3\n"},
      {"# sites\nchr2\n\nchr1\t200\t200\r\n",
       "chr1:200 G,T pop1=3,1 pop2=1,3\nchr2:50 G,A pop1=3,1 pop2=0,2\n"},
      {"chr1\t101\t199\n", "no sites in the regions of "},
      {"chr7\n", "line 1: sequence chr7 is not in the file"},
      {"chr1\t0\t100\n",
       "line 1: expected chrom, or chrom<TAB>from<TAB>to with positions from 1, the end not "
       "before the start"},
      {"chr1\t100\n",
       "line 1: expected chrom, or chrom<TAB>from<TAB>to with positions from 1, the end not "
       "before the start"},
      {"\n", "names no region"},
  };
  for (const std::string* path : {&tbi.path, &csi.path, &bcfFile.path}) {
    for (const auto& c : cases) {
      TempFile regions(c.lines);
      VcfOptions o;
      o.popmap = map.path;
      o.regionsFile = regions.path;
      Record rec;
      const ReadOutcome r = readVcf(path->c_str(), o, *rec);
      std::string got = r.ok ? dump(r, *rec) : faultWords(r.fault);
      // Erases the temporary path, first with its "regions file " lead and following space, then
      // on its own, so the expected words do not depend on the generated name. For "no sites in
      // the regions of PATH" only the second form matches, which leaves the trailing space.
      for (const std::string& name : {"regions file " + regions.path + " ", regions.path})
        if (const size_t at = got.find(name); at != std::string::npos) got.erase(at, name.size());
      EXPECT_EQ(got, c.expected) << *path << " " << c.lines;
    }
  }
}

// A region on a plain or bgzipped file with no index beside it is refused with the same words, as
// are bytes in memory, which never have one. regionGiven is left false here, and the non-empty
// region is still applied.
TEST(VcfRegion, WithoutAnIndexIsAFault) {
  TempFile text(kThreeSites), gz(""), map(kTwoPops);
  encode(text.path, gz.path, "wz");
  VcfOptions o;
  o.popmap = map.path;
  o.region = "chr1:1-1000";
  const std::string words = "--region needs an index of the file (.tbi or .csi), and there is none";
  for (const std::string* path : {&text.path, &gz.path}) {
    Record rec;
    EXPECT_EQ(faultText(readVcf(path->c_str(), o, *rec)), words) << *path;
  }
  Record rec;
  EXPECT_EQ(faultText(readVcfBytes(reinterpret_cast<const unsigned char*>(kThreeSites.data()),
                                   kThreeSites.size(), o, *rec)),
            words);
}

TEST(VcfBytes, ReadsTextAndBgzipFromMemory) {
  TempFile text(kThreeSites), gz(""), map(kTwoPops);
  encode(text.path, gz.path, "wz");
  VcfOptions o;
  o.popmap = map.path;
  // The plain text and the bgzip stream, read from disk into a string, must give the same counts
  // from memory.
  for (const std::string& bytes : {kThreeSites, readFileText(gz.path)}) {
    Record rec;
    const ReadOutcome r = readVcfBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), o, *rec);
    ASSERT_TRUE(r.ok) << faultText(r);
    EXPECT_EQ(dump(r, *rec), kAllThree);
  }
  // Cut anywhere, the file is read or refused, never more.
  const std::string gzBytes = readFileText(gz.path);
  // Every seventh prefix of the bgzip bytes is read, starting with the empty one; each is refused
  // or read, and if read it holds no more than the three loci of the whole file.
  for (size_t cut = 0; cut < gzBytes.size(); cut += 7) {
    Record rec;
    const ReadOutcome r =
        readVcfBytes(reinterpret_cast<const unsigned char*>(gzBytes.data()), cut, o, *rec);
    if (r.ok) {
      EXPECT_LE(rec->nloci, 3);
    }
  }
  Record rec;
  // sizeof counts the string's closing NUL, so 1 is taken off to pass only the text.
  const unsigned char junk[] = "not a variant file";
  EXPECT_EQ(faultText(readVcfBytes(junk, sizeof junk - 1, o, *rec)), "not a VCF or BCF file");
}

// -------------------------------------------------------------------------
// Ploidy, declared alleles, threads, long lines.

TEST(VcfPloidy, ChangesOnSexChromosomesAreNoted) {
  // ind2 is diploid on chr1, haploid at chrX:5 and chrX:6, and diploid again on chr2; ind3 changes
  // too (0/0, then 0 on chrX), which is the "1 other sample". The read succeeds with a single note
  // that names the first such sample and its first haploid site.
  Record rec;
  const ReadOutcome r = readText(vcf(kFour,
                                     "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t0/0\t1/1\n"
                                     "chrX\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t1\t0\t1/1\n"
                                     "chrX\t6\t.\tA\tC\t.\t.\t.\tGT\t0/1\t1\t0\t1/1\n"
                                     "chr2\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t./.\t1/1\n"),
                                 kTwoPops, rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(r.notes, std::vector<std::string>{
                         "sample ind2 has 1 copy at site chrX:5 and 2 copies elsewhere (and 1 "
                         "other sample too), as on chromosomes X, Y and MT"});
}

// A site may declare thousands of alleles that nobody carries; its counts
// take room for those observed.
TEST(VcfAlleles, ManyDeclaredFewObserved) {
  // Declares 3001 ALT alleles, C and then <A0> to <A2999>, so allele index 3001 is <A2999>.
  std::string alts = "C";
  for (int i = 0; i < 3000; ++i) alts += ",<A" + std::to_string(i) + ">";
  std::string zeros;
  // Each zero follows the single AC value, so AC_pop1 and AC_pop2 each hold one value for each of
  // the 3001 ALTs.
  for (int i = 0; i < 3000; ++i) zeros += ",0";
  Record rec;
  const ReadOutcome r =
      readText(sitesOnly("", "chr1\t9\t.\tA\t" + alts + "\t.\t.\tAN_pop1=4;AN_pop2=4;AC_pop1=1" +
                                 zeros + ";AC_pop2=0" + zeros + "\n"),
               "", rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  // Only A and C are carried: pop1's AN 4 minus AC 1 leaves three A, and pop2 has four A and no C.
  EXPECT_EQ(dump(r, *rec), "chr1:9 A,C pop1=3,1 pop2=4,0\n");
  Record g;
  const ReadOutcome fromGenotypes =
      readText(vcf(kFour, "chr1\t9\t.\tA\t" + alts + "\t.\t.\t.\tGT\t0/3001\t0/0\t3001/3001\t1/1\n"),
               kTwoPops, g);
  ASSERT_TRUE(fromGenotypes.ok) << faultText(fromGenotypes);
  // A is numbered first (ind1's 0), then <A2999> (ind1's 3001), then C (ind4's 1/1). pop1 (ind1,
  // ind2) gives 3,1,0; pop2 is ind3's two <A2999> and ind4's two C.
  EXPECT_EQ(dump(fromGenotypes, *g), "chr1:9 A,<A2999>,C pop1=3,1,0 pop2=0,2,2\n");
}

// A thread count above the usable cores is lowered and noted, and the read still gives kAllThree;
// only the note's start is checked, since the number of cores depends on the machine.
TEST(VcfThreads, BeyondTheCoresAreCutWithANote) {
  TempFile text(kThreeSites), gz(""), map(kTwoPops);
  encode(text.path, gz.path, "wz");
  VcfOptions o;
  o.popmap = map.path;
  o.threads = 100000;
  Record rec;
  const ReadOutcome r = readVcf(gz.path.c_str(), o, *rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(dump(r, *rec), kAllThree);
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].rfind("--threads 100000 is more than the ", 0), 0u) << r.notes[0];
}

// Records parsed on several threads are those of one thread: the same
// counts, notes and first fault with its line, across many batches of
// records, with blank lines and CRLF line ends, and where records name a
// contig or a tag that the header does not declare (htslib then adds it
// to the header it parses with).  On a machine of one core both runs take
// one thread.
TEST(VcfThreads, ManyThreadsReadAsOne) {
  // Indexed by (i*7+k*3)%6, these mix called, missing and phased genotypes across samples and
  // sites.
  const char* kCalls[] = {"0/0", "0/1", "1/1", "./.", "1/0", "0|1"};
  // Every 97th record follows a blank line and every 13th ends in CRLF; the first half is on chr1,
  // the rest on chr2. Record undeclaredAt uses contig chrU, record undeclaredAt+5 an INFO XX, and
  // record undeclaredAt+9 a FORMAT YY with a value for each sample, none of them in the header;
  // record brokenAt has two genotype columns for four samples.
  auto records = [&](int n, int undeclaredAt, int brokenAt) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
      const bool blank = i % 97 == 0;
      if (blank) s += "\n";
      if (i == brokenAt) {
        s += "chr1\t" + std::to_string(i * 10) + "\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\n";
        continue;
      }
      std::string chrom = i == undeclaredAt ? "chrU" : i > n / 2 ? "chr2" : "chr1";
      std::string info = i == undeclaredAt + 5 ? "XX=3" : ".";
      std::string format = i == undeclaredAt + 9 ? "GT:YY" : "GT";
      s += chrom + "\t" + std::to_string(i * 10) + "\t.\tA\t" + (i % 5 ? "C" : "C,G") +
           "\t.\t.\t" + info + "\t" + format;
      for (int k = 0; k < 4; ++k) {
        std::string call = kCalls[(i * 7 + k * 3) % 6];
        // Every fifth site declares ALT C,G and ind3 calls 2/1 there, so those sites have three
        // alleles.
        if (i % 5 == 0 && k == 2) call = "2/1";
        s += "\t" + call + (format == "GT:YY" ? ":4" : "");
      }
      s += i % 13 == 0 ? "\r\n" : "\n";
    }
    return s;
  };
  // In "plain", undeclaredAt -100 puts its +5 and +9 records below 1 too, and brokenAt -1 matches
  // no record, so nothing unusual occurs.
  const struct {
    const char* name;
    int undeclaredAt, brokenAt;
  } cases[] = {{"plain", -100, -1}, {"undeclared", 700, -1}, {"broken", -100, 1777},
               {"undeclared then broken", 300, 1234}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile text(vcf(kFour, records(2500, c.undeclaredAt, c.brokenAt))), map(kTwoPops);
    std::string seen[2];
    // Reads the same text on one thread and then two, keeping the dump or the fault's words with
    // its line, followed by any notes.
    for (int t = 1; t <= 2; ++t) {
      VcfOptions o;
      o.popmap = map.path;
      o.threads = t;
      Record rec;
      const ReadOutcome r = readVcf(text.path.c_str(), o, *rec);
      seen[t - 1] = r.ok ? dump(r, *rec) : faultWords(r.fault) + " at line " +
                                               std::to_string(r.fault.line);
      for (const std::string& note : r.notes) seen[t - 1] += "\nnote: " + note;
    }
    // Only where they part is shown.
    size_t at = 0;
    while (at < seen[0].size() && at < seen[1].size() && seen[0][at] == seen[1][at]) ++at;
    // Shows from 60 characters before the first difference and 160 from there, so a mismatch among
    // thousands of lines stays readable.
    const size_t from = at > 60 ? at - 60 : 0;
    EXPECT_TRUE(seen[0] == seen[1]) << "one thread:  " << seen[0].substr(from, 160)
                                    << "\ntwo threads: " << seen[1].substr(from, 160);
    // A broken record must stop the read after the last good site. Otherwise there are 2500 loci,
    // one newline each; since a note adds a newline too, the count also means that no note was
    // given.
    if (c.brokenAt > 0)
      EXPECT_EQ(seen[0].rfind("could not read the record after site chr", 0), 0u) << seen[0];
    else
      EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), '\n'), 2500) << seen[0].substr(0, 300);
  }
}

// A line longer than the limit is refused once the limit is reached, in
// the header as in the records.
TEST(VcfLines, LongerThanTheLimitAreRefused) {
  const std::string longLine(kMaxLineLength + 1, 'x');
  const struct {
    std::string text;
    uint64_t line;
  } cases[] = {{"##fileformat=VCFv4.2\n##" + longLine + "\n", 2},
               {vcf(kFour, std::string(kGood) + longLine + "\n"), 7}};
  for (const auto& c : cases) {
    Record rec;
    const ReadOutcome r = readText(c.text, kTwoPops, rec);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(faultWords(r.fault), lineTooLongWords());
    EXPECT_EQ(r.fault.line, c.line);
  }
}

// -------------------------------------------------------------------------
// Damaged and stale indexes.

// Writes `bytes` over file `path`.
void overwrite(const std::string& path, const std::string& bytes) {
  // Replaces the whole file; the temporary stream is flushed and closed at the end of the
  // statement.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each prefix of the .tbi and of the .csi, from empty to one byte short, is written over the
// index, and a region read is tried; the data file stays whole, so only the index can be at fault.
TEST(VcfIndex, EveryCutOfAnIndexIsRefusedByName) {
  TempFile text(kThreeSites), tbi(""), csi(""), map(kTwoPops);
  encode(text.path, tbi.path, "wz");
  encode(text.path, csi.path, "wz");
  ASSERT_EQ(tbx_index_build(tbi.path.c_str(), 0, &tbx_conf_vcf), 0);
  ASSERT_EQ(bcf_index_build(csi.path.c_str(), 14), 0);
  for (const std::string* path : {&tbi.path, &csi.path}) {
    const std::string index = *path + (path == &tbi.path ? ".tbi" : ".csi");
    const std::string whole = readFileText(index);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      overwrite(index, whole.substr(0, cut));
      VcfOptions o;
      o.popmap = map.path;
      o.region = "chr1";
      Record rec;
      const ReadOutcome r = readVcf(path->c_str(), o, *rec);
      // Without its last block, the empty one that ends every BGZF file,
      // the index is whole.
      if (cut == whole.size() - 28) {
        EXPECT_TRUE(r.ok) << faultText(r);
        continue;
      }
      ASSERT_FALSE(r.ok) << index << " cut to " << cut;
      EXPECT_EQ(faultWords(r.fault).rfind("the index " + index + " is damaged: ", 0), 0u)
          << index << " cut to " << cut << ": " << faultWords(r.fault);
    }
    // Puts the full index back before the loop moves on; the TempFile still removes it at the end.
    overwrite(index, whole);
  }
}

TEST(VcfIndex, AnIndexOlderThanItsDataIsRefused) {
  TempFile text(kThreeSites), gz(""), bcfFile(""), map(kTwoPops);
  // The header and the two chr1 sites, cut just before "chr2\t50".
  const std::string firstTwo = kThreeSites.substr(0, kThreeSites.find("chr2\t50"));
  TempFile early(firstTwo);
  VcfOptions o;
  o.popmap = map.path;
  // chr2 holds only the third site, which the first index never saw.
  o.region = "chr2";
  // The third site appended as a block of its own after the index was made
  // (as `cat more.gz >> file.gz` does).
  {
    encode(early.path, gz.path, "wz");
    ASSERT_EQ(tbx_index_build(gz.path.c_str(), 0, &tbx_conf_vcf), 0);
    TempFile block("");
    // The third site is written as a BGZF stream of its own and its bytes appended to gz, so gz
    // holds the indexed blocks and then the new ones.
    BGZF* f = bgzf_open(block.path.c_str(), "w");
    const std::string third = kThreeSites.substr(firstTwo.size());
    ASSERT_EQ(bgzf_write(f, third.data(), third.size()), static_cast<ssize_t>(third.size()));
    ASSERT_EQ(bgzf_close(f), 0);
    std::ofstream(gz.path, std::ios::binary | std::ios::app) << readFileText(block.path);
    Record rec;
    EXPECT_EQ(faultText(readVcf(gz.path.c_str(), o, *rec)),
              "the index " + gz.path +
                  ".tbi is older than its data: sites follow the last one it places; make it "
                  "again");
  }
  // The whole file written again with a third site.
  {
    // The BCF is indexed while it holds two sites and is then written again in place with all
    // three, so the .csi describes an earlier file.
    encode(early.path, bcfFile.path, "wb");
    ASSERT_EQ(bcf_index_build(bcfFile.path.c_str(), 14), 0);
    encode(text.path, bcfFile.path, "wb");
    Record rec;
    EXPECT_EQ(faultText(readVcf(bcfFile.path.c_str(), o, *rec)),
              "the index " + bcfFile.path +
                  ".csi is older than its data: the file was written again after it was made; "
                  "make it again");
  }
}

// -------------------------------------------------------------------------
// Pipes: the format is told from the first bytes, and the file read once.

TEST(VcfPipe, ReadThroughAPipeWithoutNamingTheFormat) {
  TempFile text(kThreeSites), gz(""), map(kTwoPops);
  encode(text.path, gz.path, "wz");
  for (const std::string* path : {&text.path, &gz.path}) {
    const std::string bytes = readFileText(*path);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Writing from its own thread lets the reader drain the pipe while bytes go in, since a pipe
    // holds only a bounded amount; closing the write end gives the reader its end of file.
    std::thread writer([&] {
      size_t at = 0;
      while (at < bytes.size()) {
        const ssize_t put = ::write(fds[1], bytes.data() + at, bytes.size() - at);
        // A failed or empty write stops the loop, and the writer still closes its end.
        if (put <= 0) break;
        at += static_cast<size_t>(put);
      }
      ::close(fds[1]);
    });
    ReadOptions o;
    o.vcf.popmap = map.path;
    Record rec;
    // readData gets only /dev/fd/N and options without a format, so it must tell text from bgzip
    // by the first bytes.
    const ReadOutcome r = readData("/dev/fd/" + std::to_string(fds[0]), o, *rec);
    writer.join();
    ::close(fds[0]);
    ASSERT_TRUE(r.ok) << *path << ": " << faultText(r);
    EXPECT_EQ(dump(r, *rec), kAllThree) << *path;
  }
}


// -------------------------------------------------------------------------
// Choosing sites as bcftools view does, and naming them.

// Five sites: PASS, a filter, no filter given; one base each or not; two
// alleles declared or three; rare and common; called and missing.
const char kChoiceHeader[] = "##FILTER=<ID=q10,Description=\"low\">\n";
// rs1 passes with every copy called; chr1:200 carries the q10 filter; chr1:300's ALT TA is two
// bases; chr1:400 declares three alleles and has one C in eight copies; chr1:500 has two samples
// missing, four copies of eight.
const char kChoiceSites[] =
    "chr1\t100\trs1\tA\tC\t.\tPASS\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"
    "chr1\t200\t.\tG\tT\t.\tq10\t.\tGT\t0/0\t0/1\t1/1\t0/1\n"
    "chr1\t300\t.\tG\tTA\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n"
    "chr1\t400\t.\tG\tT,C\t.\t.\t.\tGT\t0/0\t0/0\t0/0\t0/2\n"
    "chr1\t500\t.\tG\tT\t.\t.\t.\tGT\t./.\t./.\t0/0\t0/1\n";

struct ChoiceCase {
  const char* name;
  VcfOptions options;
  std::string loci;  // the loci kept, by name
  std::string note;  // the note of those left out; empty: none
};

// Takes a plain function pointer, so the case list's captureless lambdas can set only the fields
// that each case needs.
VcfOptions choice(void (*set)(VcfOptions&)) {
  VcfOptions o;
  set(o);
  return o;
}

class VcfSiteChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(VcfSiteChoice, KeepsTheSitesAndCountsThoseLeftOut) {
  const ChoiceCase& c = GetParam();
  std::string text = vcf(kFour, kChoiceSites);
  // The q10 FILTER line goes before #CHROM, so the filter is declared.
  text.insert(text.find("#CHROM"), kChoiceHeader);
  Record rec;
  const ReadOutcome r = readText(text, kTwoPops, rec, c.options);
  ASSERT_TRUE(r.ok) << faultText(r);
  std::string loci;
  for (int l = 1; l <= rec->nloci; ++l) loci += r.names.loci[static_cast<size_t>(l)] + " ";
  EXPECT_EQ(loci, c.loci);
  EXPECT_EQ(r.notes, c.note.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{c.note});
}

// OneFilter keeps only chr1:200. MinMaf 0.2 drops chr1:400 at 0.125 but keeps chr1:500, whose one
// T in four called copies is 0.25, so the share is of called copies. MinMafAtTheShare keeps a
// share equal to the bound, as MaxMissingAtTheShare keeps chr1:500's four of eight missing at 0.5.
// EachReason drops one site by each test: chr1:200 by its filter, chr1:300 by its two-base ALT,
// chr1:400 by its three alleles, chr1:500 by its missing share.
INSTANTIATE_TEST_SUITE_P(
    VcfChoices, VcfSiteChoice,
    ::testing::Values(
        ChoiceCase{"All", {}, "rs1 chr1:200 chr1:300 chr1:400 chr1:500 ", ""},
        ChoiceCase{"PassOrNone",
                   choice([](VcfOptions& o) { o.applyFilters = {"PASS", "."}; }),
                   "rs1 chr1:300 chr1:400 chr1:500 ", "1 site left out: 1 by --apply-filters"},
        ChoiceCase{"OneFilter", choice([](VcfOptions& o) { o.applyFilters = {"q10"}; }),
                   "chr1:200 ", "4 sites left out: 4 by --apply-filters"},
        ChoiceCase{"SnpsOnly", choice([](VcfOptions& o) { o.snpsOnly = true; }),
                   "rs1 chr1:200 chr1:400 chr1:500 ", "1 site left out: 1 by --snps-only"},
        ChoiceCase{"Biallelic", choice([](VcfOptions& o) { o.biallelic = true; }),
                   "rs1 chr1:200 chr1:300 chr1:500 ", "1 site left out: 1 by --biallelic"},
        // chr1:400 has 1 copy in 8 not of G (0.125); chr1:500 1 in 4 called.
        ChoiceCase{"MinMaf", choice([](VcfOptions& o) { o.minMaf = 0.2; }),
                   "rs1 chr1:200 chr1:300 chr1:500 ", "1 site left out: 1 by --min-maf"},
        ChoiceCase{"MinMafAtTheShare", choice([](VcfOptions& o) { o.minMaf = 0.125; }),
                   "rs1 chr1:200 chr1:300 chr1:400 chr1:500 ", ""},
        // chr1:500 misses 4 copies of 8.
        ChoiceCase{"MaxMissing",
                   choice([](VcfOptions& o) {
                     o.maxMissing = 0.4;
                     o.maxMissingGiven = true;
                   }),
                   "rs1 chr1:200 chr1:300 chr1:400 ", "1 site left out: 1 by --max-missing"},
        ChoiceCase{"MaxMissingAtTheShare",
                   choice([](VcfOptions& o) {
                     o.maxMissing = 0.5;
                     o.maxMissingGiven = true;
                   }),
                   "rs1 chr1:200 chr1:300 chr1:400 chr1:500 ", ""},
        // A site is counted once, by the first test it fails.
        ChoiceCase{"ReasonsInOrder",
                   choice([](VcfOptions& o) {
                     o.applyFilters = {"q10"};
                     o.snpsOnly = o.biallelic = true;
                     o.minMaf = 0.2;
                   }),
                   "chr1:200 ", "4 sites left out: 4 by --apply-filters"},
        // As in bcftools, PASS and "." each stand for both.
        ChoiceCase{"PassMeansNoneToo", choice([](VcfOptions& o) { o.applyFilters = {"PASS"}; }),
                   "rs1 chr1:300 chr1:400 chr1:500 ", "1 site left out: 1 by --apply-filters"},
        ChoiceCase{"EachReason",
                   choice([](VcfOptions& o) {
                     o.applyFilters = {".", "PASS"};
                     o.snpsOnly = o.biallelic = true;
                     o.maxMissing = 0.25;
                     o.maxMissingGiven = true;
                   }),
                   "rs1 ",
                   "4 sites left out: 1 by --apply-filters, 1 by --snps-only, 1 by "
                   "--biallelic, 1 by --max-missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// No site reaches a minor share of 0.6 (rs1 has three A in eight copies, chr1:200 four T in
// eight), so all five are left out and the read fails with their count.
TEST(VcfSiteChoice, EverySiteLeftOutIsAFault) {
  Record rec;
  VcfOptions o;
  o.minMaf = 0.6;
  const ReadOutcome r = readText(vcf(kFour, kChoiceSites), kTwoPops, rec, o);
  EXPECT_EQ(faultText(r), "every site was left out: 5 by --min-maf");
}

// chr1:100 carries AC 0+1 of AN 8, which is 0.125, under 0.2; chr1:200 carries 4 of 8. Then
// maxMissingGiven alone, with maxMissing still at 1, is refused for a sites-only file.
TEST(VcfSiteChoice, SitesOnlyFilesByTheirCounts) {
  const std::string info =
      "chr1\t100\t.\tA\tC\t.\t.\tAN_pop1=4;AN_pop2=4;AC_pop1=0;AC_pop2=1\n"
      "chr1\t200\t.\tG\tT\t.\t.\tAN_pop1=4;AN_pop2=4;AC_pop1=1;AC_pop2=3\n";
  Record rec;
  VcfOptions o;
  o.minMaf = 0.2;
  const ReadOutcome r = readText(sitesOnly("", info), "", rec, o);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(dump(r, *rec), "chr1:200 G,T pop1=3,1 pop2=1,3\n");
  EXPECT_EQ(r.notes, std::vector<std::string>{"1 site left out: 1 by --min-maf"});
  Record other;
  o = VcfOptions{};
  o.maxMissingGiven = true;
  EXPECT_EQ(faultText(readText(sitesOnly("", info), "", other, o)),
            "--max-missing needs genotypes, and the file has no samples");
}

// The three sites at chr1:100 share one position count although the first is named by its ID rs7,
// so the next two become :2 and :3; chr1:200 and chr2:200 are different places and take no suffix.
// Slot 0 of names.loci is an unused empty string.
TEST(VcfLocusNames, IdOrPlaceNumberedAtOnePosition) {
  const std::string sites =
      "chr1\t100\trs7\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"
      "chr1\t100\t.\tA\tAT\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"
      "chr1\t100\t.\tA\tG\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"
      "chr1\t200\t.\tG\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n"
      "chr2\t200\t.\tG\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n";
  Record rec;
  const ReadOutcome r = readText(vcf(kFour, sites), kTwoPops, rec);
  ASSERT_TRUE(r.ok) << faultText(r);
  EXPECT_EQ(r.names.loci, (std::vector<std::string>{"", "rs7", "chr1:100:2", "chr1:100:3",
                                                    "chr1:200", "chr2:200"}));
}

// -------------------------------------------------------------------------
// Choosing samples as bcftools does.

struct SampleChoiceCase {
  const char* name;
  std::string samples;      // --samples
  std::string fileLines;    // --samples-file's lines (none: not given)
  bool force;
  std::string expected;     // dump(), or the fault's words
  std::vector<std::string> notes;
};

class VcfSampleChoice : public ::testing::TestWithParam<SampleChoiceCase> {};

TEST_P(VcfSampleChoice, CountsOnlyTheSamplesChosen) {
  const SampleChoiceCase& c = GetParam();
  VcfOptions o;
  o.samples = c.samples;
  o.forceSamples = c.force;
  // A leading ^ is not written to the file but put before its path, the form that reads every
  // sample except those listed.
  std::optional<TempFile> list;
  if (!c.fileLines.empty()) {
    const bool exclude = c.fileLines[0] == '^';
    list.emplace(c.fileLines.substr(exclude ? 1 : 0));
    o.samplesFile = (exclude ? "^" : "") + list->path;
  }
  Record rec;
  const ReadOutcome r = readText(
      vcf(kFour, "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"), kTwoPops, rec, o);
  // Notes are compared only when the read succeeds; the fault cases list none.
  EXPECT_EQ(r.ok ? dump(r, *rec) : faultText(r), c.expected);
  if (r.ok) {
    EXPECT_EQ(r.notes, c.notes);
  }
}

// All: pop2 is ind3 and ind4, both 1/1, giving 0,4. File: the list's leading space, CRLF and blank
// line still name ind2 and ind4, and A is numbered first from ind2's 0/0. NotInTheFileForced: pop2
// keeps none of its samples and counts 0,0, and the notes give the missing names in the order
// listed, then those left out.
INSTANTIATE_TEST_SUITE_P(
    VcfSamples, VcfSampleChoice,
    ::testing::Values(
        SampleChoiceCase{"All", "", "", false, "chr1:100 A,C pop1=3,1 pop2=0,4\n", {}},
        SampleChoiceCase{"List", "ind1,ind3", "", false, "chr1:100 A,C pop1=1,1 pop2=0,2\n",
                         {"2 samples left out by --samples: ind2, ind4"}},
        SampleChoiceCase{"AllBut", "^ind1", "", false, "chr1:100 A,C pop1=2,0 pop2=0,4\n",
                         {"1 sample left out by --samples: ind1"}},
        SampleChoiceCase{"File", "", "ind2\n ind4\r\n\n", false,
                         "chr1:100 A,C pop1=2,0 pop2=0,2\n",
                         {"2 samples left out by --samples-file: ind1, ind3"}},
        SampleChoiceCase{"FileAllBut", "", "^ind2\nind4\n", false,
                         "chr1:100 A,C pop1=1,1 pop2=0,2\n",
                         {"2 samples left out by --samples-file: ind2, ind4"}},
        SampleChoiceCase{"NotInTheFile", "ind1,ind9", "", false,
                         "--samples: sample ind9 is not in the file (--force-samples reads the "
                         "others)",
                         {}},
        SampleChoiceCase{"NotInTheFileForced", "ind1,ind9,ind8", "", true,
                         "chr1:100 A,C pop1=1,1 pop2=0,0\n",
                         {"--samples names 2 samples not in the file: ind9, ind8",
                          "3 samples left out by --samples: ind2, ind3, ind4"}},
        SampleChoiceCase{"NoneLeft", "^ind1,ind2,ind3,ind4", "", false,
                         "--samples leaves no sample of the file", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// -------------------------------------------------------------------------
// What a file claims is not allocated before it is checked.

// A BCF whose header claims 4 GB of text is refused from its first bytes.
TEST(VcfLimits, BcfHeaderClaimingTooMuchIsRefused) {
  TempFile file("");
  BGZF* out = bgzf_open(file.path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // The stream holds only these bytes: a BCF start and then one short header line. The expected
  // words show that the claimed length is checked against the 67108864-byte limit, whatever bytes
  // follow.
  const std::string start = std::string("BCF\2\2\xf0\xff\xff\xff", 9) + "##fileformat=VCFv4.2\n";
  ASSERT_EQ(bgzf_write(out, start.data(), start.size()), static_cast<ssize_t>(start.size()));
  ASSERT_EQ(bgzf_close(out), 0);
  Record rec;
  EXPECT_EQ(faultText(readVcf(file.path.c_str(), {}, *rec)),
            "the BCF header claims 4294967280 bytes of text, more than the 67108864 a header "
            "may hold");
}

// A record longer than a line may be, in a region read through the index,
// is refused when the bound is reached, as when the file is read whole.
TEST(VcfLimits, OverlongRecordInARegionIsRefused) {
  TempFile file("");
  // The data file is TempFile's path plus ".vcf.gz", so it is unlinked by hand below; TempFile
  // removes only its own path and the .tbi and .csi beside it.
  const std::string gz = file.path + ".vcf.gz";
  BGZF* out = bgzf_open(gz.c_str(), "w");
  ASSERT_NE(out, nullptr);
  auto put = [&](const std::string& t) {
    ASSERT_EQ(bgzf_write(out, t.data(), t.size()), static_cast<ssize_t>(t.size()));
  };
  // The second record stops inside INFO X=, so the 'x' blocks written next become its value.
  put(vcf(kFour, "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"
                 "chr1\t200\t.\tA\tC\t.\t.\tX="));
  const std::string block(size_t{1} << 20, 'x');
  // Writes (kMaxLineLength >> 20) + 1 blocks of 1 MiB, always more than kMaxLineLength: with a
  // limit of 2.5 MiB, 2 + 1 = 3 blocks make 3 MiB.
  for (size_t n = 0; n <= kMaxLineLength >> 20; ++n) put(block);
  put("\tGT\t0/1\t0/0\t1/1\t1/1\n");
  ASSERT_EQ(bgzf_close(out), 0);
  // The index must be built over the long record, so the refusal checked below comes from the
  // reader.
  ASSERT_EQ(tbx_index_build(gz.c_str(), 0, &tbx_conf_vcf), 0);
  TempFile map(kTwoPops);
  VcfOptions o;
  o.popmap = map.path;
  o.region = "chr1:150-250";
  o.regionGiven = true;
  Record rec;
  const ReadOutcome r = readVcf(gz.c_str(), o, *rec);
  // Removes the data file and its .tbi before the check, so neither is left behind whatever the
  // outcome.
  for (const char* ext : {"", ".tbi"}) ::unlink((gz + ext).c_str());
  EXPECT_EQ(faultText(r), lineTooLongWords());
}

}  // namespace
