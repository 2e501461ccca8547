#include "input/vcf_trim.h"

#include <gtest/gtest.h>
#include <htslib/hts.h>
#include <htslib/vcf.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string trimmed(const std::string& line) {
  kstring_t out = KS_INITIALIZE;
  EXPECT_TRUE(genotypesOnly(line.data(), line.size(), &out));
  std::string s(out.s, out.l);
  EXPECT_EQ(out.s[out.l], '\0');
  std::free(out.s);
  return s;
}

// Sample columns keep their genotype alone when FORMAT begins with GT;
// every other record passes as written.
TEST(GenotypesOnly, CutsSampleColumnsAtTheirFirstField) {
  const std::string site = "1\t5\t.\tA\tC,G\t.\tPASS\tDP=9;AC_p=3";
  const struct {
    std::string from, to;
  } cases[] = {
      {site + "\tGT:DP:PL\t0/1:12:0,3,9\t./.:.\t1|2", site + "\tGT\t0/1\t./.\t1|2"},
      {site + "\tGT:DP\t0/1:\t\t1/1:7", site + "\tGT\t0/1\t\t1/1"},  // empty column kept
      {site + "\tGT:DP", site + "\tGT"},                            // no sample column
      {site + "\tGT\t0/1\t1/1", site + "\tGT\t0/1\t1/1"},
      {site + "\tDP:GT\t3:0/1", site + "\tDP:GT\t3:0/1"},  // GT not first: as written
      {site + "\tGTX:DP\t3:4", site + "\tGTX:DP\t3:4"},
      {site, site},  // sites only
      {"1\t5\tx", "1\t5\tx"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmed(c.from), c.to) << c.from;
}

}  // namespace

namespace {

// What htslib gives for the record: its genotype values, or "refused".
std::string byHtslib(bcf_hdr_t* h, const std::string& line) {
  kstring_t s = KS_INITIALIZE;
  kputsn(line.data(), line.size(), &s);
  bcf1_t* rec = bcf_init();
  std::string out = "refused";
  if (vcf_parse(&s, h, rec) == 0) {
    int32_t* gt = nullptr;
    int room = 0;
    const int n = bcf_get_genotypes(h, rec, &gt, &room);
    out = std::to_string(n) + ":";
    for (int k = 0; k < n; ++k) out += " " + std::to_string(gt[k]);
    std::free(gt);
  }
  bcf_destroy(rec);
  std::free(s.s);
  return out;
}

// What readGenotypeColumns gives: the same form, "apart" when it leaves
// the record to htslib, and the first eight columns' length.
std::string byColumns(const std::string& line, size_t* sites) {
  int32_t* gt = nullptr;
  int room = 0;
  const int n = readGenotypeColumns(line.data(), line.size(), 4, &gt, &room, sites);
  std::string out = n < 0 ? "apart" : std::to_string(n) + ":";
  for (int k = 0; k < n; ++k) out += " " + std::to_string(gt[k]);
  std::free(gt);
  return out;
}

bcf_hdr_t* fourSamples() {
  bcf_hdr_t* h = bcf_hdr_init("w");
  bcf_hdr_append(h, "##contig=<ID=1>");
  bcf_hdr_append(h, "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">");
  bcf_hdr_append(h, "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">");
  for (const char* s : {"a", "b", "c", "d"}) bcf_hdr_add_sample(h, s);
  if (bcf_hdr_sync(h) != 0) return nullptr;
  return h;
}

// Every genotype read apart from htslib is the one htslib reads from the
// record cut to its genotypes, value for value (phasing, missing copies,
// the padding of shorter genotypes); what is not read apart is left to
// htslib.  Written cases first, then
// random genotypes over the characters that matter.
TEST(GenotypeColumns, ReadAsHtslibReadsThem) {
  bcf_hdr_t* h = fourSamples();
  ASSERT_NE(h, nullptr);
  hts_set_log_level(HTS_LOG_OFF);
  const std::string site = "1\t5\t.\tA\tC,G,T\t.\t.\t.";
  std::vector<std::string> columns = {
      "GT\t0/1\t1|0\t./.\t.|.",  "GT\t0|1|2\t1\t.\t0/0",    "GT\t.\t.\t.\t.",
      "GT\t1|.\t.|1\t3\t0/1/2/3", "GT\t01/1\t1\t0\t0",        "GT\t3000/1\t0\t0\t0",
      "GT:DP\t0/1:5\t1/1\t./.:x\t0|0:1:2", "GT\t0/1:5\t1\t1\t1",  // fields FORMAT lacks
      "GT\t0/1\t1\t1",                 // a column short
      "GT\t0/1\t1\t1\t1\t1",           // a column more
      "GT\t+1\t1\t1\t1",  "GT\t-1\t1\t1\t1", "GT\t\t1\t1\t1",   "GT\t0/\t1\t1\t1",
      "GT\t/1\t1\t1\t1",  "GT\t0//1\t1\t1\t1", "GT\t|0/1\t1\t1\t1", "GT\t0/1x\t1\t1\t1",
      "GT\t99999999/1\t1\t1\t1", "GT\t999999999/1\t1\t1\t1", "GT\t. \t1\t1\t1",
      "DP:GT\t3:0/1\t1:1\t1:1\t1:1", "GT"};
  std::srand(7);
  const char* alleles[] = {"0", "1", "2", "3", ".", "10", "01", ""};
  const char* junk[] = {"x", "+", " ", "-", ":", "//"};
  for (int i = 0; i < 3000; ++i) {
    std::string c = i % 2 ? "GT" : "GT:DP";
    for (int s = 0; s < 4; ++s) {
      c += "\t";
      const int copies = 1 + std::rand() % 3;
      for (int k = 0; k < copies; ++k) {
        if (k > 0) c += std::rand() % 2 ? "/" : "|";
        c += alleles[std::rand() % 7 + (std::rand() % 50 == 0)];
        if (std::rand() % 200 == 0) c += junk[std::rand() % 6];
      }
      if (i % 2 == 0 && std::rand() % 2) c += ":7";
    }
    columns.push_back(c);
  }
  int apart = 0;
  for (const std::string& c : columns) {
    const std::string line = site + "\t" + c;
    size_t sites = 0;
    const std::string mine = byColumns(line, &sites);
    if (mine == "apart") continue;
    ++apart;
    EXPECT_EQ(sites, site.size()) << line;
    // Against htslib on the genotypes alone: the fields after them are
    // not read either way.
    kstring_t cut = KS_INITIALIZE;
    ASSERT_TRUE(genotypesOnly(line.data(), line.size(), &cut));
    EXPECT_EQ(mine, byHtslib(h, std::string(cut.s, cut.l))) << line;
    std::free(cut.s);
  }
  EXPECT_GT(apart, 1500);  // the random ones that are genotypes are read
  bcf_hdr_destroy(h);
}

}  // namespace
