// libFuzzer target for the readers of every format: the first byte picks
// the format (nexus, genepop, fstat, structure, counts, vcf: the byte modulo
// 6; for vcf, a byte of 128 or more adds a population map of the samples
// ind1 to ind4 and the bits of the byte divided by 6 choose sites and
// samples as bcftools does; for genepop, fstat, structure and counts, a
// byte of 128 or more reads the file bgzipped from disk as well, which
// must give what the plain bytes give), the rest is the file.  Two first bytes read a fixed
// bgzipped VCF with --region instead, through an index whose decompressed
// bytes are the rest: 245 a .csi, 251 a .tbi (both also VCF bytes, so that
// seeds of either kind mutate into the other).  Besides the sanitizers, it
// checks that a refused file has its
// words, and that a file that was read converts to a vurndata file that
// reads back to the very same counts; a vurndata file is read again cut in
// parts (as on several cores) and must give the same outcome.  The size a
// conversion states beforehand must be the size it writes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <htslib/bgzf.h>
#include <unistd.h>

#include "estimate/estimate.h"
#include "input/nexus_reader.h"
#include "input/data_review.h"
#include "input/matrix_walk.h"
#include "input/nexus_writer.h"
#include "input/read_data.h"
#include "input/sample_data.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_readers: %s\n", what);
  std::abort();
}

// A population map for VCF inputs, written once.
const std::string& popmapFile() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_readers_popmap_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) fault("no temporary file");
    const char map[] = "ind1\tpop1\nind2\tpop1\nind3\tpop2\nind4\tpop2\n";
    if (write(fd, map, sizeof map - 1) != static_cast<ssize_t>(sizeof map - 1))
      fault("cannot write the map");
    close(fd);
    return std::string(name);
  }();
  return path;
}

// The bgzipped VCF read through a fuzzed index, written once, with the
// name of its index beside it ("" until written).
const std::string& indexedData() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_readers_indexed_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) fault("no temporary file");
    close(fd);
    const char vcf[] =
        "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n##contig=<ID=chr2>\n"
        "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"g\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tind1\tind2\tind3\tind4\n"
        "chr1\t100\t.\tA\tC\t.\t.\t.\tGT\t0/1\t0/0\t1/1\t1/1\n"
        "chr1\t20000\t.\tG\tT\t.\t.\t.\tGT\t0/0\t0/1\t1/1\t0/1\n"
        "chr2\t50\t.\tG\tT\t.\t.\t.\tGT\t0/1\t1/1\t0/0\t0/1\n";
    BGZF* f = bgzf_open(name, "w");
    if (!f || bgzf_write(f, vcf, sizeof vcf - 1) != static_cast<ssize_t>(sizeof vcf - 1) ||
        bgzf_close(f) != 0)
      fault("cannot write the indexed data");
    return std::string(name);
  }();
  return path;
}

// Writes `bytes` bgzipped as the index `ext` of the indexed data (and
// removes the other kind), then reads the data's region chr1:1-30000.
ReadOutcome readThroughIndex(const uint8_t* bytes, size_t size, const char* ext,
                             SampleData& d) {
  const std::string data = indexedData();
  for (const char* other : {".tbi", ".csi"}) unlink((data + other).c_str());
  BGZF* f = bgzf_open((data + ext).c_str(), "w");
  if (!f || (size > 0 && bgzf_write(f, bytes, size) != static_cast<ssize_t>(size)) ||
      bgzf_close(f) != 0)
    fault("cannot write the index");
  ReadOptions options;
  options.format = DataFormat::Vcf;
  options.vcf.popmap = popmapFile();
  options.vcf.region = "chr1:1-30000";
  options.vcf.regionGiven = true;
  return readData(data, options, d);
}

// A record fresh from makeSampleData.
struct Record : SampleDataPtr {
  Record() : SampleDataPtr(makeSampleData()) {}
};

// Checks that `got` (read another way, into `x`) is the outcome `want` of
// reading into `d`: the same fault with its place, or the same record and
// names.  `how` names the other way in the fault.
void sameOutcome(const std::string& how, const ReadOutcome& got, const SampleData& x,
                 const ReadOutcome& want, const SampleData& d) {
  const auto differ = [&](const char* what) { fault((how + ": " + what).c_str()); };
  if (got.ok != want.ok) differ("accepted differently");
  if (!got.ok) {
    if (faultWords(got.fault) != faultWords(want.fault) || got.fault.line != want.fault.line ||
        got.fault.column != want.fault.column)
      differ("another fault");
    return;
  }
  if (got.names.populations != want.names.populations || got.names.alleles != want.names.alleles ||
      got.individuals != want.individuals || got.summary.individuals != want.summary.individuals ||
      x.npops != d.npops || x.nloci != d.nloci)
    differ("other names or rows");
  for (int l = 1; l <= x.nloci; ++l) {
    if (x.nAlleles[l] != d.nAlleles[l]) differ("other alleles");
    for (int p = 0; p <= x.npops; ++p)
      for (int j = 1; j <= x.nAlleles[l]; ++j)
        if (x.count[p][l][j] != d.count[p][l][j]) differ("other counts");
  }
}

// Reads a vurndata file again with its matrix cut in parts at places that
// a digest of the input chooses (its first bytes are all but fixed in a file
// that reaches the matrix), as a large file is read on several cores, and
// checks that the outcome is the one reader's `want`: the same fault with
// its place, or the same record and names.
void sameInParts(const uint8_t* data, size_t size, const ReadOutcome& want,
                 const SampleData& d) {
  if (size < 2) return;
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  const uint64_t a = h % size, b = a + (h >> 32) % (size - a);
  setMatrixPartsForTests({a, b});
  Record rec;
  const ReadOutcome got = readNexusBytes("data.nex", data, size, *rec, nullptr);
  setMatrixPartsForTests({});
  // A file that is not NEXUS at all: the dialogue words it its own way,
  // the command line names the option that was given.
  if (!got.ok && !want.ok && got.fault.kind == FaultKind::NotNexus) {
    if (faultWords(want.fault).rfind("the file does not begin with #NEXUS", 0) != 0)
      fault("read in parts: not NEXUS read whole as another fault");
    return;
  }
  sameOutcome("read in parts", got, *rec, want, d);
}

// Turns on the options that choose sites and samples by the bits of `k`.
void chooseSites(unsigned k, VcfOptions& o) {
  if (k & 1) o.applyFilters = {"PASS"};
  if (k & 2) o.snpsOnly = true;
  if (k & 4) o.biallelic = true;
  if (k & 8) {
    o.minMaf = 0.2;
    o.maxMissing = 0.5;
    o.maxMissingGiven = true;
  }
  if (k & 16) {
    o.samples = "^ind2,ind9";
    o.forceSamples = true;
  }
}

// Reads `bytes` bgzipped from a file on disk, as users keep text files.
ReadOutcome readBgzipped(const uint8_t* bytes, size_t size, const ReadOptions& options,
                         SampleData& d) {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_readers_gz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) fault("no temporary file");
    close(fd);
    return std::string(name);
  }();
  BGZF* f = bgzf_open(path.c_str(), "w");
  if (!f || (size > 0 && bgzf_write(f, bytes, size) != static_cast<ssize_t>(size)) ||
      bgzf_close(f) != 0)
    fault("cannot write the bgzipped file");
  return readData(path, options, d);
}

// Checks that a file read bgzipped gives the outcome of its plain bytes:
// the same fault with its place, or the same counts.
void sameBgzipped(const uint8_t* bytes, size_t size, const ReadOptions& options,
                  const ReadOutcome& want, const SampleData& d) {
  Record rec;
  const ReadOutcome got = readBgzipped(bytes, size, options, *rec);
  sameOutcome("bgzipped", got, *rec, want, d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const DataFormat kFormats[] = {DataFormat::Nexus,     DataFormat::Genepop,
                                        DataFormat::Fstat,     DataFormat::Structure,
                                        DataFormat::Counts,    DataFormat::Vcf};
  ReadOptions options;
  options.format = kFormats[data[0] % 6];
  if (options.format == DataFormat::Vcf && data[0] >= 128) {
    options.vcf.popmap = popmapFile();
    chooseSites(data[0] / 6u, options.vcf);
  }
  Record rec;
  if (!rec) fault("no record");
  if (data[0] == 245 || data[0] == 251) {
    const ReadOutcome r = readThroughIndex(data + 1, size - 1, data[0] == 245 ? ".csi" : ".tbi",
                                           *rec);
    if (!r.ok && faultWords(r.fault).empty()) fault("a refused index without words");
    if (r.ok && rec->nloci > 2) fault("more sites than the region holds");
    return 0;
  }
  const ReadOutcome r = readDataFromBytes(data + 1, size - 1, options, *rec);
  // The command line skips a byte-order mark before a NEXUS file, which the
  // dialogue's reader (the one that reads in parts) reads as text like any
  // other: the two are compared on files without one.
  const bool mark = size >= 4 && data[1] == 0xEF && data[2] == 0xBB && data[3] == 0xBF;
  if (options.format == DataFormat::Nexus && !mark) sameInParts(data + 1, size - 1, r, *rec);
  if (options.format != DataFormat::Nexus && options.format != DataFormat::Vcf && data[0] >= 128)
    sameBgzipped(data + 1, size - 1, options, r, *rec);
  if (!r.ok) {
    if (faultWords(r.fault).empty()) fault("a refused file without words");
    return 0;
  }
  inspectData(*rec, r.names, r);
  // The exact sums cost a term per copy: up to kExactSumCopies copies of a
  // population at a locus they only measure how long large data take,
  // which the benchmarks do.  Past that the closed form decides and the
  // cost no longer grows, so huge counts of a count table are estimated.
  // A converted file takes a row per individual (per copy for a count
  // table): its size is known before it is written, and only small ones
  // are written and read back, where the size must be the one written.
  int64_t copies = 0, most = 0;
  for (int p = 1; p <= rec->npops; ++p)
    for (int l = 1; l <= rec->nloci; ++l) {
      int64_t here = 0;
      for (int j = 1; j <= rec->nAlleles[l]; ++j) here += rec->count[p][l][j];
      copies += here;
      most = std::max(most, here);
    }
  if (copies <= 1000000 || most > kExactSumCopies) estimateTheta(*rec);
  const uint64_t told = nexusSize(*rec, r.names, r.individuals, r.summary);
  if (told > (uint64_t{1} << 20)) return 0;
  std::string nexus;
  const std::string why = writeNexus(*rec, r.names, r.individuals, r.summary,
                                     [&](std::string_view t) { nexus += t; },
                                     [](std::string_view) {});
  if (why.empty() && nexus.size() != told) fault("a converted file of another size than told");
  if (!why.empty()) return 0;
  Record back;
  const ReadOutcome b =
      readNexusBytes("back.nex", reinterpret_cast<const unsigned char*>(nexus.data()),
                    nexus.size(), *back, nullptr);
  if (!b.ok) fault("a converted file that does not read back");
  const SampleData& x = *rec;
  const SampleData& y = *back;
  if (x.npops != y.npops || x.nloci != y.nloci) fault("converted dimensions differ");
  for (int l = 1; l <= x.nloci; ++l) {
    if (x.nAlleles[l] != y.nAlleles[l]) fault("converted alleles differ");
    for (int p = 1; p <= x.npops; ++p)
      for (int j = 1; j <= x.nAlleles[l]; ++j)
        if (x.count[p][l][j] != y.count[p][l][j]) fault("converted counts differ");
  }
  return 0;
}
