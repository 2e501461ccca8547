// The NEXUS reader: opens a file, reads its vurndata block into
// the sample record, and returns what it read or the first fault with its
// place.  It prints nothing: whoever calls it shows the progress and the
// fault in its own way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/data_input.h"
#include "input/read_outcome.h"
#include "input/sample_data.h"

// Reads the named data file into `rec`, fresh from makeSampleData.
// `progress` may be null.
ReadOutcome readNexusFile(const char* fileName, SampleData& rec,
                         ReadProgress* progress);

// The same from an open descriptor that is read to its end and not closed
// (standard input); `fileName` is what faults name.
ReadOutcome readNexusDescriptor(int fd, const char* fileName, SampleData& rec,
                               ReadProgress* progress);

// The same from an input already set up over the file (whose first bytes may
// already be at hand).
ReadOutcome readNexus(DataInput& in, const char* fileName, SampleData& rec,
                      ReadProgress* progress);

// The same from bytes already in memory; `fileName` is what faults name.
ReadOutcome readNexusBytes(const char* fileName, const unsigned char* data,
                          size_t size, SampleData& rec, ReadProgress* progress);
