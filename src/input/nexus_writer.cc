// Writing counts as a vurndata file, and the table of the alleles' symbols.
#include "input/nexus_writer.h"

#include <algorithm>
#include <cstring>

#include "input/data_input.h"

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

// The rows of population p in the file: its individuals when the reader
// knew them, or as many as its copies at its fullest locus need, and at
// least one.
int64_t rowsOf(const SampleData& d, const std::vector<int64_t>& individuals, bool known,
               int ploidy, int p) {
  int64_t rows = known ? individuals[static_cast<size_t>(p)] : 0;
  for (int l = 1; l <= d.nloci; ++l) {
    int64_t copies = 0;
    for (int j = 1; j <= d.nAlleles[l]; ++j) copies += d.count[p][l][j];
    rows = std::max(rows, (copies + ploidy - 1) / ploidy);
  }
  return std::max<int64_t>(rows, 1);
}

// Whether the individuals are known, so that their ploidy is.
bool individualsKnown(const SampleData& d, const std::vector<int64_t>& individuals) {
  for (int p = 1; p <= d.npops; ++p)
    if (individuals[static_cast<size_t>(p)] > 0) return true;
  return false;
}

// Decimal digits of 1, 2, ..., n written one after another.
uint64_t digitsUpTo(int64_t n) {
  uint64_t sum = 0;
  int64_t from = 1;
  for (uint64_t digits = 1; from <= n; ++digits, from *= 10) {
    const int64_t to = from > INT64_MAX / 10 ? n : std::min(n, from * 10 - 1);
    sum += digits * static_cast<uint64_t>(to - from + 1);
    if (to == n) break;
  }
  return sum;
}

std::string header(const SampleData& d, const DataNames& names, bool diploid) {
  std::string s = "#nexus\nbegin vurndata;\ndimensions npops=" + std::to_string(d.npops) +
                  " nloci=" + std::to_string(d.nloci) + ";\n";
  s += diploid ? "format diploid missing=? separator=/;\n" : "format haploid missing=?;\n";
  s += "locusallelelabels\n";
  for (int l = 1; l <= d.nloci; ++l)
    s += std::to_string(l) + " " +
         labelWord(names.loci[static_cast<size_t>(l)], "L" + std::to_string(l)) +
         (l < d.nloci ? ",\n" : ";\n");
  s += "matrix\n";
  return s;
}

// Why the record cannot be written so that it reads back the same, or an
// empty text.
std::string unwritable(const SampleData& d, const DataNames& names,
                       const MatrixSummary& summary) {
  if (summary.mixedPloidy)
    return "the file holds haploid and diploid individuals, and a vurndata file holds one "
           "ploidy for every locus";
  for (int l = 1; l <= d.nloci; ++l)
    if (d.nAlleles[l] > maxWrittenAlleles())
      return "locus " + names.loci[static_cast<size_t>(l)] + " has " +
             std::to_string(d.nAlleles[l]) + " alleles, and a vurndata file tells at most " +
             std::to_string(maxWrittenAlleles()) + " apart";
  if (d.npops < 1 || d.nloci < 1) return "the file holds no population or no locus";
  // A label is read back as one text of at most MAXTEXTLENGTH characters,
  // its "," or ":" included.
  const auto tooLong = [](const char* what, const std::string& name) {
    return std::string(what) + " " + name.substr(0, LABELSIZE - 1) + "... is " +
           std::to_string(name.size()) + " characters long, and a vurndata file holds names of " +
           "at most " + std::to_string(MAXTEXTLENGTH - 1);
  };
  for (int l = 1; l <= d.nloci; ++l)
    if (names.loci[static_cast<size_t>(l)].size() >= MAXTEXTLENGTH)
      return tooLong("the locus name", names.loci[static_cast<size_t>(l)]);
  for (int p = 1; p <= d.npops; ++p)
    if (names.populations[static_cast<size_t>(p)].size() >= MAXTEXTLENGTH)
      return tooLong("the population name", names.populations[static_cast<size_t>(p)]);
  return "";
}

}  // namespace

uint64_t nexusSize(const SampleData& d, const DataNames& names,
                   const std::vector<int64_t>& individuals, const MatrixSummary& summary) {
  if (d.npops < 1 || d.nloci < 1) return 0;
  const bool known = individualsKnown(d, individuals);
  const bool diploid = known && summary.ploidy == Ploidy::Diploid;
  const int ploidy = diploid ? 2 : 1;
  const uint64_t nloci = static_cast<uint64_t>(d.nloci);
  // A row's genotypes: "a/b" and a blank between loci, or one character a
  // locus and a blank before the last.
  const uint64_t body = diploid ? 3 * nloci + (nloci - 1) : nloci + (nloci >= 2 ? 1 : 0);
  uint64_t size = header(d, names, diploid).size() + std::string("end;\n").size();
  for (int p = 1; p <= d.npops; ++p) {
    const int64_t rows = rowsOf(d, individuals, known, ploidy, p);
    size += populationLabel(names.populations[static_cast<size_t>(p)], p).size() + 1;
    // " i<number> ", the genotypes and a line feed a row; "," or ";" after
    // the last.
    size += static_cast<uint64_t>(rows) * (3 + body + 1) + digitsUpTo(rows) + 1;
  }
  return size;
}

int maxWrittenAlleles() { return printableSymbols() + 128; }

std::string writeNexus(const SampleData& d, const DataNames& names,
                       const std::vector<int64_t>& individuals, const MatrixSummary& summary,
                       const TextSink& nexus, const TextSink& table) {
  if (std::string why = unwritable(d, names, summary); !why.empty()) return why;
  // A count table knows no individuals: each copy is written as a haploid
  // individual of its own, which keeps every count.
  const bool known = individualsKnown(d, individuals);
  const bool diploid = known && summary.ploidy == Ploidy::Diploid;
  const int ploidy = diploid ? 2 : 1;
  std::string s = header(d, names, diploid);
  nexus(s);

  // Each locus deals its copies from a cursor over its alleles.
  struct Cursor {
    int j = 1;
    int64_t left = 0;
  };
  std::vector<Cursor> cursor(static_cast<size_t>(d.nloci) + 1);
  for (int p = 1; p <= d.npops; ++p) {
    const int64_t rows = rowsOf(d, individuals, known, ploidy, p);
    for (int l = 1; l <= d.nloci; ++l) {
      Cursor& c = cursor[static_cast<size_t>(l)];
      c.j = 1;
      c.left = d.nAlleles[l] > 0 ? d.count[p][l][1] : 0;
    }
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
