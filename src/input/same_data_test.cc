// One small data set written by hand in every format the program reads:
// the same counts, the same estimate to the last bit, and the same again
// after conversion to a vurndata file.
#include <gtest/gtest.h>

#include <string>

#include "estimate/estimate.h"
#include "input/data_file.h"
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
    ASSERT_TRUE(readDataBytes("back.nex", reinterpret_cast<const unsigned char*>(nexus.data()),
                              nexus.size(), *back, nullptr)
                    .ok);
    const ThetaEstimate b = estimateTheta(*back);
    EXPECT_EQ(b.theta, estimate.theta);
    EXPECT_EQ(b.se, estimate.se);
  }
}

}  // namespace
