// The FSTAT reader: the first line's four numbers, the locus names, then the
// rows of genotypes, counted into a CountBuilder line by line.
#include "input/fstat_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/count_builder.h"
#include "input/line_reader.h"

namespace {

// Where an allele is first seen in a matrix written population by
// population: the lowest population number that shows a copy, and the first
// copy of the locus there in the order of the rows.
struct FirstSeen {
  int64_t pop = 0;
  int64_t copy = 0;  // 2 * row + 0 or 1
  bool operator<(const FirstSeen& o) const {
    return pop != o.pop ? pop < o.pop : copy < o.copy;
  }
};

// The builder's allele numbers by allele number at each locus, one table
// per locus grown to the highest number seen (below 1000), and where each
// allele is first seen.  The builder looks names up through a map keyed by
// strings, which may allocate on every lookup; the reader asks it only for
// an allele new at its locus.
class AlleleNumbers {
 public:
  void addLocus() { loci_.emplace_back(); }

  // The number of allele `value` (above 0, below 1000) at locus l, whose
  // copy is seen at `seen`.
  int32_t number(CountBuilder& b, int32_t l, uint32_t value, FirstSeen seen) {
    Locus& locus = loci_[static_cast<size_t>(l - 1)];
    std::vector<uint16_t>& t = locus.byValue;
    if (value < t.size() && t[value] != 0) {
      const int32_t j = t[value];
      FirstSeen& first = locus.first[static_cast<size_t>(j - 1)];
      if (seen < first) first = seen;
      return j;
    }
    if (value >= t.size()) t.resize(value + 1, 0);
    char name[12];
    const auto written = std::to_chars(name, name + sizeof name, value);
    const int32_t j = b.allele(l, std::string_view(name, static_cast<size_t>(written.ptr - name)));
    t[value] = static_cast<uint16_t>(j);  // at most 999 alleles of 3 digits
    if (locus.first.size() < static_cast<size_t>(j)) locus.first.resize(static_cast<size_t>(j));
    locus.first[static_cast<size_t>(j - 1)] = seen;
    return j;
  }

  // Where allele `name` (as number() names it) of locus l is first seen.
  FirstSeen firstSeen(int32_t l, std::string_view name) const {
    const Locus& locus = loci_[static_cast<size_t>(l - 1)];
    uint32_t value = 0;
    for (char c : name) value = value * 10 + static_cast<uint32_t>(c - '0');
    return locus.first[static_cast<size_t>(locus.byValue[value] - 1)];
  }

 private:
  struct Locus {
    std::vector<uint16_t> byValue;  // builder's number by allele number, 0: none yet
    std::vector<FirstSeen> first;   // [builder's number - 1]
  };
  std::vector<Locus> loci_;
};

// One reading of a file: each step returns false at a fault, which it
// leaves in fault_ with its place.
class FstatReader {
 public:
  explicit FstatReader(DataInput& in) : in_(in), lines_(in) {}
  // The whole file into `rec`: what was read, or the first fault.
  ReadOutcome read(SampleData& rec);

 private:
  // The next line that is not blank; false at the end of the input (ended_)
  // or at a fault.
  bool nextLine(std::string_view& line);
  // The first line's four numbers.
  bool readHeader();
  // The nl locus names, one word per line.
  bool readLocusNames();
  // One individual's row, counted.
  bool readRow(std::string_view line);
  // After the last row: every population declared has one.
  bool checkPopulations();
  void numericOrder(SampleData& rec, ReadOutcome& r) const;
  // A fault in the line last read, at `column`.
  bool fail(uint64_t column, std::string words) {
    fault_ = faultAt(lines_.number(), column, std::move(words));
    return false;
  }
  // A fault at the end of the input.
  bool failAtEnd(std::string words) {
    const SourcePlace at = placeOf(in_, offsetOf(in_, in_.end));
    fault_ = faultAt(at.line, at.column, std::move(words));
    return false;
  }
  const std::string& locusName(int32_t l) const {
    return b_.names().loci[static_cast<size_t>(l)];
  }

  DataInput& in_;
  LineReader lines_;
  CountBuilder b_;
  AlleleNumbers numbers_;
  ReadOutcome fault_;
  bool ended_ = false;  // the input has no more lines

  // The first line: where it stands, and what it declares.
  uint64_t headerLine_ = 0, headerColumn_ = 0;
  int64_t npops_ = 0, nloci_ = 0, highest_ = 0, digits_ = 0;
  uint32_t copyBase_ = 0;  // 10^digits_: splits a genotype into its copies

  int64_t rows_ = 0;
  // The builder numbers populations as they first appear; the file's
  // numbers of them, and the way back from a file's number.
  std::vector<int32_t> fileNumbers_;
  std::unordered_map<int64_t, int32_t> byFileNumber_;
  int64_t lastFileNumber_ = 0;  // rows of a population usually come together
  bool rowsInOrder_ = true;     // of their population numbers, so far
  int32_t lastPop_ = 0;
};

bool FstatReader::nextLine(std::string_view& line) {
  std::string why;
  if (lines_.nextFilled(line, why)) return true;
  ended_ = why.empty() || lines_.ioError();
  return why.empty() ? false : fail(1, std::move(why));
}

bool FstatReader::readHeader() {
  static const char kFour[] =
      "an FSTAT file begins with four numbers: populations, loci, highest allele number "
      "and digits per allele";
  std::string_view line;
  if (!nextLine(line)) {
    if (!ended_ || lines_.ioError()) return false;
    return failAtEnd(std::string("the file is empty, but ") + kFour);
  }
  headerLine_ = lines_.number();
  static const char* const kWhat[] = {"the number of populations", "the number of loci",
                                      "the highest allele number",
                                      "the number of digits per allele"};
  int64_t* const value[] = {&npops_, &nloci_, &highest_, &digits_};
  size_t at = 0, start = 0, lastEnd = 0;
  int words = 0;
  for (std::string_view w; !(w = nextField(line, &at, &start)).empty(); lastEnd = at) {
    if (++words > 4) {
      while (!nextField(line, &at).empty()) ++words;
      return fail(start + 1, "the first line holds " + std::to_string(words) + " words, but " +
                                 kFour);
    }
    if (words == 1) headerColumn_ = start + 1;
    const std::string what = kWhat[words - 1];
    if (!allDigits(w)) return fail(start + 1, what + " must be a whole number, not " + shownWord(w));
    const int64_t v = wholeValue(w);
    if (words == 4 && (v < 1 || v > 3))
      return fail(start + 1, what + " must be 1, 2 or 3, not " + shownWord(w));
    if (v < 1 || v > INT32_MAX)
      return fail(start + 1, what + " must be from 1 to 2147483647, not " + shownWord(w));
    *value[words - 1] = v;
  }
  if (words < 4)
    return fail(lastEnd + 1, "the first line holds " + counted(words, "word", "words") +
                                 ", but " + kFour);
  copyBase_ = digits_ == 1 ? 10 : digits_ == 2 ? 100 : 1000;
  return true;
}

bool FstatReader::readLocusNames() {
  std::string_view line;
  while (b_.loci() < nloci_) {
    if (!nextLine(line)) {
      if (!ended_ || lines_.ioError()) return false;
      return failAtEnd("the file ends after " +
                       counted(b_.loci(), "locus name", "locus names") +
                       ", but the first line declares " + counted(nloci_, "locus", "loci"));
    }
    size_t at = 0, start = 0;
    const std::string_view name = nextField(line, &at, &start);
    if (!nextField(line, &at).empty()) {
      int64_t words = 2;
      while (!nextField(line, &at).empty()) ++words;
      // Most often the locus names are fewer than declared, and this is
      // the first row.
      return fail(start + 1, "the name of locus " + std::to_string(b_.loci() + 1) +
                                 " (of the " + std::to_string(nloci_) +
                                 " declared on the first line) must be one word, but this "
                                 "line holds " + std::to_string(words));
    }
    b_.addLocus(std::string(name));
    numbers_.addLocus();
  }
  return true;
}

// One row: a population's number, then a genotype per locus.
bool FstatReader::readRow(std::string_view line) {
  ++rows_;
  size_t at = 0, start = 0;
  const std::string_view number = nextField(line, &at, &start);
  if (!allDigits(number))
    return fail(start + 1, "population number " + shownWord(number) + " in row " +
                               std::to_string(rows_) + " is not a whole number");
  const int64_t q = wholeValue(number);
  if (q < 1)
    return fail(start + 1, "population number " + shownWord(number) + " in row " +
                               std::to_string(rows_) + " must be at least 1");
  if (q > npops_)
    return fail(start + 1, "population number " + shownWord(number) + " in row " +
                               std::to_string(rows_) + " is above " + std::to_string(npops_) +
                               ", the number of populations declared on the first line");
  if (q != lastFileNumber_) {
    rowsInOrder_ = rowsInOrder_ && q > lastFileNumber_;
    // Looked up before it is added: emplace would allocate a node each time.
    auto it = byFileNumber_.find(q);
    if (it == byFileNumber_.end()) {
      it = byFileNumber_.emplace(q, b_.addPopulation(std::to_string(q))).first;
      fileNumbers_.push_back(static_cast<int32_t>(q));
    }
    lastFileNumber_ = q;
    lastPop_ = it->second;
  }
  const int32_t p = lastPop_;

  const size_t maxDigits = 2 * static_cast<size_t>(digits_);
  int32_t l = 0;
  size_t lastEnd = at;
  for (std::string_view w; !(w = nextField(line, &at, &start)).empty(); lastEnd = at) {
    if (++l > nloci_) {
      int64_t written = l;
      while (!nextField(line, &at).empty()) ++written;
      return fail(start + 1, "row " + std::to_string(rows_) + " has " +
                                 counted(written, "genotype", "genotypes") +
                                 ", but the first line declares " +
                                 counted(nloci_, "locus", "loci"));
    }
    if (!allDigits(w))
      return fail(start + 1, "genotype " + shownWord(w) + " at locus " + shownWord(locusName(l)) +
                                 " in row " + std::to_string(rows_) + " is not a whole number");
    size_t zeros = 0;
    while (zeros < w.size() && w[zeros] == '0') ++zeros;
    const std::string_view significant = w.substr(zeros);
    if (significant.size() > maxDigits)
      return fail(start + 1,
                  "genotype " + shownWord(w) + " at locus " + shownWord(locusName(l)) + " in row " +
                      std::to_string(rows_) + " has " +
                      counted(static_cast<int64_t>(significant.size()), "digit", "digits") +
                      ", but the first line declares " +
                      counted(digits_, "digit", "digits") + " per allele (at most " +
                      std::to_string(maxDigits) + " per genotype)");
    uint32_t v = 0;
    for (char c : significant) v = v * 10 + static_cast<uint32_t>(c - '0');
    const uint32_t copy[2] = {v / copyBase_, v % copyBase_};
    for (int c = 0; c < 2; ++c) {
      const uint32_t a = copy[c];
      if (a == 0) continue;  // a missing copy
      if (a > highest_)
        return fail(start + 1, "allele " + std::to_string(a) + " at locus " +
                                   shownWord(locusName(l)) + " in row " + std::to_string(rows_) +
                                   " is above the highest allele number " +
                                   std::to_string(highest_) + " declared on the first line");
      if (!b_.add(p, l, numbers_.number(b_, l, a, FirstSeen{q, 2 * rows_ + c})))
        return fail(start + 1, "more than 2147483647 allele copies at locus " +
                                   shownWord(locusName(l)) + " in population " + std::to_string(q));
    }
  }
  if (l < nloci_)
    return fail(lastEnd + 1, "row " + std::to_string(rows_) + " has " +
                                 counted(l, "genotype", "genotypes") +
                                 ", but the first line declares " +
                                 counted(nloci_, "locus", "loci"));
  b_.individual(p, 2);
  return true;
}

// Every population declared has a row: otherwise the first without one is
// a fault, placed at the first line that declared it.
bool FstatReader::checkPopulations() {
  if (static_cast<int64_t>(fileNumbers_.size()) == npops_) return true;
  std::vector<int32_t> seen = fileNumbers_;
  std::sort(seen.begin(), seen.end());
  int64_t missing = 1;
  for (int32_t q : seen) {
    if (q != missing) break;
    ++missing;
  }
  fault_ = faultAt(headerLine_, headerColumn_,
                   "population " + std::to_string(missing) + " of the " +
                       std::to_string(npops_) +
                       " declared on the first line has no individuals");
  return false;
}

// Rows out of the order of their population numbers: puts the
// populations of `rec` and `r`, laid out in the order they first appeared,
// in the order of their numbers (every number from 1 to npops has one), and
// numbers the alleles as a matrix written population by population would,
// as every format's alleles are numbered.  The builder cannot: it knows
// only the order in which alleles were read.
void FstatReader::numericOrder(SampleData& rec, ReadOutcome& r) const {
  if (rowsInOrder_) return;
  const auto npops = static_cast<size_t>(rec.npops);
  // from[q]: the population of the record that holds the file's number q.
  std::vector<int32_t> from(npops + 1);
  for (size_t p = 1; p <= npops; ++p)
    from[static_cast<size_t>(fileNumbers_[p - 1])] = static_cast<int32_t>(p);
  std::vector<std::pair<FirstSeen, int32_t>> seen;  // (first seen, number now)
  std::vector<int32_t> held;
  std::vector<std::string> renamed;
  for (int32_t l = 1; l <= rec.nloci; ++l) {
    std::vector<std::string>& names = r.names.alleles[static_cast<size_t>(l)];
    const auto n = static_cast<size_t>(rec.nAlleles[l]);
    seen.clear();
    for (size_t k = 1; k <= n; ++k)
      seen.emplace_back(numbers_.firstSeen(l, names[k]), static_cast<int32_t>(k));
    std::sort(seen.begin(), seen.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    held.resize(npops * n);
    for (size_t p = 1; p <= npops; ++p)
      std::memcpy(&held[(p - 1) * n], rec.count[static_cast<int>(p)][l] + 1, n * sizeof(int32_t));
    for (size_t q = 1; q <= npops; ++q) {
      const int32_t* source = &held[static_cast<size_t>(from[q] - 1) * n];
      int32_t* row = rec.count[static_cast<int>(q)][l];
      for (size_t j = 1; j <= n; ++j) row[j] = source[seen[j - 1].second - 1];
    }
    renamed.assign(1, std::string());
    for (size_t j = 1; j <= n; ++j)
      renamed.push_back(std::move(names[static_cast<size_t>(seen[j - 1].second)]));
    names.swap(renamed);
  }
  std::vector<int64_t> individuals(npops + 1, 0);
  for (size_t q = 1; q <= npops; ++q) {
    individuals[q] = r.individuals[static_cast<size_t>(from[q])];
    r.names.populations[q] = std::to_string(q);
  }
  r.individuals.swap(individuals);
}

ReadOutcome FstatReader::read(SampleData& rec) {
  if (!readHeader() || !readLocusNames()) return fault_;
  std::string_view line;
  while (nextLine(line))
    if (!readRow(line)) return fault_;
  if (!ended_ || lines_.ioError() || !checkPopulations()) return fault_;
  ReadOutcome r = finishOutcome(b_, rec);
  if (r.ok) numericOrder(rec, r);
  return r;
}

}  // namespace

ReadOutcome readFstat(DataInput& in, SampleData& rec) {
  FstatReader reader(in);
  return reader.read(rec);
}
