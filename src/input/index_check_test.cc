// Tests of the index checks: the indexes htslib makes pass, and damaged
// ones (cut short at every length, or with one number changed) are refused
// with words, before htslib would trust them.
#include "input/index_check.h"

#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const char kVcf[] =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1,length=100000>\n"
    "##contig=<ID=chr2,length=100000>\n"
    "##INFO=<ID=AC_p,Number=A,Type=Integer,Description=\"c\">\n"
    "##INFO=<ID=AN_p,Number=1,Type=Integer,Description=\"n\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n"
    "chr1\t100\t.\tA\tC\t.\t.\tAC_p=1;AN_p=4\n"
    "chr1\t20000\t.\tA\tC\t.\t.\tAC_p=2;AN_p=4\n"
    "chr2\t50\t.\tG\tT\t.\t.\tAC_p=3;AN_p=4\n";

// A bgzipped copy of kVcf with an index beside it, and the index's
// decompressed bytes.
struct Indexed {
  explicit Indexed(bool csi) : data(writeTempFile("")) {
    const std::string text = writeTempFile(kVcf);
    htsFile* in = hts_open(text.c_str(), "r");
    bcf_hdr_t* h = bcf_hdr_read(in);
    htsFile* out = hts_open(data.c_str(), "wz");
    EXPECT_EQ(bcf_hdr_write(out, h), 0);
    bcf1_t* r = bcf_init();
    while (bcf_read(in, h, r) == 0) EXPECT_EQ(bcf_write(out, h, r), 0);
    bcf_destroy(r);
    bcf_hdr_destroy(h);
    hts_close(in);
    hts_close(out);
    ::unlink(text.c_str());
    EXPECT_EQ(tbx_index_build(data.c_str(), csi ? 14 : 0, &tbx_conf_vcf), 0);
    index = data + (csi ? ".csi" : ".tbi");
    BGZF* f = bgzf_open(index.c_str(), "r");
    unsigned char b[4096];
    ssize_t got;
    while ((got = bgzf_read(f, b, sizeof b)) > 0) bytes.insert(bytes.end(), b, b + got);
    bgzf_close(f);
    dataSize = readFileText(data).size();
  }
  ~Indexed() {
    ::unlink(index.c_str());
    ::unlink(data.c_str());
  }
  std::string data, index;
  std::vector<unsigned char> bytes;
  uint64_t dataSize = 0;
};

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
}

TEST(IndexCheck, IndexesThatHtslibMakesPass) {
  for (bool csi : {false, true}) {
    Indexed x(csi);
    const IndexCheck c = checkIndexFile(x.index, x.dataSize, true);
    ASSERT_TRUE(c.ok) << c.why;
    EXPECT_EQ(c.kind, csi ? IndexKind::Csi : IndexKind::Tbi);
    EXPECT_TRUE(c.anyChunk);
    // The last chunk ends where the last record does, within the data.
    EXPECT_GT(c.lastEnd, 0u);
    EXPECT_LT(c.lastEnd >> 16, x.dataSize);
  }
}

TEST(IndexCheck, EveryCutIsRefused) {
  for (bool csi : {false, true}) {
    Indexed x(csi);
    for (size_t cut = 0; cut < x.bytes.size(); ++cut) {
      const std::vector<unsigned char> part(x.bytes.begin(),
                                            x.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      // Without its last 8 bytes (the count of unplaced records, which is
      // optional) an index is whole.
      EXPECT_EQ(checkIndexBytes(part, x.dataSize, true).ok, cut + 8 == x.bytes.size())
          << (csi ? "csi" : "tbi") << " cut to " << cut;
    }
  }
}

struct Damage {
  const char* name;
  bool csi;
  std::function<void(std::vector<unsigned char>&)> change;
  std::string why;
};

class IndexDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(IndexDamage, IsNamed) {
  const Damage& d = GetParam();
  Indexed x(d.csi);
  std::vector<unsigned char> b = x.bytes;
  d.change(b);
  const IndexCheck c = checkIndexBytes(b, x.dataSize, true);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.why, d.why);
}

// In the .tbi made from kVcf: n_ref at 4, l_nm at 32, names (10 bytes) from
// 36, then the first sequence's n_bin at 46 and its first bin at 50.  In the
// .csi: min_shift at 4, depth at 8, l_aux at 12, aux (28 + 10 bytes) from
// 16, n_ref at 54, the first n_bin at 58, its first bin at 62.
INSTANTIATE_TEST_SUITE_P(
    Indexes, IndexDamage,
    ::testing::Values(
        Damage{"NotAnIndex", false, [](auto& b) { b[0] = 'X'; },
               "it is neither a .tbi nor a .csi index"},
        Damage{"HugeSequenceCount", false, [](auto& b) { put32(b, 4, 0x7fffffff); },
               "it declares 2147483647 sequences"},
        Damage{"NegativeSequenceCount", true, [](auto& b) { put32(b, 54, 0xffffffff); },
               "it declares -1 sequences"},
        Damage{"NamesPastTheEnd", false, [](auto& b) { put32(b, 32, 1u << 30); },
               "the length of its names runs past its end"},
        Damage{"NameNotEnded", false, [](auto& b) { b[45] = 'x'; },
               "its last sequence name is not ended"},
        Damage{"HugeBinCount", false, [](auto& b) { put32(b, 46, 1u << 28); },
               "sequence 1 declares 268435456 bins"},
        Damage{"BinBeyondScheme", false, [](auto& b) { put32(b, 50, 40000); },
               "it holds bin 40000, beyond its binning scheme"},
        Damage{"DeepScheme", true, [](auto& b) { put32(b, 8, 30); },
               "its binning scheme (14 bits, 30 levels) is not one htslib can use"},
        Damage{"AuxPastTheEnd", true, [](auto& b) { put32(b, 12, 1u << 30); },
               "the length of its extra data runs past its end"},
        Damage{"TrailingBytes", true, [](auto& b) { b.push_back(0); },
               "9 bytes follow its last sequence (a count of 8 may)"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(IndexCheck, ChunksPastTheDataAreRefused) {
  Indexed x(false);
  // A data file of 10 bytes cannot hold the chunks of this index.
  const IndexCheck c = checkIndexBytes(x.bytes, 10, true);
  EXPECT_FALSE(c.ok);
  EXPECT_NE(c.why.find("points past the end of the data"), std::string::npos) << c.why;
}

TEST(IndexCheck, UnreadableAndUndecompressableFiles) {
  EXPECT_EQ(checkIndexFile("/nonexistent/x.tbi", 100, true).why,
            "it could not be opened: No such file or directory");
  const std::string junk = writeTempFile(std::string("\x1f\x8b\x08\x04", 4) + "not gzip at all");
  const IndexCheck c = checkIndexFile(junk, 100, true);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.why, "it cannot be decompressed");
  ::unlink(junk.c_str());
}

TEST(IndexCheck, SizeIsBoundedByTheData) {
  EXPECT_EQ(indexSizeLimit(0), uint64_t{16} << 20);
  EXPECT_EQ(indexSizeLimit(1000), (uint64_t{16} << 20) + 2000);
}

}  // namespace
