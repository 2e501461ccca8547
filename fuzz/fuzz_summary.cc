// libFuzzer target for the summary reader: the bytes are a summary's
// payload, wrapped in the magic, version, length and checksum so that the
// decoder's own checks are reached (a fuzzer would not find the
// checksum).  A summary that is read must estimate, give its windows and
// blocks and merge with itself without a fault, and write back to bytes
// that read the same; one that is refused must say why.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "estimate/bootstrap.h"
#include "estimate/jackknife.h"
#include "estimate/summary_file.h"
#include "estimate/windows.h"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_summary: %s\n", what);
  std::abort();
}

void put(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file = "VURNSUM\n";
  put(file, kSummaryVersion, 4);
  put(file, size, 8);
  file.append(reinterpret_cast<const char*>(data), size);
  put(file, crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(file.data()),
                  static_cast<uInt>(file.size())),
      4);
  DataSummary s;
  SummaryHeader h;
  const std::string why = decodeSummary(file, s, h);
  if (!why.empty()) return 0;
  estimateTheta(s.whole);
  if (s.unitSize > 0 && s.unitSize < (int64_t{1} << 40)) {
    windowEstimates(s, s.unitSize * 2, s.unitSize);
    const std::vector<PoleGrid> blocks = blockGrids(s, s.unitSize);
    if (blocks.size() < 50) {
      jackknifeBlocks(blocks);
      bootstrapBlocks(blocks, 5, 1, 0.9);
    }
  }
  DataSummary again;
  SummaryHeader h2;
  if (!decodeSummary(encodeSummary(s, h), again, h2).empty()) fault("a summary read does not read back");
  DataSummary merged;
  if (!mergeSummary(merged, s).empty()) fault("a summary does not merge into nothing");
  mergeSummary(merged, again);  // the same blocks twice: refused, or none
  return 0;
}
