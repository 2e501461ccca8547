// Tests of telling a data file's format from its content.
#include "input/data_format.h"

#include <gtest/gtest.h>

namespace {

// complete is true, so a last line without a line feed still counts. `why` falls back to a local
// string because detectDataFormat writes to it whenever the answer is Auto.
DataFormat detect(const std::string& text, std::string* why = nullptr) {
  std::string ignored;
  return detectDataFormat(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                          true, why ? why : &ignored);
}

// The gzip magic alone is enough for VCF. STRUCTURE needs every line after the first to have the
// same width of 3 or more fields, with whole numbers from the third field on, and -9 counts as
// one. One "Pop" line after the title marks Genepop.
TEST(DataFormat, EachFormatByItsMark) {
  const struct {
    const char* text;
    DataFormat format;
  } cases[] = {
      {"#nexus\nbegin vurndata;", DataFormat::Nexus},
      {"  #NEXUS begin", DataFormat::Nexus},
      {"##fileformat=VCFv4.2\n#CHROM\tPOS\n", DataFormat::Vcf},
      {"\x1f\x8b\x08\x04", DataFormat::Vcf},
      {"BCF\x02\x02", DataFormat::Vcf},
      {"locus\tpopulation\tallele\tcount\nL1\tp1\tA\t3\n", DataFormat::Counts},
      {"2 3 150 3\nadh\npgm\nest\n1 101101 102102 0\n", DataFormat::Fstat},
      {"Title line\nLoc1, Loc2\nPop\nind1 , 0101 0202\nPOP\nind2 , 0102 0000\n",
       DataFormat::Genepop},
      {"Loc1 Loc2\nind1 1 101 102\nind1 1 103 101\nind2 2 -9 102\n", DataFormat::Structure},
  };
  for (const auto& c : cases) EXPECT_EQ(detect(c.text), c.format) << c.text;
}

// Two words per line gives no mark, because STRUCTURE needs at least three fields. Two marks are
// named in the order they are checked, FSTAT before Genepop.
TEST(DataFormat, NoGuessWithoutOneMark) {
  std::string why;
  EXPECT_EQ(detect("hello world\nsomething else\n", &why), DataFormat::Auto);
  EXPECT_NE(why.find("--format"), std::string::npos) << why;
  // Four numbers first, and a Pop line: FSTAT and Genepop at once.
  EXPECT_EQ(detect("1 2 3 4\nloc1\npop\nx , 0101\n", &why), DataFormat::Auto);
  EXPECT_EQ(why,
            "the file looks like fstat and like genepop: name its format with --format "
            "nexus|genepop|fstat|structure|vcf|counts");
  // With no whole line, the answer is Auto.
  EXPECT_EQ(detect("", &why), DataFormat::Auto);
}

}  // namespace
