// Reading the matrix in parts on several cores: whatever the places where
// the parts are guessed to start, the record, the names and the first fault
// (words and place) are those of one reader from start to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/cores.h"
#include "input/nexus_reader.h"
#include "input/matrix_walk.h"
#include "test_support.h"

namespace {

// Everything a reading gives, as text, so that two readings compare whole.
std::string describe(const ReadOutcome& o, const SampleData& d) {
  std::string s;
  if (!o.ok) {
    const ReadFault& f = o.fault;
    return "fault " + faultWords(f) + " at " + std::to_string(f.line) + ":" +
           std::to_string(f.column) + " a=" + std::to_string(f.a) + " b=" + std::to_string(f.b);
  }
  const MatrixSummary& m = o.summary;
  s += "summary " + std::to_string(m.npops) + " " + std::to_string(m.nloci) + " " +
       std::to_string(m.individuals) + "\n";
  for (size_t p = 1; p < o.names.populations.size(); ++p)
    s += "pop [" + o.names.populations[p] + "] " + std::to_string(o.individuals[p]) + "\n";
  for (int l = 1; l <= d.nloci; ++l) {
    s += "locus " + o.names.loci[size_t(l)] + ":";
    for (size_t j = 1; j < o.names.alleles[size_t(l)].size(); ++j) s += " " + o.names.alleles[size_t(l)][j];
    for (int p = 0; p <= d.npops; ++p) {
      s += " |";
      for (int j = 1; j <= d.nAlleles[l]; ++j) s += " " + std::to_string(d.count[p][l][j]);
    }
    s += "\n";
  }
  return s;
}

// Reads `text` from memory, or through the file at `path` when given, with
// parts guessed at `guesses` (none: parts as the size and the cores say,
// which for a small file is one reader).
std::string readWith(const std::string& text, const std::vector<uint64_t>& guesses,
                     const std::string& path = "") {
  setMatrixPartsForTests(guesses);
  Record rec;
  const ReadOutcome o =
      path.empty()
          ? readNexusBytes("data.nex", reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), *rec, nullptr)
          : readNexusFile(path.c_str(), *rec, nullptr);
  setMatrixPartsForTests({});
  return describe(o, *rec);
}

// A random vurndata file with the layouts users write: alleles together or
// apart, rows on one line or spread over two, labels on a line of their own
// or before the first row, trailing blanks, line ends with carriage returns,
// missing alleles, and populations beyond the declared number.
std::string randomFile(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const bool diploid = pick(0, 1);
  const int npops = pick(1, 4), nloci = pick(1, 5);
  const int written = npops + (pick(0, 9) == 0 ? 1 : 0);
  const std::string alleles = pick(0, 1) ? "AC" : "ACGT?xy";
  std::string s = "#nexus\nbegin vurndata;\ndimensions npops=" + std::to_string(npops) +
                  " nloci=" + std::to_string(nloci) + ";\nformat " +
                  (diploid ? "diploid separator=/" : "haploid") + " missing=?;\nlocusallelelabels\n";
  for (int l = 1; l <= nloci; ++l)
    s += std::to_string(l) + " L" + std::to_string(l) + (l < nloci ? ",\n" : ";\n");
  s += "matrix\n";
  const std::string eol = pick(0, 3) == 0 ? "\r\n" : "\n";
  for (int p = 1; p <= written; ++p) {
    s += (p > 1 ? eol : "") + std::string(pick(0, 1) ? "  " : "") + "pop " + std::to_string(p) + ":";
    s += pick(0, 2) == 0 ? " " : eol;
    const int rows = pick(1, 5);
    for (int i = 1; i <= rows; ++i) {
      s += "i" + std::to_string(i) + " ";
      const bool apart = pick(0, 1);
      for (int l = 1; l <= nloci; ++l) {
        const char a = alleles[size_t(pick(0, int(alleles.size()) - 1))];
        s += a;
        if (diploid) s += std::string("/") + alleles[size_t(pick(0, int(alleles.size()) - 1))];
        if (l < nloci) s += pick(0, 7) == 0 ? eol : (diploid || apart) ? " " : "";
      }
      if (i == rows) s += p == written ? ";" : ",";
      if (pick(0, 4) == 0) s += "\t ";
      if (i < rows) s += eol;
    }
  }
  return s + eol + "end;\n";
}

// A file changed in one to three bytes: removed, added or replaced by bytes
// that matter to the matrix.
std::string mutate(std::string s, std::mt19937& rng) {
  const std::string bytes = " \n\r\t,;:/?AC";
  const int n = std::uniform_int_distribution<int>(1, 3)(rng);
  for (int k = 0; k < n && !s.empty(); ++k) {
    const size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng);
    const char b = bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng)];
    switch (rng() % 3) {
      case 0: s.erase(at, 1); break;
      case 1: s.insert(at, 1, b); break;
      default: s[at] = b;
    }
  }
  return s;
}

// Every single guess and some pairs and triples, on random files and
// mutated ones: the same record or fault, and the guesses are taken often
// enough that the test means something.
TEST(MatrixParts, SameAsOneReaderWhereverThePartsStart) {
  std::mt19937 rng(20261212);
  const uint64_t addedBefore = matrixPartsAddedForTests();
  int files = 0, faults = 0;
  for (int round = 0; round < 50; ++round) {
    std::string text = randomFile(rng);
    if (round % 2) text = mutate(text, rng);
    const std::string want = readWith(text, {});
    ++files;
    faults += want.rfind("fault", 0) == 0;
    for (uint64_t g = 0; g <= text.size(); ++g)
      ASSERT_EQ(want, readWith(text, {g})) << "guess " << g << " in\n" << text;
    for (int k = 0; k < 20; ++k) {
      std::vector<uint64_t> gs(size_t(1 + rng() % 3));
      for (uint64_t& g : gs) g = rng() % (text.size() + 1);
      std::sort(gs.begin(), gs.end());
      ASSERT_EQ(want, readWith(text, gs)) << "guesses " << gs[0] << "... in\n" << text;
    }
  }
  // Most guesses of a well-formed file are taken; mutated files give faults.
  EXPECT_GT(matrixPartsAddedForTests() - addedBefore, uint64_t(files) * 20);
  EXPECT_GT(faults, files / 8);
}

// A file on disk is read by each part through its own offset: the same
// record, and a fault in a later part keeps its line and column.
TEST(MatrixParts, FileOnDiskReadInThreeParts) {
  std::mt19937 rng(7);
  std::string text = "#nexus\nbegin vurndata;\ndimensions npops=3 nloci=4;\n"
                     "format diploid separator=/ missing=?;\n"
                     "locusallelelabels\n1 a, 2 b, 3 c, 4 d;\nmatrix\n";
  for (int p = 1; p <= 3; ++p) {
    text += "pop" + std::to_string(p) + ":\n";
    for (int i = 1; i <= 2000; ++i) {
      text += "ind" + std::to_string(i);
      for (int l = 0; l < 4; ++l) text += std::string(" ") + "ACGT"[rng() % 4] + "/" + "ACGT"[rng() % 4];
      text += i == 2000 ? (p == 3 ? ";\n" : ",\n") : "\n";
    }
  }
  text += "end;\n";
  const uint64_t third = text.size() / 3;
  // The same with a wrong separator in the third population's 1500th row.
  std::string wrong = text;
  wrong[wrong.rfind("\nind1500 ") + 10] = '-';
  for (const bool broken : {false, true}) {
    const std::string& t = broken ? wrong : text;
    const std::string path = writeTempFile(t);
    const uint64_t addedBefore = matrixPartsAddedForTests();
    const std::string want = readWith(t, {});
    EXPECT_EQ(want, readWith(t, {third, 2 * third}, path));
    EXPECT_EQ(want, readWith(t, {third, 2 * third}));
    if (!broken) {
      EXPECT_EQ(matrixPartsAddedForTests() - addedBefore, 4u);  // two parts, twice
    } else {
      EXPECT_EQ(want, "fault incorrect separator - at 5510:9 a=0 b=0") << want;
    }
    std::remove(path.c_str());
  }
}

// A matrix of 20 MB is cut without being asked, on a machine of two cores
// or more, into the same record as one reader's.
TEST(MatrixParts, LargeMatrixIsCutByItself) {
  std::mt19937 rng(3);
  std::string text = "#nexus\nbegin vurndata;\ndimensions npops=4 nloci=20;\n"
                     "format haploid missing=?;\nlocusallelelabels\n";
  for (int l = 1; l <= 20; ++l) text += std::to_string(l) + " L" + std::to_string(l) + (l < 20 ? ", " : ";\n");
  text += "matrix\n";
  const int rows = 20000000 / 4 / 30;
  for (int p = 1; p <= 4; ++p) {
    text += "pop" + std::to_string(p) + ":\n";
    for (int i = 1; i <= rows; ++i) {
      text += "i" + std::to_string(i) + " ";
      for (int l = 0; l < 20; ++l) text += "ACGT?"[rng() % 5];
      text += i < rows ? "\n" : p < 4 ? ",\n" : ";\nend;\n";
    }
  }
  const uint64_t addedBefore = matrixPartsAddedForTests();
  const std::string cut = readWith(text, {});
  if (usableCores() >= 2) {
    EXPECT_GT(matrixPartsAddedForTests(), addedBefore);
  }
  EXPECT_EQ(cut, readWith(text, {kNoStop}));  // no part found: one reader
  EXPECT_EQ(cut.rfind("summary 4 20", 0), 0u) << cut.substr(0, 200);
}

}  // namespace
