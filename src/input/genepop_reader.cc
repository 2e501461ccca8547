// The Genepop reader.
#include "input/genepop_reader.h"

ReadOutcome readGenepop(DataInput&, SampleData&) {
  return faultAt(0, 0, "Genepop files cannot be read yet");
}
