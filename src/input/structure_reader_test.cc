// Tests of the structure reader.
#include "input/structure_reader.h"

#include <gtest/gtest.h>
