// Tests of the fstat reader.
#include "input/fstat_reader.h"

#include <gtest/gtest.h>
