// Tests of the genepop reader.
#include "input/genepop_reader.h"

#include <gtest/gtest.h>
