// Cores of the affinity mask: a cluster job given two CPUs of a 64-core
// node must not start 64 threads.
#include "base/cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

unsigned countUsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

unsigned usableCores() {
  static const unsigned cores = countUsableCores();
  return cores;
}
