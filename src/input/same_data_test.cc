// One small data set written by hand in every format the program reads:
// the same counts, the same estimate to the last bit, and the same again
// after conversion to a vurndata file.
#include <gtest/gtest.h>

#include <htslib/bgzf.h>

#include <cstdio>
#include <string>

#include "estimate/estimate.h"
#include "input/nexus_reader.h"
#include "input/nexus_writer.h"
#include "input/read_data.h"
#include "test_support.h"

namespace {

struct Source {
  const char* path;  // under tests/data/
  DataFormat format;
  const char* popmap;
};

const Source kSources[] = {
    {"nexus/small.nex", DataFormat::Auto, ""},
    {"genepop/small.gen", DataFormat::Auto, ""},
    {"fstat/small.dat", DataFormat::Auto, ""},
    {"structure/small.str", DataFormat::Auto, ""},
    {"counts/small.tsv", DataFormat::Auto, ""},
    {"vcf/small.vcf", DataFormat::Auto, "vcf/small.popmap"},
};

TEST(SameData, EveryFormatGivesTheSameCountsAndEstimate) {
  Record first;
  ThetaEstimate estimate;
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.path);
    const std::string dir = VURN_SOURCE_DIR "/tests/data/";
    ReadOptions o;
    o.format = s.format;
    if (*s.popmap) o.vcf.popmap = dir + s.popmap;
    Record rec;
    const ReadOutcome r = readData(dir + s.path, o, *rec);
    ASSERT_TRUE(r.ok) << faultWords(r.fault);
    ASSERT_EQ(rec->npops, 2);
    ASSERT_EQ(rec->nloci, 2);
    const int want[2][2][2] = {{{3, 1}, {0, 3}}, {{3, 1}, {1, 3}}};  // [locus][pop][allele]
    for (int l = 1; l <= 2; ++l) {
      ASSERT_EQ(rec->nAlleles[l], 2) << "locus " << l;
      for (int p = 1; p <= 2; ++p)
        for (int j = 1; j <= 2; ++j)
          EXPECT_EQ(rec->count[p][l][j], want[l - 1][p - 1][j - 1]) << l << p << j;
    }
    const ThetaEstimate e = estimateTheta(*rec);
    ASSERT_EQ(e.status, EstimateStatus::Estimated);
    if (&s == &kSources[0]) {
      estimate = e;
    } else {
      EXPECT_EQ(e.theta, estimate.theta);
      EXPECT_EQ(e.se, estimate.se);
    }
    // Converted and read back by the dialogue's reader: the same estimate.
    std::string nexus;
    ASSERT_EQ(writeNexus(*rec, r.names, r.individuals, r.summary,
                         [&](std::string_view t) { nexus += t; }, [](std::string_view) {}),
              "");
    Record back;
    ASSERT_TRUE(readNexusBytes("back.nex", reinterpret_cast<const unsigned char*>(nexus.data()),
                              nexus.size(), *back, nullptr)
                    .ok);
    const ThetaEstimate b = estimateTheta(*back);
    EXPECT_EQ(b.theta, estimate.theta);
    EXPECT_EQ(b.se, estimate.se);
  }
}

// A temporary file holding `text` gzipped (as BGZF, which is gzip); empty
// when it cannot be written.
std::string gzippedFile(const std::string& text) {
  const std::string gz = writeTempFile("") + ".gz";
  BGZF* out = bgzf_open(gz.c_str(), "w");
  if (!out) return "";
  const bool written = bgzf_write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (bgzf_close(out) != 0 || !written) return "";
  return gz;
}

// Each text format gzipped reads as the file itself: told from its text,
// the same counts and the same estimate.
TEST(SameData, GzippedTextFilesReadAsThemselves) {
  for (const Source& s : kSources) {
    if (s.format != DataFormat::Auto || *s.popmap) continue;
    SCOPED_TRACE(s.path);
    const std::string path = VURN_SOURCE_DIR "/tests/data/" + std::string(s.path);
    const std::string gz = gzippedFile(readFileText(path));
    ASSERT_FALSE(gz.empty());
    Record plain, zipped;
    const ReadOutcome a = readData(path, {}, *plain);
    const ReadOutcome b = readData(gz, {}, *zipped);
    std::remove(gz.c_str());
    ASSERT_TRUE(a.ok) << faultWords(a.fault);
    ASSERT_TRUE(b.ok) << faultWords(b.fault);
    EXPECT_EQ(b.names.populations, a.names.populations);
    EXPECT_EQ(b.names.alleles, a.names.alleles);
    const ThetaEstimate ea = estimateTheta(*plain), eb = estimateTheta(*zipped);
    EXPECT_EQ(eb.theta, ea.theta);
    EXPECT_EQ(eb.se, ea.se);
  }
}

// A gzipped population map places the individuals as the map itself does,
// for a VCF and for a Genepop file alike (their individuals share names).
TEST(SameData, GzippedPopulationMapReadsAsItself) {
  const std::string dir = VURN_SOURCE_DIR "/tests/data/";
  const std::string map = readFileText(dir + "vcf/small.popmap");
  const std::string plainMap = writeTempFile(map);
  const std::string gzMap = gzippedFile(map);
  ASSERT_FALSE(gzMap.empty());
  for (const char* data : {"vcf/small.vcf", "genepop/small.gen"}) {
    SCOPED_TRACE(data);
    ReadOptions plainOptions, gzOptions;
    plainOptions.vcf.popmap = plainMap;
    gzOptions.vcf.popmap = gzMap;
    Record plain, zipped;
    const ReadOutcome a = readData(dir + data, plainOptions, *plain);
    const ReadOutcome b = readData(dir + data, gzOptions, *zipped);
    ASSERT_TRUE(a.ok) << faultMessage(a.fault);
    ASSERT_TRUE(b.ok) << faultMessage(b.fault);
    EXPECT_EQ(b.names.populations, a.names.populations);
    EXPECT_EQ(b.individuals, a.individuals);
    EXPECT_EQ(b.notes, a.notes);
    const ThetaEstimate ea = estimateTheta(*plain), eb = estimateTheta(*zipped);
    ASSERT_EQ(ea.status, EstimateStatus::Estimated);
    EXPECT_EQ(eb.theta, ea.theta);
    EXPECT_EQ(eb.se, ea.se);
  }
  std::remove(gzMap.c_str());
}

}  // namespace
