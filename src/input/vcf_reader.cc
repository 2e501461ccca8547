// The VCF and BCF reader.
#include "input/vcf_reader.h"

ReadOutcome readVcf(const char*, const VcfOptions&, SampleData&) {
  return faultAt(0, 0, "VCF files cannot be read yet");
}

ReadOutcome readVcfBytes(const unsigned char*, size_t, const VcfOptions&, SampleData&) {
  return faultAt(0, 0, "VCF files cannot be read yet");
}
