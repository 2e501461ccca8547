// The FSTAT reader.
#include "input/fstat_reader.h"

ReadOutcome readFstat(DataInput&, SampleData&) {
  return faultAt(0, 0, "FSTAT files cannot be read yet");
}
