// vurn inspect FILE...: what each file was read as, so that a user can check
// it before trusting a number.
#pragma once

#include <string>
#include <vector>

#include "input/read_data.h"

// Prints, for each file, its populations with their sizes, its loci with
// their alleles and copies (per population with `counts`), the missing
// copies, and the warnings.  Returns the exit status.
int runInspect(const std::vector<std::string>& files, const ReadOptions& options, bool counts);
