// Reading a population map, and what is said of it once the data is read.
#include "input/population_map.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) {
    const int error = errno;
    return faultAt(0, 0, "could not open population map \"" + file + "\": " +
                             std::strerror(error));
  }
  std::unordered_map<std::string, int32_t> popNumber;
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t got;
  uint64_t line = 0;
  bool first = true;  // no line of names read yet
  std::optional<ReadOutcome> fault;
  while ((got = ::getline(&buf, &cap, f)) >= 0) {
    ++line;
    std::string text(buf, static_cast<size_t>(got));
    if (line == 1 && text.compare(0, 3, kByteOrderMark) == 0) text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                             text.back() == ' ' || text.back() == '\t'))
      text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0 || text.find('\t', tab + 1) != std::string::npos) {
      fault = populationMapFault(map, line, "expected individual<TAB>population");
      break;
    }
    // Blanks around a name are not part of it, as in every text format.
    std::string sample(trimBlanks(std::string_view(text).substr(0, tab)));
    std::string pop(trimBlanks(std::string_view(text).substr(tab + 1)));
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
  const bool readError = !fault && std::ferror(f);
  const int error = errno;
  std::free(buf);
  std::fclose(f);
  if (fault) return fault;
  if (readError)
    return faultAt(0, 0, "could not read population map \"" + file + "\": " +
                             std::strerror(error));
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
