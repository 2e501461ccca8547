// Tests of the vcf reader.
#include "input/vcf_reader.h"

#include <gtest/gtest.h>
