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

TEST(ResultTable, TsvColumnsAndEscapes) {
  EXPECT_EQ(tsvHeader(), "file\tpopulations\tloci\tindividuals\ttheta\tse\tF\tstatus\tmessage\n");
  EXPECT_EQ(tsvRow(estimated()),
            "two.nex\t2\t1\t8\t1.1510401964187622\t1.794272058758292\t0.4648913589178326\t"
            "estimated\t\n");
  EXPECT_EQ(tsvRow(unreadable()),
            "a\\tb\\\\c\\nd.nex\t\t\t\t\t\t\tunreadable\tnot a nexus format file!#NEXUS\n");
  ResultRow negative = estimated();
  negative.se = std::sqrt(-1.0);
  EXPECT_NE(tsvRow(negative).find("\tNaN\t"), std::string::npos);
}

TEST(ResultTable, JsonNumbersAndNulls) {
  ResultRow nanSe = estimated();
  nanSe.se = NAN;
  const auto j = nlohmann::json::parse(jsonRows({estimated(), unreadable(), nanSe}));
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
  EXPECT_EQ(nlohmann::json::parse(jsonRows({latin1}))[0]["file"], "caf\xef\xbf\xbd.nex");
}

TEST(ResultTable, TextTableAligned) {
  ResultRow wide = estimated();
  wide.file = "zürich.nex";  // seven bytes for six characters before the dot
  EXPECT_EQ(textTable({estimated(), wide}),
            "file        populations  loci  individuals    theta       se         F  status\n"
            "two.nex               2     1            8  1.15104  1.79427  0.464891  estimated\n"
            "zürich.nex            2     1            8  1.15104  1.79427  0.464891  estimated\n");
  EXPECT_NE(textTable({unreadable()}).find("  message\n"), std::string::npos);
}

}  // namespace
