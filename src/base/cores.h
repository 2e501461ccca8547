// How many cores the process may use for its threads.
#pragma once

// The CPUs of the process's affinity mask, which taskset, cpusets and batch
// schedulers (Slurm, for one) restrict, or the machine's cores where the
// mask cannot be read; at least 1.  Counted once.
unsigned usableCores();

// The same counted now, for the calling thread's mask (for tests).
unsigned countUsableCores();
