// The names that a data file gives to what the record only numbers: its
// populations, its loci and, at each locus, its alleles, all indexed from 1
// like the record (element 0 unused).
#pragma once

#include <string>
#include <vector>

struct DataNames {
  std::vector<std::string> populations{""};
  std::vector<std::string> loci{""};
  std::vector<std::vector<std::string>> alleles{{}};  // alleles[l][j]
};
