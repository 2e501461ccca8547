// Writing counts as a vurndata file, and the table of the alleles' symbols.
#include "input/nexus_writer.h"

#include <algorithm>
#include <cstring>

const char kAlleleSymbols[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "!\"#$%&'()*+-.<=>@[\\]^_`{|}~";

namespace {

int printableSymbols() { return static_cast<int>(std::strlen(kAlleleSymbols)); }

// The character of allele number j (from 1).
char symbolOf(int j) {
  const int n = printableSymbols();
  return j <= n ? kAlleleSymbols[j - 1] : static_cast<char>(127 + j - n);
}

// A name as a label word: blanks, commas and semicolons would end it early,
// so they become underscores; an empty name becomes `fallback`.
std::string labelWord(const std::string& name, const std::string& fallback) {
  if (name.empty()) return fallback;
  std::string s = name;
  for (char& c : s)
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == ',' || c == ';') c = '_';
  return s;
}

// A name as a population label: a colon would end it early.
std::string populationLabel(const std::string& name, int p) {
  std::string s = name.empty() ? "pop" + std::to_string(p) : name;
  for (char& c : s)
    if (c == ':' || c == '\n' || c == '\r') c = '_';
  return s;
}

}  // namespace

int maxWrittenAlleles() { return printableSymbols() + 128; }

std::string writeNexus(const SampleData& d, const DataNames& names,
                       const std::vector<int64_t>& individuals, const MatrixSummary& summary,
                       const TextSink& nexus, const TextSink& table) {
  if (summary.mixedPloidy)
    return "the file holds haploid and diploid individuals, and a vurndata file holds one "
           "ploidy for every locus";
  for (int l = 1; l <= d.nloci; ++l)
    if (d.nAlleles[l] > maxWrittenAlleles())
      return "locus " + names.loci[static_cast<size_t>(l)] + " has " +
             std::to_string(d.nAlleles[l]) + " alleles, and a vurndata file tells at most " +
             std::to_string(maxWrittenAlleles()) + " apart";
  if (d.npops < 1 || d.nloci < 1) return "the file holds no population or no locus";
  // A count table knows no individuals: each copy is written as a haploid
  // individual of its own, which keeps every count.
  bool known = false;
  for (int p = 1; p <= d.npops; ++p) known = known || individuals[static_cast<size_t>(p)] > 0;
  const bool diploid = known && summary.ploidy == Ploidy::Diploid;
  const int ploidy = diploid ? 2 : 1;

  std::string s = "#nexus\nbegin vurndata;\ndimensions npops=" + std::to_string(d.npops) +
                  " nloci=" + std::to_string(d.nloci) + ";\n";
  s += diploid ? "format diploid missing=? separator=/;\n" : "format haploid missing=?;\n";
  s += "locusallelelabels\n";
  for (int l = 1; l <= d.nloci; ++l)
    s += std::to_string(l) + " " +
         labelWord(names.loci[static_cast<size_t>(l)], "L" + std::to_string(l)) +
         (l < d.nloci ? ",\n" : ";\n");
  s += "matrix\n";
  nexus(s);

  // Each locus deals its copies from a cursor over its alleles.
  struct Cursor {
    int j = 1;
    int64_t left = 0;
  };
  std::vector<Cursor> cursor(static_cast<size_t>(d.nloci) + 1);
  for (int p = 1; p <= d.npops; ++p) {
    int64_t rows = known ? individuals[static_cast<size_t>(p)] : 0;
    for (int l = 1; l <= d.nloci; ++l) {
      int64_t copies = 0;
      for (int j = 1; j <= d.nAlleles[l]; ++j) copies += d.count[p][l][j];
      rows = std::max(rows, (copies + ploidy - 1) / ploidy);
      Cursor& c = cursor[static_cast<size_t>(l)];
      c.j = 1;
      c.left = d.nAlleles[l] > 0 ? d.count[p][l][1] : 0;
    }
    rows = std::max<int64_t>(rows, 1);  // a population has at least one row
    s = populationLabel(names.populations[static_cast<size_t>(p)], p) + ":";
    for (int64_t i = 1; i <= rows; ++i) {
      s += " i" + std::to_string(i) + " ";
      for (int l = 1; l <= d.nloci; ++l) {
        Cursor& c = cursor[static_cast<size_t>(l)];
        for (int k = 0; k < ploidy; ++k) {
          while (c.left == 0 && c.j < d.nAlleles[l]) c.left = d.count[p][l][++c.j];
          if (c.left > 0) {
            s += symbolOf(c.j);
            --c.left;
          } else {
            s += '?';
          }
          if (diploid && k == 0) s += '/';
        }
        // Diploid genotypes and the last locus are words of their own.
        if (diploid && l < d.nloci) s += ' ';
        if (!diploid && l == d.nloci - 1) s += ' ';
      }
      if (i == rows) s += p == d.npops ? ";" : ",";
      s += "\n";
      if (s.size() >= (1 << 16)) {
        nexus(s);
        s.clear();
      }
    }
    nexus(s);
  }
  nexus("end;\n");

  table("locus\tsymbol\tallele\n");
  for (int l = 1; l <= d.nloci; ++l)
    for (int j = 1; j <= d.nAlleles[l]; ++j)
      table(names.loci[static_cast<size_t>(l)] + "\t" + std::string(1, symbolOf(j)) + "\t" +
            names.alleles[static_cast<size_t>(l)][static_cast<size_t>(j)] + "\n");
  return "";
}
