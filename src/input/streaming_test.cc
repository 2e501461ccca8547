// Tests of reading as a stream: for every format that streams (VCF, BCF,
// sites-only VCF, count tables), the loci a sink receives are exactly those
// of the record that readData fills, walked in order (names, places,
// alleles and counts), the outcome says the same, and faults are the same
// words; the number of threads changes nothing.
#include <gtest/gtest.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "input/read_data.h"
#include "test_support.h"

namespace {

const std::string kData = VURN_SOURCE_DIR "/tests/data/";

// The record that readData filled, walked as a streaming reader hands it on.
std::string walk(const ReadOutcome& r, const SampleData& d) {
  LocusTextSink sink;
  for (int32_t p = 1; p <= d.npops; ++p)
    sink.population(p, r.names.populations[static_cast<size_t>(p)]);
  std::vector<bool> told(r.names.chromosomes.size(), false);
  std::vector<std::string_view> names;
  std::vector<int64_t> counts;
  for (int32_t l = 1; l <= d.nloci; ++l) {
    LocusView v;
    v.name = r.names.loci[static_cast<size_t>(l)];
    if (!r.names.places.empty()) {
      const SitePlace& at = r.names.places[static_cast<size_t>(l)];
      v.chrom = at.chrom;
      v.pos = at.pos;
      if (!told[static_cast<size_t>(at.chrom)]) {
        told[static_cast<size_t>(at.chrom)] = true;
        sink.chromosome(at.chrom, r.names.chromosomes[static_cast<size_t>(at.chrom)],
                        r.names.chromosomeLengths[static_cast<size_t>(at.chrom)]);
      }
    }
    v.alleles = d.nAlleles[l];
    names.clear();
    counts.clear();
    for (int32_t j = 1; j <= v.alleles; ++j) {
      names.emplace_back(r.names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)]);
      for (int32_t p = 1; p <= d.npops; ++p) counts.push_back(d.count[p][l][j]);
    }
    v.alleleNames = names.data();
    v.populations = d.npops;
    v.counts = counts.data();
    sink.locus(v);
  }
  return sink.text;
}

// A file made in the test, removed at its end with any index beside it.
struct Made {
  explicit Made(const std::string& contents, const std::string& ext = "")
      : path(writeTempFile(contents) + ext) {
    if (!ext.empty()) std::rename((path.substr(0, path.size() - ext.size())).c_str(), path.c_str());
  }
  ~Made() {
    for (const char* e : {"", ".tbi", ".csi"}) ::unlink((path + e).c_str());
  }
  std::string path;
};

// `from` (a VCF text file) written again by htslib in `mode` ("wz", "wb")
// to `to`, and indexed.
void encode(const std::string& from, const std::string& to, const char* mode) {
  hts_set_log_level(HTS_LOG_OFF);  // a file made to be refused is cut short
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
  ASSERT_EQ(hts_close(in), 0);
  ASSERT_EQ(hts_close(out), 0);
  if (mode[1] == 'z') ASSERT_EQ(tbx_index_build(to.c_str(), 0, &tbx_conf_vcf), 0);
  else ASSERT_EQ(bcf_index_build(to.c_str(), 14), 0);
}

// Reads `path` both ways; expects the same outcome and the same loci.
void expectSameBothWays(const std::string& path, const ReadOptions& o) {
  Record rec, untouched;
  const ReadOutcome a = readData(path, o, *rec);
  LocusTextSink sink;
  const ReadOutcome b = readDataStreaming(path, o, *untouched, sink);
  ASSERT_EQ(a.ok, b.ok);
  if (!a.ok) {
    EXPECT_EQ(faultWords(b.fault), faultWords(a.fault));
    EXPECT_EQ(b.fault.line, a.fault.line);
    return;
  }
  EXPECT_TRUE(b.streamed);
  EXPECT_FALSE(a.streamed);
  EXPECT_EQ(sink.text, walk(a, *rec));
  EXPECT_EQ(untouched->nloci, 0);
  EXPECT_EQ(b.summary.npops, a.summary.npops);
  EXPECT_EQ(b.summary.nloci, a.summary.nloci);
  EXPECT_EQ(b.summary.individuals, a.summary.individuals);
  EXPECT_EQ(b.summary.individualsKnown, a.summary.individualsKnown);
  EXPECT_EQ(b.summary.ploidy, a.summary.ploidy);
  EXPECT_EQ(b.summary.mixedPloidy, a.summary.mixedPloidy);
  EXPECT_EQ(b.individuals, a.individuals);
  EXPECT_EQ(b.notes, a.notes);
  EXPECT_EQ(b.names.populations, a.names.populations);
  EXPECT_EQ(b.names.chromosomes, a.names.chromosomes);
  EXPECT_EQ(b.names.chromosomeLengths, a.names.chromosomeLengths);
  EXPECT_EQ(b.names.loci.size(), 1u);
  EXPECT_TRUE(b.names.places.empty());
}

struct StreamCase {
  const char* name;
  const char* file;    // under tests/data/, or "" for `text`
  std::string text;    // the file's text when file is ""
  const char* popmap;  // under tests/data/, or ""
  void (*set)(VcfOptions&);
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const std::string kHeader =
    "##fileformat=VCFv4.2\n##contig=<ID=chr1,length=1000>\n##contig=<ID=chrX>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tind1\tind2\tind3\tind4\n";

class SameLoci : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SameLoci, StreamedAsInTheRecord) {
  const StreamCase& c = GetParam();
  Made text(c.text);
  const std::string path = *c.file ? kData + c.file : text.path;
  ReadOptions o;
  if (*c.popmap) o.vcf.popmap = kData + c.popmap;
  if (c.set) c.set(o.vcf);
  {
    SCOPED_TRACE("as written");
    expectSameBothWays(path, o);
  }
  // Bgzipped and BCF, through an index when a region is asked.
  for (const char* mode : {"wz", "wb"}) {
    SCOPED_TRACE(mode);
    Made coded("", mode[1] == 'z' ? ".vcf.gz" : ".bcf");
    encode(path, coded.path, mode);
    expectSameBothWays(coded.path, o);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vcf, SameLoci,
    ::testing::Values(
        StreamCase{"Small", "vcf/small.vcf", "", "vcf/small.popmap", nullptr},
        StreamCase{"Genome", "vcf/genome.vcf", "", "vcf/genome.popmap", nullptr},
        StreamCase{"SitesOnly", "vcf/small_sites.vcf", "", "", nullptr},
        StreamCase{"Filters", "vcf/choose.vcf", "", "vcf/small.popmap",
                   [](VcfOptions& v) { v.applyFilters = {"PASS", "."}; }},
        StreamCase{"SnpsOnlyMaf", "vcf/choose.vcf", "", "vcf/small.popmap",
                   [](VcfOptions& v) {
                     v.snpsOnly = true;
                     v.minMaf = 0.2;
                   }},
        StreamCase{"BiallelicMissing", "vcf/choose.vcf", "", "vcf/small.popmap",
                   [](VcfOptions& v) {
                     v.biallelic = true;
                     v.maxMissing = 0.1;
                     v.maxMissingGiven = true;
                   }},
        StreamCase{"Samples", "vcf/choose.vcf", "", "vcf/small.popmap",
                   [](VcfOptions& v) { v.samples = "^ind2"; }},
        StreamCase{"Regions", "vcf/genome.vcf", "", "vcf/genome.popmap",
                   [](VcfOptions& v) {
                     v.region = "chr2:1-20000,chr1:15000-30000";
                     v.regionGiven = true;
                   }},
        // Multi-allelic sites whose alleles are numbered by the first
        // population with a copy, an ALT written as REF, sites at one
        // place, missing copies, and X, whose ploidy may change.
        StreamCase{"Numbering", "",
                   kHeader +
                       "chr1\t5\t.\tA\tC,G,T\t.\t.\t.\tGT\t./.\t0/0\t3/2\t1/1\n"
                       "chr1\t5\t.\tA\tA,G\t.\t.\t.\tGT\t2/1\t0/.\t2/2\t0/1\n"
                       "chr1\t5\trs9\tA\tG\t.\t.\t.\tGT\t./.\t./.\t1/1\t0/1\n"
                       "chr1\t7\trs9\tA\tG\t.\t.\t.\tGT\t./.\t./.\t./.\t./.\n"
                       "chrX\t9\t.\tA\tG\t.\t.\t.\tGT\t1\t0/1\t1\t0\n",
                   "vcf/small.popmap", nullptr},
        // Faults: the same words from both.
        StreamCase{"PloidyChanges", "",
                   kHeader + "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t0/1\t1/1\n"
                             "chr1\t6\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t0/1\t1\n",
                   "vcf/small.popmap", nullptr},
        StreamCase{"TooFewColumns", "",
                   kHeader + "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t0/1\n",
                   "vcf/small.popmap", nullptr},
        StreamCase{"AlleleBeyond", "",
                   kHeader + "chr1\t5\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t0/2\t1/1\n",
                   "vcf/small.popmap", nullptr},
        StreamCase{"AllLeftOut", "vcf/choose.vcf", "", "vcf/small.popmap",
                   [](VcfOptions& v) { v.applyFilters = {"nothing"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Count tables, their loci together or a locus's rows spread over the
// table (sorted by population), with rows of 0 and alleles first carried
// by the second population.
TEST(SameLoci, CountTables) {
  const std::string byLocus =
      "population\tlocus\tallele\tcount\n"
      "p1\tL1\ta\t3\np1\tL1\tb\t0\np2\tL1\tb\t2\np2\tL1\ta\t1\n"
      "p2\tL2\tx\t4\np1\tL2\ty\t5\np3\tL2\tz\t1\n";
  const std::string byPopulation =
      "population\tlocus\tallele\tcount\n"
      "p1\tL1\ta\t3\np1\tL2\ty\t5\np1\tL1\tb\t0\n"
      "p2\tL2\tx\t4\np2\tL1\tb\t2\np2\tL1\ta\t1\np3\tL2\tz\t1\n";
  const std::string repeated = byLocus + "p1\tL1\ta\t2\n";
  for (const std::string& text : {byLocus, byPopulation, repeated}) {
    SCOPED_TRACE(text);
    Made file(text);
    expectSameBothWays(file.path, {});
  }
  expectSameBothWays(kData + "counts/small.tsv", {});
}

// The other formats fill the record as readData does.
TEST(SameLoci, OtherFormatsFillTheRecord) {
  Record a, b;
  LocusTextSink sink;
  const ReadOutcome r = readData(kData + "genepop/small.gen", {}, *a);
  const ReadOutcome s = readDataStreaming(kData + "genepop/small.gen", {}, *b, sink);
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(s.streamed);
  EXPECT_TRUE(sink.text.empty());
  EXPECT_EQ(walk(s, *b), walk(r, *a));
}

// One, two and four threads hand on the same loci.
TEST(SameLoci, ThreadsChangeNothing) {
  Made coded("", ".vcf.gz");
  encode(kData + "vcf/genome.vcf", coded.path, "wz");
  ReadOptions o;
  o.vcf.popmap = kData + "vcf/genome.popmap";
  std::string first;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    o.vcf.threads = threads;
    Record untouched;
    LocusTextSink sink;
    const ReadOutcome r = readDataStreaming(coded.path, o, *untouched, sink);
    ASSERT_TRUE(r.ok) << faultWords(r.fault);
    if (threads == 1) first = sink.text;
    EXPECT_EQ(sink.text, first);
  }
}

}  // namespace
