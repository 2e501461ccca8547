// The cores counted follow the affinity mask.
#include "base/cores.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

TEST(Cores, FollowTheAffinityMask) {
  EXPECT_GE(usableCores(), 1u);
#if defined(__linux__)
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(countUsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
  // Restricted to one of its CPUs, as `taskset -c N` does.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(countUsableCores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
#endif
}
