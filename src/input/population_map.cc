// Reading a population map, and what is said of it once the data is read.
#include "input/population_map.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "input/data_input.h"
#include "input/line_reader.h"

namespace {

bool sameWord(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != b[i]) return false;
  return true;
}

// A first line that names the map's columns.
bool isHeader(std::string_view sample, std::string_view pop) {
  bool s = false, p = false;
  for (const char* w : {"sample", "samples", "individual", "individuals", "id", "name"})
    s = s || sameWord(sample, w);
  for (const char* w : {"population", "populations", "pop", "group"}) p = p || sameWord(pop, w);
  return s && p;
}

// The population map's kind of file, as faults name it.
constexpr char kMapFile[] = "population map";

// The map file open for reading, plain or gzipped, as the data files are
// read: through a DataInput of its own (the data file's is in use).
class MapInput {
 public:
  ~MapInput() {
    closeCompressedInput(in);
    if (fd >= 0) ::close(fd);
  }

  // Opens `file`; the fault, or nothing.
  std::optional<ReadOutcome> open(const std::string& file) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return openFault(file, errno, kMapFile);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return openFault(file, errno, kMapFile);
    buffer.reset(new (std::nothrow) unsigned char[kInputBufferSize]);
    if (!buffer) return faultAt(0, 0, "not enough memory to read population map " + file);
    const bool regular = S_ISREG(st.st_mode);
    openInputFile(in, fd, buffer.get(), regular);
    if (regular && startsGzipped(in) && !openCompressedInput(in, fd, buffer.get()))
      return faultAt(0, 0, "the gzipped population map " + file + " could not be opened");
    return std::nullopt;
  }

  DataInput in;

 private:
  int fd = -1;
  std::unique_ptr<unsigned char[]> buffer;
};

// Names joined by ", ", the first `most` of them.
std::string nameList(const std::vector<std::string>& names, size_t most = 20) {
  std::string s;
  for (size_t i = 0; i < names.size() && i < most; ++i) s += (i ? ", " : "") + names[i];
  if (names.size() > most) s += ", ...";
  return s;
}

}  // namespace

PopulationMap::Entry* PopulationMap::take(std::string_view name) {
  auto it = bySample.find(std::string(name));
  if (it == bySample.end()) return nullptr;
  Entry& e = entries[it->second];
  e.inFile = true;
  return &e;
}

ReadOutcome populationMapFault(const PopulationMap& map, uint64_t line, const std::string& words) {
  return faultAt(0, 0, "population map " + map.file + ":" + std::to_string(line) + ":1: " + words);
}

std::optional<ReadOutcome> readPopulationMap(const std::string& file, PopulationMap& map) {
  map.file = file;
  MapInput input;
  if (auto fault = input.open(file)) return fault;
  LineReader lines(input.in);
  std::unordered_map<std::string, int32_t> popNumber;
  std::string_view view;  // the line, as the reader hands it out
  LineReader::Status status;
  bool first = true;  // no line of names read yet
  std::optional<ReadOutcome> fault;
  while ((status = lines.next(view)) != LineReader::Status::End) {
    const uint64_t line = lines.number();
    if (status == LineReader::Status::TooLong) {
      fault = populationMapFault(map, line, lineTooLongWords());
      break;
    }
    // Blanks and further CRs at a line's end are no part of its last name.
    std::string_view text = view;
    while (!text.empty() &&
           (text.back() == '\r' || isFieldBlank(static_cast<unsigned char>(text.back()))))
      text.remove_suffix(1);
    if (text.empty() || text[0] == '#') continue;
    const size_t tab = text.find('\t');
    if (tab == text.npos || tab == 0 || text.find('\t', tab + 1) != text.npos) {
      fault = populationMapFault(map, line, "expected individual<TAB>population");
      break;
    }
    // Blanks around a name are not part of it, as in every text format.
    std::string sample(trimBlanks(text.substr(0, tab)));
    std::string pop(trimBlanks(text.substr(tab + 1)));
    if (sample.empty() || pop.empty()) {
      fault = populationMapFault(map, line, "expected individual<TAB>population");
      break;
    }
    if (first && isHeader(sample, pop)) {
      first = false;
      map.notes.push_back("population map " + file + ":" + std::to_string(line) +
                          ": the line \"" + sample + "\t" + pop +
                          "\" names the columns, and was skipped");
      continue;
    }
    first = false;
    auto known = map.bySample.find(sample);
    if (known != map.bySample.end()) {
      fault = populationMapFault(map, line,
                                 "individual " + sample + " is listed twice (first on line " +
                                     std::to_string(map.entries[known->second].line) + ")");
      break;
    }
    auto [it, added] = popNumber.emplace(pop, static_cast<int32_t>(map.pops.size()) + 1);
    if (added) map.pops.push_back(pop);
    map.bySample.emplace(sample, map.entries.size());
    map.entries.push_back(PopulationMap::Entry{std::move(sample), it->second, line, false});
  }
  if (fault) return fault;
  if (lines.ioError()) return readFault(file, lines.osError(), kMapFile);
  if (map.entries.empty())
    return faultAt(0, 0, "population map " + file + " names no individual");
  return std::nullopt;
}

std::optional<ReadOutcome> finishPopulationMap(const PopulationMap& map, bool force,
                                               const std::vector<std::string>& leftOut,
                                               std::vector<std::string>& notes) {
  std::vector<bool> popSeen(map.pops.size(), false);
  for (const PopulationMap::Entry& e : map.entries)
    if (e.inFile) popSeen[static_cast<size_t>(e.pop - 1)] = true;
  std::vector<std::string> absent;
  for (const PopulationMap::Entry& e : map.entries) {
    if (e.inFile) continue;
    // A population with nobody would be counted as one with no copies.
    if (!popSeen[static_cast<size_t>(e.pop - 1)])
      return populationMapFault(map, e.line,
                                "population " + map.pops[static_cast<size_t>(e.pop - 1)] +
                                    " has no individual in the file");
    if (!force)
      return populationMapFault(map, e.line,
                                "individual " + e.sample +
                                    " is not in the file (--force-samples reads the others)");
    absent.push_back(e.sample);
  }
  notes.insert(notes.end(), map.notes.begin(), map.notes.end());
  if (!absent.empty())
    notes.push_back("population map " + map.file + " lists " + std::to_string(absent.size()) +
                    (absent.size() == 1 ? " individual" : " individuals") +
                    " not in the file: " + nameList(absent));
  if (!leftOut.empty())
    notes.push_back(std::to_string(leftOut.size()) +
                    (leftOut.size() == 1 ? " individual not in the population map was left out: "
                                         : " individuals not in the population map were left out: ") +
                    nameList(leftOut));
  return std::nullopt;
}
