// The allele-count table reader.
#include "input/count_table_reader.h"

ReadOutcome readCountTable(DataInput&, SampleData&) {
  return faultAt(0, 0, "count tables cannot be read yet");
}
