// Reads one data file as a stream, as the statistics that take loci one at
// a time will: each locus handed to a sink that only adds up its copies.
// Prints the loci, the copies and the peak resident memory, so that the
// read can be timed as a whole process (beside `bcftools view -Ou -o
// /dev/null FILE`) and its memory compared across file sizes.
//
//   vurn_stream_read [--popmap MAP] [--threads N] [--record] FILE
//
// --record reads into the record instead (readData), for comparison.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/read_data.h"
#include "input/read_errors.h"
#include "input/sample_data.h"

namespace {

class AddingSink : public LocusSink {
 public:
  void population(int32_t, const std::string&) override {}
  void chromosome(int32_t, const std::string&, int64_t) override {}
  std::string locus(const LocusView& l) override {
    ++loci;
    const int64_t n = static_cast<int64_t>(l.alleles) * l.populations;
    for (int64_t i = 0; i < n; ++i) copies += l.counts[i];
    return {};
  }
  int64_t loci = 0, copies = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ReadOptions o;
  o.format = DataFormat::Auto;
  bool record = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--popmap") == 0 && i + 1 < argc) {
      o.vcf.popmap = argv[++i];
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      o.vcf.threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--record") == 0) {
      record = true;
    } else {
      file = argv[i];
    }
  }
  if (!file) {
    std::fprintf(stderr, "usage: vurn_stream_read [--popmap MAP] [--threads N] [--record] FILE\n");
    return 2;
  }
  SampleDataPtr rec = makeSampleData();
  AddingSink sink;
  const ReadOutcome r = record ? readData(file, o, *rec) : readDataStreaming(file, o, *rec, sink);
  if (!r.ok) {
    std::fprintf(stderr, "vurn_stream_read: %s: %s\n", file, faultWords(r.fault).c_str());
    return 1;
  }
  struct rusage use {};
  getrusage(RUSAGE_SELF, &use);
  std::printf("loci %lld copies %lld streamed %d peak_kb %ld\n",
              static_cast<long long>(record ? r.summary.nloci : sink.loci),
              static_cast<long long>(sink.copies), r.streamed ? 1 : 0, use.ru_maxrss);
  return 0;
}
