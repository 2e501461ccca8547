// The STRUCTURE reader.  What the options leave open of the layout is told
// from the first rows of the file, which are copied for that (a few rows at
// most); every later row is read where it lies in the input's buffer.  In
// the row loop a copy costs one lookup of its allele's name at its locus, by
// view, and one addition: names are copied only when they are new.
#include "input/structure_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/count_builder.h"
#include "input/line_reader.h"

namespace {

// Rows copied to tell the layout: a row of marker names and four rows of
// individuals, enough to see whether rows come in pairs.
constexpr size_t kHeadRows = 5;

// A whole number as its value is written: no "+", no leading zeros, no "-"
// before 0, so that "0102" is allele 102 and "-09" is the missing code -9,
// as STRUCTURE reads them.  `s` itself when it is written so, the common
// case, which costs a look at its first bytes; otherwise the text is made in
// `room`, whose bytes are reused from one field to the next.
std::string_view valueText(std::string_view s, std::string& room) {
  if (s.empty()) return s;
  const size_t sign = s[0] == '-' || s[0] == '+' ? 1 : 0;
  const bool plain = sign == 0 ? s[0] != '0' || s.size() == 1
                               : s[0] == '-' && s.size() > 1 && s[1] != '0';
  if (plain || !signedWhole(s)) return s;
  size_t first = sign;
  while (first + 1 < s.size() && s[first] == '0') ++first;
  room.clear();
  if (s[0] == '-' && s[first] != '0') room += '-';
  room.append(s.substr(first));
  return room;
}

bool allWholeNumbers(std::string_view line) {
  size_t at = 0;
  for (std::string_view f = nextField(line, &at); !f.empty(); f = nextField(line, &at))
    if (!signedWhole(f)) return false;
  return true;
}

// The allele numbers of one locus by name.  Names of up to 7 bytes, as
// nearly all alleles are, are packed into one word with their length and
// found in a small open-addressed table: one multiplication and most often
// one comparison, where a general hash of the name cost more than the rest
// of the row loop together.  Longer names go through a map of views.
class AlleleIndex {
 public:
  // The number of `name`, or 0 when it is new here.
  int32_t find(std::string_view name) const {
    if (name.size() > 7) {
      auto it = long_.find(name);
      return it == long_.end() ? 0 : it->second;
    }
    if (slots_.empty()) return 0;
    const uint64_t key = pack(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash(key, mask);; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].number;
      if (slots_[i].key == 0) return 0;
    }
  }

  // Gives the new `name` (a view that outlives the index) number j.
  void add(std::string_view name, int32_t j) {
    if (name.size() > 7) {
      long_.emplace(name, j);
      return;
    }
    // At most half full, so that a search ends soon at an empty slot.
    if (2 * (used_ + 1) > slots_.size()) grow();
    place(pack(name), j);
    ++used_;
  }

 private:
  struct Slot {
    uint64_t key = 0;  // 0: empty; a packed name is never 0, its length is in it
    int32_t number = 0;
  };
  static uint64_t pack(std::string_view name) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, name.data(), name.size());
    return bytes << 8 | name.size();
  }
  static size_t hash(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
  }
  void place(uint64_t key, int32_t j) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash(key, mask);
    while (slots_[i].key != 0) i = (i + 1) & mask;
    slots_[i] = {key, j};
  }
  void grow() {
    std::vector<Slot> old(std::max<size_t>(16, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.key != 0) place(s.key, s.number);
  }

  std::vector<Slot> slots_;  // a power of two of them
  size_t used_ = 0;
  std::unordered_map<std::string_view, int32_t> long_;
};

// A row of the file kept to tell the layout.
struct HeadRow {
  std::string text;
  uint64_t line;
};

class StructureReader {
 public:
  StructureReader(DataInput& in, const StructureLayout& given, PopulationMap* map, bool force)
      : lines_(in), given_(given), map_(map), force_(force) {
    std::string room;
    missing_ = std::string(valueText(given.missing, room));
  }

  ReadOutcome read(SampleData& rec);

 private:
  bool fault(uint64_t line, uint64_t column, std::string words) {
    fault_ = faultAt(line, column, std::move(words));
    return false;
  }
  bool tooLong() {
    return fault(lines_.number(), 1,
                 lineTooLongWords());
  }
  bool readHead();
  bool tellLayout();
  std::string layoutWords(bool withExtra) const;
  void noteLayout();
  bool row(std::string_view line, uint64_t number);
  bool wrongFieldCount(std::string_view line, uint64_t number, size_t have, uint64_t column);
  std::string individual(std::string_view line) const;
  std::string_view keep(std::string_view name) {
    kept_.emplace_back(name);
    return kept_.back();
  }
  int32_t population(std::string_view name);

  LineReader lines_;
  const StructureLayout& given_;
  // With a population map: individuals are counted in the map's
  // populations by their labels, those it does not list left out (their
  // labels kept for the note), and the population column is not read.
  PopulationMap* map_;
  bool force_;
  std::vector<std::string> leftOut_;
  std::string missing_;  // the missing code, a number as its value writes it
  std::string valueRoom_;  // an allele's text rewritten by valueText
  ReadOutcome fault_;
  CountBuilder builder_;
  std::vector<std::string> notes_;
  std::vector<HeadRow> head_;
  size_t firstData_ = 0;  // the first row of head_ that holds an individual

  // The layout, as given or told.
  bool label_ = true, popFlag_ = false, locData_ = false, phenotype_ = false;
  bool markerNames_ = false, oneRow_ = true;
  int ploidy_ = 2;
  int64_t extraCols_ = 0;
  int64_t leading_ = 0;  // fields before the alleles
  int perRow_ = 2;       // copies of each locus on one row
  int rowsPerInd_ = 1;   // rows of one individual
  int32_t nloci_ = 0;
  int64_t fields_ = 0;  // fields of every row

  // Names by view, without a copy per lookup: the views are of kept_, whose
  // strings never move.
  std::deque<std::string> kept_;
  std::unordered_map<std::string_view, int32_t> popNumbers_;
  std::vector<AlleleIndex> alleleNumbers_;  // [l - 1]
  // Rows of one population mostly follow one another.
  std::string_view lastPopName_;
  int32_t lastPop_ = 0;

  // Whether the first column after the leading ones, as the layout was
  // told, holds one text on every row: a column of flags taken for a locus.
  bool checkFirstColumn_ = false;
  std::string firstColumnText_;
  bool firstColumnSame_ = true;
  uint64_t firstColumnAt_ = 0;  // its column on the first row, from 1

  // The individual being read.
  int64_t individuals_ = 0;  // begun so far
  int rowOfInd_ = 0;         // rows of it read
  int32_t pop_ = 0;
  std::string firstLabel_;  // its first row's label, when it has more rows
  uint64_t firstLine_ = 0;  // its first row's line
};

bool StructureReader::readHead() {
  std::string_view line;
  while (head_.size() < kHeadRows) {
    const LineReader::Status s = lines_.next(line);
    if (s == LineReader::Status::End) break;
    if (s == LineReader::Status::TooLong) return tooLong();
    if (!blankLine(line)) head_.push_back({std::string(line), lines_.number()});
  }
  return true;
}

// "label and population, then 2 fields per locus"; the extra columns only
// when they are known.
std::string StructureReader::layoutWords(bool withExtra) const {
  std::vector<std::string> lead;
  if (label_) lead.emplace_back("label");
  lead.emplace_back("population");
  if (popFlag_) lead.emplace_back("population flag");
  if (locData_) lead.emplace_back("location");
  if (phenotype_) lead.emplace_back("phenotype");
  if (withExtra && extraCols_ > 0)
    lead.push_back(counted(extraCols_, "extra column", "extra columns"));
  return listWords(lead) + ", then " + counted(perRow_, "field", "fields") + " per locus";
}

bool StructureReader::tellLayout() {
  if (given_.popData == 0)
    return fault(0, 0,
                 "theta needs populations, and the layout has no population column: give "
                 "--popdata 1 for a file with one");
  ploidy_ = given_.ploidy < 0 ? 2 : given_.ploidy;
  if (ploidy_ < 1 || ploidy_ > 2)
    return fault(0, 0,
                 "ploidy " + std::to_string(ploidy_) + " cannot be read: give --ploidy 1 or 2");
  label_ = given_.label != 0;
  popFlag_ = given_.popFlag > 0;
  locData_ = given_.locData > 0;
  phenotype_ = given_.phenotype > 0;
  if (head_.empty()) return fault(0, 0, "the file holds no individuals");

  // Marker names: a first row shorter than the next, since the rows of
  // individuals are all one length, and not all numbers, since names that
  // are numbers could as well be alleles.
  if (given_.markerNames >= 0) {
    markerNames_ = given_.markerNames != 0;
  } else {
    markerNames_ = head_.size() >= 2 && fieldCount(head_[0].text) < fieldCount(head_[1].text) &&
                   !allWholeNumbers(head_[0].text);
  }
  firstData_ = markerNames_ ? 1 : 0;
  if (head_.size() <= firstData_)
    return fault(0, 0, "the file holds marker names and no individuals");

  // Rows per individual: pairs of rows with one label, each pair's label
  // unlike the one before.  Without labels, or for one copy, nothing shows
  // pairs.
  if (given_.oneRowPerInd >= 0) {
    oneRow_ = given_.oneRowPerInd != 0;
  } else if (ploidy_ == 1 || !label_) {
    oneRow_ = true;
  } else {
    const size_t n = head_.size() - firstData_;
    bool pairs = n >= 2;
    for (size_t i = 1; i < n && pairs; ++i) {
      const bool same =
          firstField(head_[firstData_ + i].text) == firstField(head_[firstData_ + i - 1].text);
      pairs = (i % 2 == 1) == same;
    }
    oneRow_ = !pairs;
  }
  perRow_ = oneRow_ ? ploidy_ : 1;
  rowsPerInd_ = oneRow_ ? 1 : ploidy_;

  const int64_t lead = 1 + label_ + popFlag_ + locData_ + phenotype_;
  const HeadRow& first = head_[firstData_];
  const int64_t have = static_cast<int64_t>(fieldCount(first.text));
  if (markerNames_) {
    nloci_ = static_cast<int32_t>(fieldCount(head_[0].text));
    if (given_.extraCols >= 0) {
      extraCols_ = given_.extraCols;
    } else {
      extraCols_ = have - lead - int64_t{nloci_} * perRow_;
      if (extraCols_ < 0) {
        extraCols_ = 0;
        return fault(
            first.line, 1,
            "the row has " + std::to_string(have) + " fields, fewer than the " +
                std::to_string(lead + int64_t{nloci_} * perRow_) + " that the layout needs for " +
                counted(nloci_, "marker name", "marker names") + ": " + layoutWords(false));
      }
    }
  } else {
    extraCols_ = given_.extraCols >= 0 ? given_.extraCols : 0;
    const int64_t rest = have - lead - extraCols_;
    if (rest < perRow_ || rest % perRow_ != 0)
      return fault(first.line, 1,
                   "the row has " + std::to_string(have) +
                       " fields, which does not fit the layout: " + layoutWords(true));
    nloci_ = static_cast<int32_t>(rest / perRow_);
  }
  leading_ = lead + extraCols_;
  fields_ = leading_ + int64_t{nloci_} * perRow_;
  return true;
}

// Says what of the layout was told from the content, for the user to check.
void StructureReader::noteLayout() {
  std::vector<std::string> told, options;
  if (given_.markerNames < 0) {
    told.emplace_back(markerNames_ ? "marker names on the first row" : "no marker names");
    options.emplace_back("--markernames");
  }
  // Pairs of rows show two copies too; otherwise two is the default.
  const bool pairsTold = given_.oneRowPerInd < 0 && !oneRow_;
  const bool rowsTold = given_.oneRowPerInd < 0 && ploidy_ == 2;
  const bool ploidyTold = given_.ploidy < 0 && !pairsTold;
  if (rowsTold || ploidyTold) {
    if (!oneRow_)
      told.emplace_back("two rows per individual");
    else if (ploidyTold)
      told.emplace_back("one row per individual with 2 copies of each locus");
    else
      told.emplace_back("one row per individual");
    if (rowsTold) options.emplace_back("--onerowperind");
    if (ploidyTold) options.emplace_back("--ploidy");
  }
  if (given_.extraCols < 0) {
    told.push_back(counted(extraCols_, "extra column", "extra columns"));
    options.emplace_back("--extracols");
  }
  if (!told.empty())
    notes_.push_back("layout told from the content: " + commaWords(told) + "; give " +
                     commaWords(options) + " to set it");
}

// How faults name the individual of a row: by its label, or by its number
// in the file when rows have none.
std::string StructureReader::individual(std::string_view line) const {
  return "individual " + (label_ ? std::string(firstField(line)) : std::to_string(individuals_));
}

int32_t StructureReader::population(std::string_view name) {
  if (lastPop_ > 0 && name == lastPopName_) return lastPop_;
  auto it = popNumbers_.find(name);
  if (it == popNumbers_.end()) {
    const std::string_view kept = keep(name);
    it = popNumbers_.emplace(kept, builder_.population(kept)).first;
  }
  lastPopName_ = it->first;
  lastPop_ = it->second;
  return lastPop_;
}

bool StructureReader::wrongFieldCount(std::string_view line, uint64_t number, size_t have,
                                      uint64_t column) {
  return fault(number, column,
               "the row of " + individual(line) + " has " +
                   counted(static_cast<int64_t>(have), "field", "fields") + " where " +
                   std::to_string(fields_) + " were expected");
}

// One row: its leading columns, then its copies of each locus.
bool StructureReader::row(std::string_view line, uint64_t number) {
  if (rowOfInd_ == 0) {
    ++individuals_;
    firstLine_ = number;
  }
  // A missing field is placed just after the last one.
  size_t at = 0, start = 0, have = 0;
  for (int64_t c = 0; c < leading_; ++c) {
    const size_t after = at;
    const std::string_view f = nextField(line, &at, &start);
    if (f.empty()) return wrongFieldCount(line, number, have, after + 1);
    ++have;
    if (label_ && c == 0 && map_ && rowOfInd_ == 0) {
      const PopulationMap::Entry* e = map_->take(f);
      pop_ = e ? e->pop : 0;
      if (!e) leftOut_.emplace_back(f);
    }
    if (label_ && c == 0) {
      if (rowOfInd_ == 0) {
        // Reuses the string's room: no allocation once it has grown.
        if (rowsPerInd_ > 1) firstLabel_.assign(f);
      } else if (f != firstLabel_) {
        return fault(number, start + 1,
                     "the second row of individual " + firstLabel_ + " is labelled " +
                         std::string(f) + ": two rows per individual were expected");
      }
    } else if (c == (label_ ? 1 : 0) && !map_) {
      if (rowOfInd_ == 0) {
        pop_ = population(f);
      } else if (f != builder_.names().populations[static_cast<size_t>(pop_)]) {
        return fault(number, start + 1,
                     "the two rows of " + individual(line) + " name different populations: " +
                         builder_.names().populations[static_cast<size_t>(pop_)] + " on line " +
                         std::to_string(firstLine_) + " and " + std::string(f) + " on line " +
                         std::to_string(number));
      }
    }
  }
  const std::string_view missing = missing_;
  for (int32_t l = 1; l <= nloci_; ++l) {
    auto& numbers = alleleNumbers_[static_cast<size_t>(l - 1)];
    for (int k = 0; k < perRow_; ++k) {
      const size_t after = at;
      const std::string_view written = nextField(line, &at, &start);
      if (written.empty()) return wrongFieldCount(line, number, have, after + 1);
      ++have;
      if (checkFirstColumn_ && l == 1 && k == 0) {
        if (firstColumnAt_ == 0) {
          firstColumnText_.assign(written);
          firstColumnAt_ = start + 1;
        } else if (firstColumnSame_ && written != firstColumnText_) {
          firstColumnSame_ = false;
        }
      }
      // Alleles are numbers, told apart by value and not by how they are
      // written.
      const std::string_view f = valueText(written, valueRoom_);
      if (f == missing) continue;  // a missing copy is not counted
      if (pop_ == 0) {  // not in the population map: checked, not counted
        if (!signedWhole(f))
          return fault(number, start + 1,
                       "allele " + std::string(f) + " at locus " +
                           builder_.names().loci[static_cast<size_t>(l)] + " of " +
                           individual(line) + " is neither a whole number nor the missing code " +
                           std::string(missing));
        continue;
      }
      int32_t j = numbers.find(f);
      if (j == 0) {
        if (!signedWhole(f))
          return fault(number, start + 1,
                       "allele " + std::string(f) + " at locus " +
                           builder_.names().loci[static_cast<size_t>(l)] + " of " +
                           individual(line) + " is neither a whole number nor the missing code " +
                           std::string(missing));
        // The codes that mark a missing copy in STRUCTURE files, 0 and -9,
        // are not counted as alleles on a guess: the file has one missing
        // code, and --missing names it.
        if (f == "-9" || f == "0")
          return fault(number, start + 1,
                       "allele " + std::string(written) + " at locus " +
                           builder_.names().loci[static_cast<size_t>(l)] + " of " +
                           individual(line) + " is a usual missing code, but the missing code is " +
                           std::string(missing) + ": give --missing " + std::string(f) +
                           " if it marks a missing copy");
        const std::string_view kept = keep(f);
        j = builder_.allele(l, kept);
        numbers.add(kept, j);
      }
      if (!builder_.add(pop_, l, j))
        return fault(number, start + 1,
                     "population " + builder_.names().populations[static_cast<size_t>(pop_)] +
                         " has more than 2147483647 copies at locus " +
                         builder_.names().loci[static_cast<size_t>(l)]);
    }
  }
  const std::string_view extra = nextField(line, &at, &start);
  if (!extra.empty())
    return wrongFieldCount(line, number, have + 1 + fieldCount(line.substr(at)), start + 1);
  if (++rowOfInd_ == rowsPerInd_) {
    if (pop_ > 0) builder_.individual(pop_, ploidy_);
    rowOfInd_ = 0;
  }
  return true;
}

ReadOutcome StructureReader::read(SampleData& rec) {
  if (!readHead() || !tellLayout()) return fault_;
  if (map_) {
    if (!label_)
      return faultAt(0, 0,
                     "--popmap names individuals by their labels, and the layout has none: "
                     "give --label 1 if the first column names them");
    for (const std::string& pop : map_->pops) builder_.addPopulation(pop);
  }
  if (markerNames_) {
    const std::string_view names = head_[0].text;
    size_t at = 0;
    for (std::string_view f = nextField(names, &at); !f.empty(); f = nextField(names, &at))
      builder_.addLocus(std::string(f));
  } else {
    for (int32_t l = 1; l <= nloci_; ++l) builder_.addLocus("L" + std::to_string(l));
  }
  alleleNumbers_.resize(static_cast<size_t>(nloci_));
  noteLayout();
  // Without marker names, the count of leading columns is a guess: a column
  // of flags after the population would be read as a locus.
  checkFirstColumn_ = !markerNames_ && nloci_ > 1 && given_.popFlag < 0 &&
                      given_.locData < 0 && given_.phenotype < 0 && given_.extraCols < 0;

  for (size_t i = firstData_; i < head_.size(); ++i)
    if (!row(head_[i].text, head_[i].line)) return fault_;
  std::string_view line;
  for (;;) {
    const LineReader::Status s = lines_.next(line);
    if (s == LineReader::Status::End) break;
    if (s == LineReader::Status::TooLong) {
      tooLong();
      return fault_;
    }
    if (!blankLine(line) && !row(line, lines_.number())) return fault_;
  }
  // A refused read ends the lines early; the caller names the failed read.
  if (lines_.ioError()) return faultAt(0, 0, kNotReadToEnd);
  if (rowOfInd_ != 0)
    return faultAt(firstLine_, 1,
                   "the file ends after one row of individual " +
                       (label_ ? firstLabel_ : std::to_string(individuals_)) +
                       ": two rows per individual were expected");
  if (checkFirstColumn_ && firstColumnSame_ && individuals_ > 1) {
    const uint64_t line = head_[firstData_].line;
    return faultAt(line, firstColumnAt_,
                   "column " + std::to_string(leading_ + 1) + " holds " + firstColumnText_ +
                       " on every row, as a column of flags does and a locus hardly ever: "
                       "give --popflag 1 (or --extracols 1) if it is not a locus, --extracols 0 "
                       "if it is");
  }
  if (map_)
    if (auto f = finishPopulationMap(*map_, force_, leftOut_, notes_)) return *f;
  ReadOutcome r = finishOutcome(builder_, rec);
  if (r.ok) r.notes = std::move(notes_);
  return r;
}

}  // namespace

ReadOutcome readStructure(DataInput& in, const StructureLayout& layout, SampleData& rec,
                          PopulationMap* map, bool force) {
  StructureReader reader(in, layout, map, force);
  return reader.read(rec);
}
