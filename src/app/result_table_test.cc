// Tests of the command line's result formats: TSV fields and escapes, JSON
// values and nulls, the aligned table.
#include "app/result_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace {

ResultRow estimated() {
  ResultRow r;
  r.file = "two.nex";
  r.read = true;
  r.populations = 2;
  r.loci = 1;
  r.individuals = 8;
  r.individualsKnown = true;
  r.estimated = true;
  r.theta = static_cast<double>(1.1510402f);
  r.se = 1.794272058758292;
  r.F = 1 / (1 + r.theta);
  r.status = "estimated";
  return r;
}

ResultRow unreadable() {
  ResultRow r;
  r.file = "a\tb\\c\nd.nex";
  r.status = "unreadable";
  r.message = "not a nexus format file!#NEXUS";
  return r;
}

ResultTable estimates(const std::vector<ResultRow>& rows, EstimateColumns optional = {}) {
  return estimatesTable(rows, optional);
}

TEST(ResultTable, TsvColumnsAndEscapes) {
  EXPECT_EQ(tsvHeader(estimates({})),
            "file\tpopulations\tloci\tindividuals\ttheta\tse\tF\tstatus\tmessage\n");
  EXPECT_EQ(tsvRow(estimates({estimated()}), 0),
            "two.nex\t2\t1\t8\t1.1510401964187622\t1.794272058758292\t0.4648913589178326\t"
            "estimated\t\n");
  EXPECT_EQ(tsvRow(estimates({unreadable()}), 0),
            "a\\tb\\\\c\\nd.nex\t\t\t\t\t\t\tunreadable\tnot a nexus format file!#NEXUS\n");
  ResultRow negative = estimated();
  negative.se = std::sqrt(-1.0);
  EXPECT_NE(tsvRow(estimates({negative}), 0).find("\tNaN\t"), std::string::npos);
  // Other control bytes of a name cannot break the line either.
  ResultRow control = estimated();
  control.file = "a\x01\x1b[2Jb\x7f.nex";
  EXPECT_EQ(tsvRow(estimates({control}), 0).substr(0, 22), "a\\x01\\x1b[2Jb\\x7f.nex\t");
  EXPECT_EQ(textTable(estimates({control})).find('\x1b'), std::string::npos);
}

// The optional columns come after every column a run always has, so that a
// script's column numbers hold whatever is asked.
TEST(ResultTable, OptionalColumnsComeLast) {
  ResultRow r = estimated();
  r.jackknifeAsked = r.jackknifeKnown = true;
  r.seJackknife = 0.5;
  r.bootstrapAsked = r.ciKnown = true;
  r.ciLow = 0.25;
  r.ciHigh = INFINITY;
  const ResultTable t = estimates({r}, {true, true});
  EXPECT_EQ(tsvHeader(t),
            "file\tpopulations\tloci\tindividuals\ttheta\tse\tF\tstatus\tmessage\tse_jackknife\t"
            "ci_low\tci_high\n");
  EXPECT_EQ(tsvRow(t, 0).substr(tsvRow(t, 0).find("estimated")), "estimated\t\t0.5\t0.25\tInf\n");
}

TEST(ResultTable, JsonNumbersAndNulls) {
  ResultRow nanSe = estimated();
  nanSe.se = NAN;
  const auto j = nlohmann::json::parse(jsonTable(estimates({estimated(), unreadable(), nanSe})));
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["theta"].get<double>(), static_cast<double>(1.1510402f));
  EXPECT_EQ(j[0]["individuals"], 8);
  EXPECT_TRUE(j[0]["message"].is_null());
  EXPECT_EQ(j[1]["file"], "a\tb\\c\nd.nex");
  for (const char* key : {"populations", "loci", "individuals", "theta", "se", "F"})
    EXPECT_TRUE(j[1][key].is_null()) << key;
  EXPECT_EQ(j[1]["status"], "unreadable");
  EXPECT_TRUE(j[2]["se"].is_null());
  EXPECT_EQ(j[2]["theta"].get<double>(), static_cast<double>(1.1510402f));
  // A name that is not UTF-8 still gives JSON that reads back.
  ResultRow latin1 = estimated();
  latin1.file = "caf\xe9.nex";
  EXPECT_EQ(nlohmann::json::parse(jsonTable(estimates({latin1})))[0]["file"],
            "caf\xef\xbf\xbd.nex");
}

// One document whatever is asked: every table's key, empty when not asked.
TEST(ResultTable, JsonDocumentHasEveryTable) {
  const std::vector<ResultRow> rows{estimated()};
  const auto j = nlohmann::ordered_json::parse(jsonDocument(
      {estimates(rows, {true, true}), perLocusTable(rows), pairwiseTable(rows),
       windowsTable(rows), notesTable(rows)}));
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"estimates", "per_locus", "pairwise", "windows",
                                            "notes"}));
  EXPECT_TRUE(j["estimates"][0]["ci_low"].is_null());
  EXPECT_TRUE(j["per_locus"].is_array());
}

TEST(ResultTable, TextTableAligned) {
  ResultRow wide = estimated();
  wide.file = "zürich.nex";  // seven bytes for six characters before the dot
  EXPECT_EQ(textTable(estimates({estimated(), wide})),
            "file        populations  loci  individuals    theta       se         F  status\n"
            "two.nex               2     1            8  1.15104  1.79427  0.464891  estimated\n"
            "zürich.nex            2     1            8  1.15104  1.79427  0.464891  estimated\n");
  EXPECT_NE(textTable(estimates({unreadable()})).find("  message\n"), std::string::npos);
  // An empty table keeps every column's name.
  EXPECT_EQ(textTable(windowsTable({})), "file  chrom  start  end  sites  theta  se  F  status\n");
}

}  // namespace
