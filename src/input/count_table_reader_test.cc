// Tests of the count table reader.
#include "input/count_table_reader.h"

#include <gtest/gtest.h>
