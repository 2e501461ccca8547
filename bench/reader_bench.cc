// Throughput of the data file reader, on generated files held in memory (the
// reading itself) and on disk (with the file system's part).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/console.h"
#include "data_gen.h"
#include "input/nexus_reader.h"
#include "input/sample_data.h"

namespace {

// Generates each ploidy's file once, on first use, and keeps it in a static slot indexed by
// `diploid`; later calls return the same string, so generation happens before any timed loop.
const std::string& fileText(bool diploid) {
  static std::string text[2];
  std::string& t = text[diploid];
  if (t.empty()) {
    DataParams prm;
    prm.diploid = diploid;
    // About 40 MB either way: 1000 diploid or 3700 haploid individuals.
    prm.individuals = diploid ? 1000 : 3700;
    generateData(prm, [&](const std::string& piece) { t += piece; });
  }
  return t;
}

void BM_ReadFromMemory(benchmark::State& state) {
  const std::string& text = fileText(state.range(0) != 0);
  SampleDataPtr rec = makeSampleData();
  for (auto _ : state) {
    // Timing is paused while a fresh record is made, so each iteration times only the read and
    // never reads into a record already filled.
    state.PauseTiming();
    rec = makeSampleData();
    state.ResumeTiming();
    bool ok = readNexusBytes("bench", reinterpret_cast<const unsigned char*>(text.data()),
                            text.size(), *rec, nullptr)
                  .ok;
    if (!ok) state.SkipWithError("the reader refused the generated file");
    // Keeps one count live so the read cannot be optimised away.
    benchmark::DoNotOptimize(rec->count[1][1][1]);
  }
  // Each iteration reads the whole text, so throughput is iterations times the file's size in
  // bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
// Arg 1 runs the diploid file, Arg 0 the haploid one.
BENCHMARK(BM_ReadFromMemory)->ArgName("diploid")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReadFromFile(benchmark::State& state) {
  const std::string& text = fileText(state.range(0) != 0);
  char name[] = "/tmp/vurn_bench_XXXXXX";
  // mkstemp fills in the XXXXXX and opens a new file; it is written once, outside the loop.
  const int fd = mkstemp(name);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write a temporary file");
    return;
  }
  close(fd);
  SampleDataPtr rec = makeSampleData();
  for (auto _ : state) {
    state.PauseTiming();
    rec = makeSampleData();
    state.ResumeTiming();
    if (!readNexusFile(name, *rec, nullptr).ok)
      state.SkipWithError("the reader refused the file");
    benchmark::DoNotOptimize(rec->count[1][1][1]);
  }
  // The temporary file is removed after the last iteration.
  unlink(name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadFromFile)->ArgName("diploid")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
