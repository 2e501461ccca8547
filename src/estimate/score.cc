// The score and the variance of theta, summed in a fixed order.
//
// Written literally, every allele copy costs one division and one addition
// at every trial theta.  The result here is the same to the last bit, with
// far less work:
//
// - The term 1/(theta + k*r) depends only on the locus, the allele and k, so
//   each is formed once per call and shared by all populations.  The sample
//   sum B of a population is the sum of the first n terms 1/(theta + k)
//   added in order from 0, so one running sum serves every population and
//   locus.
//
// - The allele sum A of a population continues one running sum from allele
//   to allele, so each population must still see every one of its terms
//   added in order.  While that running sum s stays within one binade
//   [2^e, 2^(e+1)), every representable value is a multiple of
//   u = 2^(e-52), and s + t rounds to s plus t rounded to a multiple of u:
//   the rounded increment does not depend on s (unless t/u lies exactly
//   halfway between two multiples).  So one table per binade of the
//   increments' running totals, shared by every population whose sum lies in
//   that binade, gives the sum after any run of terms with one subtraction.
//   Each population looks up how far it can go before its sum would leave
//   the binade, and adds the term that takes it out in floating point.
//
// - Where counts are small, sums cross binades every few terms and the
//   lookups cost more than the additions they save.  There the populations
//   run side by side in vector lanes instead, each lane adding its own
//   population's terms in order and exactly nothing once its count is
//   reached.  Each window of terms takes whichever way a rough cost
//   estimate prefers; both give the same bits.
//
// - Loci are independent: they are shared between threads, and each
//   population and locus difference A - B is added to the total in the
//   original order afterwards.
//
// The plain loops these must equal, bit for bit, are in score_reference.h;
// the walk is in binade_walk.cc, the vector kernels in score_kernels.cc and
// the choice of kernels in score_dispatch.cc.
//
// An evaluation allocates nothing and cannot throw once prepareScore has
// sized the calling thread's working space for the record, and a helper
// thread that cannot be started leaves its loci to the threads that did
// start (the calling thread at least).
#include "estimate/score.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/cores.h"
#include "estimate/score_internal.h"

using namespace score_detail;

namespace {

// Per-thread working space.  The arrays indexed by population are sized by
// the record when the workspace is prepared.
struct Scratch {
  double t[kWindow + kMaxLanes];  // groups of increments may read a little past
  BinadeTable table;
  std::vector<Lane> lanes;          // [population]
  std::vector<double> sum;          // allele sum A of each population
  std::vector<double> laneSum;      // the same, side by side (padded)
  std::vector<double> laneCount;
  std::vector<int> laneOf;          // population in each lane
  std::vector<int32_t> count;       // the locus's counts, [allele * (npops + 1) + population]
};

// Which way to walk a window, by a rough estimate of the cost of each, in
// vector additions: side by side, one per step and vector of populations;
// on the binade tables, about kCrossingCost for each binade a sum crosses,
// guessed from the exponents of the sum before and after the window, plus
// kWalkCost for each population.
// Both are rough counts of operations (a crossing: the table's reset, an
// interpolated search and one addition in floating point; a population:
// its lane's setup and its first search), not fitted; a wrong guess costs
// time, never bits, since both walks give the same sums.
constexpr double kCrossingCost = 50;
constexpr double kWalkCost = 50;

// The biased exponent field of x.
inline int exponentOf(double x) { return static_cast<int>((bitsOf(x) >> 52) & 0x7ff); }

// The allele sums A of every population at locus l, into a[pop].
template <bool kSquared>
void alleleSums(double th, const SampleData& d, const AlleleFreqTable& p,
                int l, double* a, Scratch& w) {
  const Kernels& kern = scoreKernels();
  double* sum = w.sum.data();
  // The counts of each population lie apart in the record; all of this
  // locus's are copied at once, by allele.
  const int alleles = d.nAlleles[l];
  const size_t stride = static_cast<size_t>(d.npops) + 1;
  for (int pop = 1; pop <= d.npops; ++pop) {
    sum[pop] = 0;
    const int32_t* row = d.count[pop][l];
    for (int j = 1; j <= alleles; ++j) w.count[j * stride + pop] = row[j];
  }
  for (int j = 1; j <= alleles; ++j) {
    const int32_t* count = &w.count[j * stride];
    int32_t most = 0;
    for (int pop = 1; pop <= d.npops; ++pop) most = std::max(most, count[pop]);
    if (most < 1) continue;  // its frequency is not read
    const double r = 1.0 / static_cast<double>(p.freq[l][j]);
    for (int32_t w0 = 0; w0 < most;) {
      const int len = static_cast<int>(std::min<int32_t>(kWindow, most - w0));
      (kSquared ? kern.varianceTerms : kern.scoreTerms)(th, w0, r, len, w.t);
      // The populations that still have copies, and how many in this window.
      int live = 0;
      int64_t copies = 0;
      double before = 0;  // the sums so far, added up
      for (int pop = 1; pop <= d.npops; ++pop) {
        const int32_t c = count[pop];
        if (c <= w0) continue;
        const int m = static_cast<int>(std::min<int32_t>(c - w0, len));
        w.lanes[live++] = Lane{sum[pop], &sum[pop], 0, m};
        copies += m;
        before += sum[pop];
      }
      // Binades crossed by an average population: the terms fall with k, so
      // the trapezoid over-estimates their sum.
      const double mean = static_cast<double>(copies) / live;
      const double s0 = before / live;
      const double s1 = s0 + 0.5 * mean * (w.t[0] + w.t[static_cast<int>(mean) - 1]);
      const int from = exponentOf(s0 > 0 ? s0 : w.t[0]);
      const int crossed = std::max(0, std::min(exponentOf(s1) - from, 64));
      const bool sideBySide =
          scoreWalkForTests ? scoreWalkForTests == 1
                            : mean / kern.width < kCrossingCost * crossed + kWalkCost;
      if (sideBySide) {
        // Lanes in order of falling count, by buckets of similar counts, so
        // that each block's counts are close.
        int shift = 0;
        while ((len >> shift) >= 64) ++shift;
        int start[65] = {0};
        for (int i = 0; i < live; ++i) ++start[64 - (w.lanes[i].end >> shift)];
        for (int b = 0, at = 0; b <= 64; ++b) {
          const int here = start[b];
          start[b] = at;
          at += here;
        }
        for (int i = 0; i < live; ++i) {
          const int at = start[64 - (w.lanes[i].end >> shift)]++;
          w.laneOf[at] = static_cast<int>(w.lanes[i].out - sum);
          w.laneSum[at] = w.lanes[i].s;
          w.laneCount[at] = w.lanes[i].end;
        }
        // Padding lanes repeat the last count, so they add no steps.
        int n = live;
        for (; n % kLanePad; ++n) {
          w.laneSum[n] = 0;
          w.laneCount[n] = w.laneCount[live - 1];
        }
        kern.sideBySide(w.t, w.laneSum.data(), w.laneCount.data(), n);
        for (int i = 0; i < live; ++i) sum[w.laneOf[i]] = w.laneSum[i];
      } else {
        advanceLanes(w.t, w.lanes.data(), live, w.table);
      }
      w0 += len;
    }
  }
  for (int pop = 1; pop <= d.npops; ++pop) a[pop] = sum[pop];
}

// The sample sums B: for every population and locus with n copies, the first
// n terms 1/(theta + k) added in order from 0, into b[pop * (nloci + 1) + l].
// The populations and loci are put in order of sample size by a radix sort,
// 11 bits of the size above the least at a time; `order` and `spare` have
// room for every population and locus.
template <bool kSquared>
void sampleSums(double th, const SampleData& d, const SampleSizeTable& n,
                double* b, uint64_t* order, uint64_t* spare) {
  size_t used = 0;  // order[]: sample size << 32 | pop * (nloci + 1) + locus
  int32_t least = INT32_MAX, most = 0;
  const uint64_t stride = static_cast<uint64_t>(d.nloci) + 1;
  for (int pop = 1; pop <= d.npops; ++pop) {
    for (int l = 1; l <= d.nloci; ++l) {
      const int32_t size = n.size[pop][l];
      const uint64_t at = pop * stride + static_cast<uint64_t>(l);
      if (size < 1) {
        b[at] = 0;
      } else {
        order[used++] = static_cast<uint64_t>(size) << 32 | at;
        least = std::min(least, size);
        most = std::max(most, size);
      }
    }
  }
  // 11 bits: 2048 counters fit in the first level of cache, and three
  // passes sort any 32-bit size.
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigits = 1u << kDigitBits;
  const uint32_t spread = static_cast<uint32_t>(most - std::min(least, most));
  for (int shift = 0; shift == 0 || (shift < 32 && (spread >> shift) != 0);
       shift += kDigitBits) {
    auto digit = [&](uint64_t key) {
      return ((static_cast<uint32_t>(key >> 32) - static_cast<uint32_t>(least)) >> shift) &
             (kDigits - 1);
    };
    size_t at[kDigits] = {};
    for (size_t i = 0; i < used; ++i) ++at[digit(order[i])];
    for (size_t v = 0, run = 0; v < kDigits; ++v) {
      const size_t here = at[v];
      at[v] = run;
      run += here;
    }
    for (size_t i = 0; i < used; ++i) spare[at[digit(order[i])]++] = order[i];
    std::swap(order, spare);
  }
  double sum = 0;
  int32_t k = 0;
  for (size_t i = 0; i < used; ++i) {
    const uint64_t key = order[i];
    const int32_t size = static_cast<int32_t>(key >> 32);
    for (; k < size; ++k) sum += term<kSquared>(th, k, 1.0);
    b[key & 0xffffffffu] = sum;
  }
}

// Work shared out over the loci.
struct Job {
  double th;
  const SampleData* d;
  const AlleleFreqTable* p;
  double* a;  // a[l * (npops + 1) + pop]
  std::atomic<int> next{1};
};

// Threads that share the loci, the calling thread included: a bound on the
// fixed arrays of workspaces, above the cores of the machines we run on.
constexpr int kMaxThreads = 8;

// The working space of an evaluation, sized by the record: the score and
// variance of one thread reuse it from call to call, so an evaluation
// allocates nothing once the first one for a record of that size is done.
struct Workspace {
  std::vector<double> a;       // allele sums, [locus * (npops + 1) + population]
  std::vector<double> b;       // sample sums, [population * (nloci + 1) + locus]
  std::vector<uint64_t> order;  // sample sizes in order
  std::vector<uint64_t> spare;
  Scratch scratch[kMaxThreads];  // one per thread of the evaluation
};

// Each thread that evaluates has a workspace of its own.
thread_local std::unique_ptr<Workspace> threadWorkspace;

// The calling thread's workspace, grown to fit `d`.  May throw
// std::bad_alloc, or std::length_error when a population and locus cannot
// be numbered in 32 bits.
Workspace& workspaceFor(const SampleData& d) {
  if (!threadWorkspace) threadWorkspace.reset(new Workspace);
  Workspace& ws = *threadWorkspace;
  const size_t pops = static_cast<size_t>(d.npops) + 1;
  const size_t loci = static_cast<size_t>(d.nloci) + 1;
  if (pops * loci > UINT32_MAX) throw std::length_error("too many populations and loci");
  auto grow = [](auto& v, size_t n) {
    if (v.size() < n) v.resize(n);
  };
  grow(ws.a, pops * loci);
  grow(ws.b, pops * loci);
  grow(ws.order, pops * loci);
  grow(ws.spare, pops * loci);
  int32_t alleles = 0;
  for (int l = 1; l <= d.nloci; ++l) alleles = std::max(alleles, d.nAlleles[l]);
  for (Scratch& w : ws.scratch) {
    grow(w.lanes, pops);
    grow(w.sum, pops);
    grow(w.laneSum, pops + kLanePad);
    grow(w.laneCount, pops + kLanePad);
    grow(w.laneOf, pops);
    grow(w.count, (static_cast<size_t>(alleles) + 1) * pops);
  }
  return ws;
}

// What one thread works with: the shared job and its own scratch.
struct Worker {
  Job* job;
  Scratch* w;
};

template <bool kSquared>
void work(const Worker& worker) {
  Job* job = worker.job;
  const size_t stride = static_cast<size_t>(job->d->npops) + 1;
  for (;;) {
    const int l = job->next.fetch_add(1);
    if (l > job->d->nloci) break;
    alleleSums<kSquared>(job->th, *job->d, *job->p, l, job->a + l * stride, *worker.w);
  }
}

template <bool kSquared>
void* helperMain(void* arg) {
  work<kSquared>(*static_cast<const Worker*>(arg));
  return nullptr;
}

// Processors to share the loci between, at most kMaxThreads; looked up once.
const int hardwareThreads = static_cast<int>(
    std::min<unsigned>(usableCores(), kMaxThreads));

// How many threads a record deserves: one unless there are enough copies to
// repay starting another.
int threadsFor(const SampleData& d) {
  int64_t copies = 0;
  for (int pop = 1; pop <= d.npops; ++pop)
    for (int l = 1; l <= d.nloci; ++l)
      for (int j = 1; j <= d.nAlleles[l]; ++j) copies += std::max(d.count[pop][l][j], 0);
  // Starting and joining a thread costs tens of microseconds, about what
  // 200,000 copies' terms take to sum.
  if (copies < 200000) return 1;
  return hardwareThreads;
}

// Fills ws.a with the allele sums and ws.b with the sample sums.
template <bool kSquared>
void allSums(Workspace& ws, float theta, const SampleData& d, const SampleSizeTable& n,
             const AlleleFreqTable& p) {
  Job job;
  job.th = theta;
  job.d = &d;
  job.p = &p;
  job.a = ws.a.data();
  const int threads = std::min(threadsFor(d), std::max(d.nloci, 1));
  Worker workers[kMaxThreads];
  pthread_t helpers[kMaxThreads];
  int started = 0;  // helpers[0..started) run workers[1..started]
  for (int i = 0; i < threads; ++i) workers[i] = Worker{&job, &ws.scratch[i]};
  for (int i = 1; i < threads; ++i) {
    if (pthread_create(&helpers[started], nullptr, helperMain<kSquared>,
                       &workers[started + 1]) != 0)
      break;  // the loci go to the threads already running
    ++started;
  }
  sampleSums<kSquared>(theta, d, n, ws.b.data(), ws.order.data(), ws.spare.data());
  work<kSquared>(workers[0]);
  for (int i = 0; i < started; ++i) pthread_join(helpers[i], nullptr);
}

}  // namespace

bool prepareScore(const SampleData& d) {
  try {
    workspaceFor(d);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

double thetaScore(float theta, const SampleData& d, const SampleSizeTable& n,
                  const AlleleFreqTable& p) {
  double total = 0;
  if (d.npops < 1 || d.nloci < 1) return total;
  Workspace& ws = workspaceFor(d);
  allSums<false>(ws, theta, d, n, p);
  const size_t pops = static_cast<size_t>(d.npops) + 1;
  const size_t loci = static_cast<size_t>(d.nloci) + 1;
  for (size_t pop = 1; pop < pops; ++pop)
    for (size_t l = 1; l < loci; ++l) total += ws.a[l * pops + pop] - ws.b[pop * loci + l];
  return total;
}

double thetaVariance(float theta, const SampleData& d,
                     const SampleSizeTable& n, const AlleleFreqTable& p) {
  double total = 0;
  if (d.npops >= 1 && d.nloci >= 1) {
    Workspace& ws = workspaceFor(d);
    allSums<true>(ws, theta, d, n, p);
    const size_t pops = static_cast<size_t>(d.npops) + 1;
    const size_t loci = static_cast<size_t>(d.nloci) + 1;
    for (size_t pop = 1; pop < pops; ++pop)
      for (size_t l = 1; l < loci; ++l) total += ws.b[pop * loci + l] - ws.a[l * pops + pop];
  }
  return -1.0 / total;
}
