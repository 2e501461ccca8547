// The Genepop reader: the title and locus names, then each population's rows
// of genotypes, counted into a CountBuilder line by line.
#include "input/genepop_reader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/count_builder.h"
#include "input/line_reader.h"
#include "input/population_map.h"

namespace {

// Whether the line is "Pop" in any case, with nothing but blanks around it.
bool isPopLine(std::string_view line) {
  const std::string_view t = trimBlanks(line);
  return t.size() == 3 && (t[0] | 0x20) == 'p' && (t[1] | 0x20) == 'o' && (t[2] | 0x20) == 'p';
}

// The builder's allele numbers by the value of their digits, one table per
// locus grown to the highest value seen (at most 1000 entries).  The
// builder looks names up through a map keyed by strings, which may allocate
// on every lookup; the reader asks it only for an allele new at its locus.
class AlleleNumbers {
 public:
  void addLocus() { tables_.emplace_back(); }

  // The number of the allele of value `value` (digits `name`) at locus l.
  int32_t number(CountBuilder& b, int32_t l, uint32_t value, std::string_view name) {
    std::vector<uint16_t>& t = tables_[static_cast<size_t>(l - 1)];
    if (value < t.size() && t[value] != 0) return t[value];
    if (value >= t.size()) t.resize(value + 1, 0);
    const int32_t j = b.allele(l, name);
    t[value] = static_cast<uint16_t>(j);  // at most 999 alleles of 3 digits
    return j;
  }

 private:
  std::vector<std::vector<uint16_t>> tables_;
};

// Populations named after their last individual share a name where
// individuals are numbered within each population.  Each population whose
// name another shares is called NAME#P instead, P its number in the file
// (from 1), which no other population has; the note that says so, or
// nothing when the names are unique already.
std::string uniquePopulationNames(std::vector<std::string>& names) {
  std::unordered_map<std::string, int> uses;
  for (const std::string& n : names) ++uses[n];
  std::vector<std::string> renamed;
  for (size_t p = 0; p < names.size(); ++p) {
    if (uses[names[p]] < 2) continue;
    std::string unique = names[p] + "#" + std::to_string(p + 1);
    // A file that names an individual "10#3" as well keeps the names apart.
    while (uses.count(unique) != 0) unique += "#";
    renamed.push_back(unique);
    names[p] = std::move(unique);
  }
  if (renamed.empty()) return "";
  std::string list;
  for (size_t i = 0; i < renamed.size() && i < 10; ++i) list += (i ? ", " : "") + renamed[i];
  if (renamed.size() > 10) list += ", ...";
  return std::to_string(renamed.size()) +
         " populations share the name of their last individual with another: each is called "
         "by that name, # and its number in the file (" +
         list + ")";
}

// One reading of a file: each step returns false at a fault, which it
// leaves in fault_ with its place.
class GenepopReader {
 public:
  GenepopReader(DataInput& in, PopulationMap* map, bool force)
      : in_(in), lines_(in), map_(map), force_(force) {}
  // The whole file into `rec`: what was read, or the first fault.
  ReadOutcome read(SampleData& rec);

 private:
  // The next line that is not blank; false at the end of the input (ended_)
  // or at a fault.
  bool nextLine(std::string_view& line);
  bool readLocusNames(std::string_view& popLine);
  // A new population, opened by the Pop line just read.
  void openPopulation(std::string_view popLine);
  // The end of the population being read: it must have a row.
  bool closePopulation();
  bool readRow(std::string_view line);
  // A fault in the line last read, at `column`.
  bool fail(uint64_t column, std::string words) {
    fault_ = faultAt(lines_.number(), column, std::move(words));
    return false;
  }
  // A fault at the end of the input.
  bool failAtEnd(std::string words);
  // The individual being read, as messages name it.
  std::string individual() const {
    return name_.empty() ? "the unnamed individual" : "individual " + shownWord(name_);
  }

  DataInput& in_;
  LineReader lines_;
  // With a population map: the populations are the map's, numbered in the
  // builder as in the map, and an individual it does not list is read but
  // not counted, its name kept for the note.
  PopulationMap* map_;
  bool force_;  // --force-samples: a listed individual not in the file is noted
  std::vector<std::string> leftOut_;
  int32_t filePop_ = 0;  // the Pop lines read
  CountBuilder b_;
  AlleleNumbers numbers_;
  ReadOutcome fault_;
  bool ended_ = false;  // the input has no more lines

  size_t digits_ = 0;  // per allele copy, 2 or 3; 0 until the first genotype
  // The population being read: its number, where its Pop line stands, its
  // rows so far, and its last individual's name, which becomes its name.
  int32_t pop_ = 0;
  uint64_t popLine_ = 0, popColumn_ = 0;
  int64_t rows_ = 0;
  std::string lastName_;
  std::vector<std::string> popNames_;  // of the populations read, [p - 1]
  std::string_view name_;  // of the individual being read
  // Per locus, [l - 1]: the copies its genotypes hold (0 until its first
  // genotype), and the line of that genotype.
  std::vector<int> locusCopies_;
  std::vector<uint64_t> locusCopiesLine_;
};

bool GenepopReader::failAtEnd(std::string words) {
  const SourcePlace at = placeOf(in_, offsetOf(in_, in_.end));
  fault_ = faultAt(at.line, at.column, std::move(words));
  return false;
}

bool GenepopReader::nextLine(std::string_view& line) {
  std::string why;
  if (lines_.nextFilled(line, why)) return true;
  ended_ = why.empty() || lines_.ioError();
  return why.empty() ? false : fail(1, std::move(why));
}

// The locus names up to the first Pop line, which is left in `popLine`.
bool GenepopReader::readLocusNames(std::string_view& popLine) {
  std::string_view line;
  while (nextLine(line)) {
    if (isPopLine(line)) {
      popLine = line;
      if (b_.loci() > 0) return true;
      return fail(line.find_first_not_of(" \t") + 1,
                  "no locus names between the title line and the first Pop line");
    }
    for (size_t at = 0; at <= line.size();) {
      size_t comma = line.find(',', at);
      if (comma == std::string_view::npos) comma = line.size();
      const std::string_view name = trimBlanks(line.substr(at, comma - at));
      if (!name.empty()) {
        b_.addLocus(std::string(name));
        numbers_.addLocus();
        locusCopies_.push_back(0);
        locusCopiesLine_.push_back(0);
      }
      at = comma + 1;
    }
  }
  if (!ended_ || lines_.ioError()) return false;
  return failAtEnd("the file has no Pop line, which opens each population of a Genepop file");
}

void GenepopReader::openPopulation(std::string_view popLine) {
  ++filePop_;
  if (!map_) pop_ = b_.addPopulation(std::string());  // named once its last row is read
  popLine_ = lines_.number();
  popColumn_ = popLine.find_first_not_of(" \t") + 1;
  rows_ = 0;
}

bool GenepopReader::closePopulation() {
  if (rows_ == 0) {
    fault_ = faultAt(popLine_, popColumn_,
                     "population " + std::to_string(filePop_) + " (after the Pop line at line " +
                         std::to_string(popLine_) + ") has no individuals");
    return false;
  }
  popNames_.push_back(lastName_);
  return true;
}

// One row: "name , genotypes".  Counts every copy that is not missing.
bool GenepopReader::readRow(std::string_view line) {
  const size_t comma = line.find(',');
  if (comma == std::string_view::npos)
    return fail(line.find_first_not_of(" \t") + 1,
                "no comma in this row: a row holds the individual's name, a comma, then one "
                "genotype per locus");
  name_ = trimBlanks(line.substr(0, comma));
  if (map_) {
    const PopulationMap::Entry* e = map_->take(name_);
    pop_ = e ? e->pop : 0;
    if (!e) leftOut_.emplace_back(name_);
  }
  const int32_t nloci = b_.loci();
  int ploidy = 0;       // copies of its first genotype not all missing
  int firstCopies = 0;  // copies of its first genotype other than "0"
  int32_t l = 0;
  size_t at = comma + 1, lastEnd = comma + 1, start = 0;
  for (std::string_view w; !(w = nextField(line, &at, &start)).empty(); lastEnd = at) {
    if (++l > nloci) {
      int64_t written = l;
      while (!nextField(line, &at).empty()) ++written;
      return fail(start + 1, individual() + " has " + counted(written, "genotype", "genotypes") +
                                 ", but the file names " + counted(nloci, "locus", "loci"));
    }
    if (w == "0") continue;  // missing, whatever the digits
    for (char c : w)
      if (c < '0' || c > '9')
        return fail(start + 1, "genotype " + shownWord(w) + " of " + individual() + " at locus " +
                                   shownWord(b_.names().loci[static_cast<size_t>(l)]) +
                                   " is not made of digits only");
    if (digits_ == 0) {
      if (w.size() == 2 || w.size() == 4) {
        digits_ = 2;
      } else if (w.size() == 3 || w.size() == 6) {
        digits_ = 3;
      } else {
        return fail(start + 1, "genotype " + shownWord(w) + " of " + individual() + " at locus " +
                                   shownWord(b_.names().loci[static_cast<size_t>(l)]) + " has " +
                                   counted(static_cast<int64_t>(w.size()), "digit", "digits") +
                                   ": alleles take 2 or 3 digits per copy (4 or 6 per "
                                   "diploid genotype)");
      }
    }
    const int copies = w.size() == digits_ ? 1 : w.size() == 2 * digits_ ? 2 : 0;
    if (copies == 0)
      return fail(start + 1, "genotype " + shownWord(w) + " of " + individual() + " at locus " +
                                 shownWord(b_.names().loci[static_cast<size_t>(l)]) + " has " +
                                 counted(static_cast<int64_t>(w.size()), "digit", "digits") +
                                 ", but this file codes alleles with " +
                                 std::to_string(digits_) + " digits per copy (" +
                                 std::to_string(2 * digits_) + " per diploid genotype)");
    // A locus is haploid or diploid for every individual: a genotype of
    // one copy at a locus of two is a copy left out in typing more often
    // than a haploid call, and is not read as either.
    int& fixed = locusCopies_[static_cast<size_t>(l - 1)];
    if (fixed == 0) {
      fixed = copies;
      locusCopiesLine_[static_cast<size_t>(l - 1)] = lines_.number();
    } else if (fixed != copies) {
      return fail(start + 1,
                  "genotype " + shownWord(w) + " of " + individual() + " at locus " +
                      shownWord(b_.names().loci[static_cast<size_t>(l)]) + " has " +
                      (copies == 1 ? "one copy" : "two copies") + ", but the locus's first "
                      "genotype, on line " +
                      std::to_string(locusCopiesLine_[static_cast<size_t>(l - 1)]) + ", has " +
                      (fixed == 1 ? "one" : "two") + ": write every genotype of a locus with " +
                      "the same number of copies, " + std::string(digits_, '0') +
                      " for a missing one");
    }
    if (firstCopies == 0) firstCopies = copies;
    bool seen = false;
    for (int c = 0; c < copies; ++c) {
      const std::string_view d = w.substr(static_cast<size_t>(c) * digits_, digits_);
      uint32_t value = 0;
      for (char x : d) value = value * 10 + static_cast<uint32_t>(x - '0');
      if (value == 0) continue;  // a missing copy
      seen = true;
      if (pop_ == 0) continue;  // not in the population map
      const int32_t j = numbers_.number(b_, l, value, d);
      if (!b_.add(pop_, l, j))
        return fail(start + 1, "more than 2147483647 allele copies at locus " +
                                   shownWord(b_.names().loci[static_cast<size_t>(l)]) +
                                   " in population " + std::to_string(pop_));
    }
    if (seen && ploidy == 0) ploidy = copies;
  }
  if (l < nloci)
    return fail(lastEnd + 1, individual() + " has " + counted(l, "genotype", "genotypes") +
                                 ", but the file names " + counted(nloci, "locus", "loci"));
  // An individual with nothing but missing genotypes counts by the width of
  // its first; with only "0" it counts as diploid, as most such files are.
  if (pop_ > 0) b_.individual(pop_, ploidy ? ploidy : firstCopies ? firstCopies : 2);
  lastName_.assign(name_);  // reuses the string's room: no allocation per row
  ++rows_;
  return true;
}

ReadOutcome GenepopReader::read(SampleData& rec) {
  std::string_view line;
  // The title: the first line, whatever it holds.
  switch (lines_.next(line)) {
    case LineReader::Status::TooLong:
      return faultAt(1, 1, lineTooLongWords());
    case LineReader::Status::End:
      if (lines_.ioError()) return faultAt(1, 1, kNotReadToEnd);
      failAtEnd("the file has no Pop line, which opens each population of a Genepop file");
      return fault_;
    case LineReader::Status::Line:
      break;
  }
  if (!readLocusNames(line)) return fault_;
  if (map_)
    for (const std::string& pop : map_->pops) b_.addPopulation(pop);
  openPopulation(line);
  while (nextLine(line)) {
    if (isPopLine(line)) {
      if (!closePopulation()) return fault_;
      openPopulation(line);
    } else if (!readRow(line)) {
      return fault_;
    }
  }
  if (!ended_ || lines_.ioError() || !closePopulation()) return fault_;

  std::vector<std::string> notes;
  if (map_)
    if (auto f = finishPopulationMap(*map_, force_, leftOut_, notes)) return *f;
  ReadOutcome r = finishOutcome(b_, rec);
  if (!r.ok) return r;
  if (map_) {
    r.notes = std::move(notes);
    return r;
  }
  const std::string renamed = uniquePopulationNames(popNames_);
  if (!renamed.empty()) r.notes.push_back(renamed);
  for (int32_t p = 1; p <= r.summary.npops; ++p)
    r.names.populations[static_cast<size_t>(p)] = std::move(popNames_[static_cast<size_t>(p - 1)]);
  return r;
}

}  // namespace

ReadOutcome readGenepop(DataInput& in, SampleData& rec, PopulationMap* map, bool force) {
  GenepopReader reader(in, map, force);
  return reader.read(rec);
}
