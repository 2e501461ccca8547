// The allele-count table reader.  A row's fields are views into its line;
// populations, loci and alleles are found by view, and their names copied
// only when new.  A row of 0 copies names its population and locus but gives
// its allele no number, since the estimate numbers observed alleles only.
// What it keeps follows the rows, never populations times alleles: the
// line of each row by its allele and population (to name a repeat), and
// the counts in a CountBuilder, which holds them sparse when the table is.
#include "input/count_table_reader.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/key_counter.h"
#include "input/count_builder.h"
#include "input/line_reader.h"

namespace {

// The columns the header must name, in the order faults list them.
enum Column { kPopulation, kLocus, kAllele, kCount, kColumns };
const char* const kColumnNames[kColumns] = {"population", "locus", "allele", "count"};

// A field as R's write.table quotes it ("name", a quote inside written \"
// or "") without its quotes; any other field as it is.  `scratch` holds
// the text when a quote inside had to be unescaped.
std::string_view unquoted(std::string_view f, std::string& scratch) {
  if (f.size() < 2 || f.front() != '"' || f.back() != '"') return f;
  f = f.substr(1, f.size() - 2);
  if (f.find('"') == std::string_view::npos) return f;
  scratch.clear();
  for (size_t i = 0; i < f.size(); ++i) {
    if ((f[i] == '\\' || f[i] == '"') && i + 1 < f.size() && f[i + 1] == '"') ++i;
    scratch.push_back(f[i]);
  }
  return scratch;
}

// Whether a header's name is the column's, in any case ("Population").
bool namesColumn(std::string_view name, const char* column) {
  size_t i = 0;
  for (; i < name.size() && column[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != column[i]) return false;
  return i == name.size() && column[i] == '\0';
}

// The field of `line` that starts at `*at`; `*at` moves past the tab that
// ends it, or to npos after the last field.
std::string_view tabField(std::string_view line, size_t* at) {
  const size_t from = *at;
  const size_t tab = line.find('\t', from);
  if (tab == std::string_view::npos) {
    *at = std::string_view::npos;
    return line.substr(from);
  }
  *at = tab + 1;
  return line.substr(from, tab - from);
}

class CountTableReader {
 public:
  explicit CountTableReader(DataInput& in) : lines_(in) {}

  // Reads the table whole.  False with fault() when it cannot be read.
  bool read();
  const ReadOutcome& fault() const { return fault_; }
  CountBuilder& builder() { return builder_; }
  std::vector<std::string>& notes() { return notes_; }

 private:
  bool fault(uint64_t line, uint64_t column, std::string words) {
    fault_ = faultAt(line, column, std::move(words));
    return false;
  }
  bool tooLong() {
    return fault(lines_.number(), 1,
                 lineTooLongWords());
  }
  bool header(std::string_view line);
  bool row(std::string_view line, uint64_t number);
  bool allPopulationsCounted();
  std::string_view keep(std::string_view name) {
    kept_.emplace_back(name);
    return kept_.back();
  }

  // An allele of a locus as the table names it.  It has a number only once
  // a row gives it copies.
  struct Allele {
    std::string_view name;
    int32_t number = 0;
    uint32_t id = 0;  // its number among the alleles the table names
  };
  struct Locus {
    std::unordered_map<std::string_view, size_t> index;  // name -> alleles[]
    std::vector<Allele> alleles;
  };
  struct Place {
    uint64_t line, column;
  };

  LineReader lines_;
  ReadOutcome fault_;
  CountBuilder builder_;
  std::vector<std::string> notes_;
  std::vector<int> role_;  // by header field: its Column, or -1 when ignored
  size_t headerFields_ = 0;
  // Names by view, without a copy per lookup: the views are of kept_, whose
  // strings never move.
  std::deque<std::string> kept_;
  std::unordered_map<std::string_view, int32_t> popNumbers_, locusNumbers_;
  std::vector<Locus> loci_;       // [l - 1]
  std::vector<Place> popPlaces_;  // [p - 1]: where each is first named
  // The line of the row of each allele in each population, by the key
  // (id << 32 | p).
  KeyCounter rowLines_;
  uint32_t alleleIds_ = 0;
  int64_t zeroRows_ = 0;
  bool rowsSeen_ = false;
  bool quotedHeader_ = false;  // some name of the header was in quotes
  std::string scratch_[kColumns];  // fields whose quotes were undoubled
};

bool CountTableReader::header(std::string_view line) {
  bool found[kColumns] = {};
  std::vector<std::string> ignored;
  for (size_t at = 0; at != std::string_view::npos;) {
    const size_t start = at;
    const std::string_view field = trimBlanks(tabField(line, &at));
    const std::string_view name = unquoted(field, scratch_[0]);
    if (name.size() != field.size()) quotedHeader_ = true;
    int role = -1;
    for (int c = 0; c < kColumns; ++c)
      if (namesColumn(name, kColumnNames[c])) role = c;
    if (role >= 0 && found[role])
      return fault(1, start + 1, "the header names the column " + std::string(name) + " twice");
    if (role >= 0)
      found[role] = true;
    else
      ignored.push_back(name.empty() ? "(unnamed)" : std::string(name));
    role_.push_back(role);
  }
  headerFields_ = role_.size();
  std::vector<std::string> absent;
  for (int c = 0; c < kColumns; ++c)
    if (!found[c]) absent.emplace_back(kColumnNames[c]);
  if (!absent.empty())
    return fault(1, 1,
                 "the header has no " + listWords(absent) +
                     (absent.size() == 1 ? " column" : " columns") +
                     ": it must name population, locus, allele and count");
  if (!ignored.empty())
    notes_.push_back((ignored.size() == 1 ? "column " : "columns ") + listWords(ignored) +
                     " ignored");
  return true;
}

// One row: its population, locus, allele and count.
bool CountTableReader::row(std::string_view line, uint64_t number) {
  // R's write.table writes row names first, a column that its header does
  // not name: under a header of quoted names, as it writes them, a first
  // row of one field more than the header, its first field text, is taken
  // so, with a note.
  if (!rowsSeen_) {
    rowsSeen_ = true;
    size_t fields = 1;
    for (const char ch : line) fields += ch == '\t';
    const size_t first = line.find('\t');
    if (quotedHeader_ && fields == headerFields_ + 1 && first != std::string_view::npos &&
        first > 0 && !trimBlanks(line.substr(0, first)).empty()) {
      role_.insert(role_.begin(), -1);
      ++headerFields_;
      notes_.push_back(
          "the first column, unnamed in the header, was taken as row names (as R's "
          "write.table writes them) and ignored");
    }
  }
  std::string_view field[kColumns];
  uint64_t column[kColumns] = {};
  size_t n = 0;
  // Fields beyond the header's: empty ones (tabs at the end of the row, as
  // spreadsheets write them) are let pass; from the first with text on, the
  // row is as doubtful as one of fewer fields, since which of its fields are
  // its columns cannot be told.
  size_t extra = 0, written = 0;  // the first beyond the header's with text; fields up to the last
  for (size_t at = 0; at != std::string_view::npos; ++n) {
    const size_t start = at;
    const std::string_view f = tabField(line, &at);
    const int role = n < headerFields_ ? role_[n] : -1;
    if (n < headerFields_ || !trimBlanks(f).empty()) written = n + 1;
    if (n >= headerFields_ && extra == 0 && !trimBlanks(f).empty()) extra = start + 1;
    if (role >= 0) {
      field[role] = f;
      column[role] = start + 1;
    }
  }
  if (n > headerFields_ && extra == 0) n = headerFields_;
  if (n > headerFields_) n = written;
  if (n != headerFields_)
    return fault(number, n < headerFields_ ? line.size() + 1 : extra,
                 "the row has " + std::to_string(n) + (n == 1 ? " field" : " fields") +
                     " where the header has " + std::to_string(headerFields_));
  for (int c : {kPopulation, kLocus, kAllele}) {
    field[c] = unquoted(trimBlanks(field[c]), scratch_[c]);
    if (field[c].empty())
      return fault(number, column[c], std::string("the ") + kColumnNames[c] + " name is empty");
  }

  const std::string_view text = field[kCount];
  const bool negative = text.size() > 1 && text[0] == '-';
  int64_t count = 0;
  bool whole = text.size() > negative;
  for (size_t i = negative; i < text.size() && whole; ++i) {
    whole = isDigit(static_cast<unsigned char>(text[i]));
    // Held just past the 32-bit range, so that any longer number stays there.
    if (whole && count <= INT32_MAX) count = count * 10 + (text[i] - '0');
  }
  if (!whole)
    return fault(number, column[kCount],
                 text.empty() ? std::string("the count is empty")
                              : "the count " + std::string(text) + " is not a whole number");
  if (negative)
    return fault(number, column[kCount], "the count " + std::string(text) + " is negative");
  if (count > INT32_MAX)
    return fault(number, column[kCount],
                 "the count " + std::string(text) + " is more than 2147483647");

  int32_t p;
  if (auto it = popNumbers_.find(field[kPopulation]); it != popNumbers_.end()) {
    p = it->second;
  } else {
    const std::string_view kept = keep(field[kPopulation]);
    p = builder_.population(kept);
    popNumbers_.emplace(kept, p);
    popPlaces_.push_back({number, column[kPopulation]});
  }
  int32_t l;
  if (auto it = locusNumbers_.find(field[kLocus]); it != locusNumbers_.end()) {
    l = it->second;
  } else {
    const std::string_view kept = keep(field[kLocus]);
    l = builder_.addLocus(std::string(kept));
    locusNumbers_.emplace(kept, l);
    loci_.emplace_back();
  }
  Locus& locus = loci_[static_cast<size_t>(l - 1)];
  auto it = locus.index.find(field[kAllele]);
  if (it == locus.index.end()) {
    const std::string_view kept = keep(field[kAllele]);
    it = locus.index.emplace(kept, locus.alleles.size()).first;
    locus.alleles.push_back({kept, 0, alleleIds_++});
  }
  Allele& allele = locus.alleles[it->second];
  const uint64_t key = (uint64_t{allele.id} << 32) | static_cast<uint32_t>(p);
  if (const uint64_t first = rowLines_.count(key); first != 0)
    return fault(number, 1,
                 "the row repeats population " + std::string(field[kPopulation]) + ", locus " +
                     std::string(field[kLocus]) + " and allele " + std::string(field[kAllele]) +
                     " of line " + std::to_string(first));
  rowLines_.add(key, number);

  if (count == 0) {
    ++zeroRows_;
    return true;
  }
  if (allele.number == 0) allele.number = builder_.allele(l, allele.name);
  if (!builder_.add(p, l, allele.number, count))
    return fault(number, column[kCount],
                 "population " + std::string(field[kPopulation]) +
                     " has more than 2147483647 copies at locus " + std::string(field[kLocus]));
  return true;
}

// A population whose every count is 0 gives the estimate nothing to work on.
bool CountTableReader::allPopulationsCounted() {
  for (int32_t p = 1; p <= builder_.populations(); ++p) {
    if (!builder_.counted(p)) {
      const Place& at = popPlaces_[static_cast<size_t>(p - 1)];
      return fault(at.line, at.column,
                   "population " + builder_.names().populations[static_cast<size_t>(p)] +
                       " has no copies at any locus");
    }
  }
  return true;
}

bool CountTableReader::read() {
  std::string_view line;
  LineReader::Status s = lines_.next(line);
  if (s == LineReader::Status::TooLong) return tooLong();
  if (s == LineReader::Status::End) {
    if (lines_.ioError()) return fault(0, 0, kNotReadToEnd);
    return fault(0, 0,
                 "the file is empty: a count table starts with a header naming the columns "
                 "population, locus, allele and count");
  }
  if (!header(line)) return false;
  while ((s = lines_.next(line)) != LineReader::Status::End) {
    if (s == LineReader::Status::TooLong) return tooLong();
    if (!line.empty() && !row(line, lines_.number())) return false;
  }
  // A refused read ends the lines early; the caller names the failed read.
  if (lines_.ioError()) return fault(0, 0, kNotReadToEnd);
  if (builder_.populations() == 0) return fault(0, 0, "the table has no rows after its header");
  if (!allPopulationsCounted()) return false;
  rowLines_.clear();
  if (zeroRows_ > 0)
    notes_.push_back(std::to_string(zeroRows_) + (zeroRows_ == 1
                                                      ? " row with a count of 0 skipped"
                                                      : " rows with a count of 0 skipped"));
  return true;
}

}  // namespace

ReadOutcome readCountTable(DataInput& in, SampleData& rec) {
  CountTableReader reader(in);
  if (!reader.read()) return reader.fault();
  ReadOutcome r = finishOutcome(reader.builder(), rec);
  if (r.ok) r.notes = std::move(reader.notes());
  return r;
}

ReadOutcome readCountTable(DataInput& in, LocusSink& sink) {
  CountTableReader reader(in);
  if (!reader.read()) return reader.fault();
  ReadOutcome r = streamOutcome(reader.builder(), sink);
  if (r.ok) r.notes = std::move(reader.notes());
  return r;
}
