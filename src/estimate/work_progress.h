// How a long computation tells its caller how far it has gone, so that the
// caller can show it; the core itself never prints.
#pragma once

#include <cstdint>

class WorkProgress {
 public:
  virtual ~WorkProgress() = default;
  // `done` of `total` steps of `what` ("pairs", "replicates", ...) are
  // finished.  Called often, from the caller's thread only: keep it cheap.
  virtual void advanced(const char* what, int64_t done, int64_t total) = 0;
};
