// The STRUCTURE reader.
#include "input/structure_reader.h"

ReadOutcome readStructure(DataInput&, const StructureLayout&, SampleData&) {
  return faultAt(0, 0, "STRUCTURE files cannot be read yet");
}
