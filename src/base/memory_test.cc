#include "base/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The ceiling is never above the machine's memory, and follows a data
// limit set on the process (as `ulimit -d` or a batch scheduler would).
TEST(MemoryCeiling, FollowsTheMachineAndTheLimits) {
  const uint64_t machine =
      static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  EXPECT_LE(readMemoryCeiling(), machine);
  EXPECT_GT(readMemoryCeiling(), uint64_t{1} << 20);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit r;
    getrlimit(RLIMIT_DATA, &r);
    const rlim_t limit = rlim_t{3} << 30;
    if (r.rlim_max != RLIM_INFINITY && r.rlim_max < limit) _exit(2);
    r.rlim_cur = limit;
    if (setrlimit(RLIMIT_DATA, &r) != 0) _exit(2);
    _exit(readMemoryCeiling() <= limit ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the data limit cannot be set here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
