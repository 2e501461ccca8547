// How much memory the process may hope to hold.
#pragma once

#include <cstdint>

// The least of the machine's physical memory, the address-space and data
// limits (ulimit -v, ulimit -d) and the memory limit of the process's
// control group (a container's or a batch job's, when it can be read), in
// bytes; UINT64_MAX when none can be read.  A request above it would only
// end in a refusal after swapping or growing for a long time, so callers
// give up on it at once.  Read once.
uint64_t memoryCeiling();

// The same read now (for tests).
uint64_t readMemoryCeiling();
