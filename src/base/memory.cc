// The memory the process may use: a table of pairs of 20,000 populations
// would want tens of GB, and growing towards that only to be refused costs
// a minute of swapping; the ceiling lets it be refused up front.
#include "base/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__unix__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The bytes written in a control group's limit file (v2's memory.max, v1's
// memory.limit_in_bytes), or UINT64_MAX for "max", an absent file or
// anything else.
uint64_t cgroupLimit(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return UINT64_MAX;
  char text[64] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  uint64_t v = 0;
  size_t i = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t d = static_cast<uint64_t>(text[i] - '0');
    if (v > (UINT64_MAX - d) / 10) return UINT64_MAX;
    v = v * 10 + d;
  }
  return i > 0 && (i == n || text[i] == '\n') ? v : UINT64_MAX;
}

// The path of this process's group in /proc/self/cgroup on the line
// whose controllers field is `controllers` ("" for cgroup v2's "0::/PATH",
// "memory" for v1's "N:memory:/PATH"), or "" when there is none.
std::string ownCgroup(const char* controllers) {
  std::FILE* f = std::fopen("/proc/self/cgroup", "r");
  if (!f) return "";
  char line[4096];
  std::string path;
  while (std::fgets(line, sizeof line, f)) {
    const char* first = std::strchr(line, ':');
    const char* second = first ? std::strchr(first + 1, ':') : nullptr;
    if (!second || std::string(first + 1, second) != controllers) continue;
    path = second + 1;
    while (!path.empty() && path.back() == '\n') path.pop_back();
    break;
  }
  std::fclose(f);
  return path;
}

// The least of the limits of the process's own group (a batch job's) and
// of the hierarchy's root as the process sees it (a container's), under
// `root`, in the file `name`.
uint64_t groupLimit(const char* controllers, const std::string& root, const char* name) {
  uint64_t limit = cgroupLimit((root + "/" + name).c_str());
  const std::string group = ownCgroup(controllers);
  if (!group.empty() && group != "/")
    limit = std::min(limit, cgroupLimit((root + group + "/" + name).c_str()));
  return limit;
}

}  // namespace

uint64_t readMemoryCeiling() {
  uint64_t ceiling = UINT64_MAX;
#if defined(__unix__)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0)
    ceiling = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
  for (const int which : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit r;
    if (getrlimit(which, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
      ceiling = std::min<uint64_t>(ceiling, static_cast<uint64_t>(r.rlim_cur));
  }
  ceiling = std::min(ceiling, groupLimit("", "/sys/fs/cgroup", "memory.max"));
  ceiling = std::min(ceiling,
                     groupLimit("memory", "/sys/fs/cgroup/memory", "memory.limit_in_bytes"));
#endif
  return ceiling;
}

uint64_t memoryCeiling() {
  static const uint64_t ceiling = readMemoryCeiling();
  return ceiling;
}
