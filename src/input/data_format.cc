// Telling a data file's format from its content.  Each format has a mark
// that the others cannot have in the same place:
//   VCF and BCF   gzip's magic bytes (bgzipped VCF, BCF), "BCF\2", or a first
//                 line "##fileformat=VCF..."
//   NEXUS         "#nexus" as the first word, in any case
//   counts        a first line of tab-separated names that holds population,
//                 locus, allele and count
//   FSTAT         a first line of exactly four whole numbers (np nl nu nd)
//   Genepop       a line "Pop" (any case, alone on its line) after the title
//   STRUCTURE     none of these, and every line after the first has the same
//                 number of fields, three or more, all whole numbers after
//                 the first two
// A file that shows two marks, or none, is not guessed at.
#include "input/data_format.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "base/char_class.h"
#include "input/text_fields.h"

namespace {

const char kOption[] = "name its format with --format nexus|genepop|fstat|structure|vcf|counts";

std::string lower(std::string_view s) {
  std::string t(s);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::vector<std::string_view> fields(std::string_view line, bool tabsOnly) {
  std::vector<std::string_view> f;
  size_t i = 0;
  while (i <= line.size()) {
    if (tabsOnly) {
      size_t t = line.find('\t', i);
      if (t == std::string_view::npos) t = line.size();
      f.push_back(line.substr(i, t - i));
      i = t + 1;
      continue;
    }
    while (i < line.size() && isBlank(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    size_t e = i;
    while (e < line.size() && !isBlank(static_cast<unsigned char>(line[e]))) ++e;
    f.push_back(line.substr(i, e - i));
    i = e;
  }
  return f;
}

}  // namespace

const char* dataFormatName(DataFormat f) {
  switch (f) {
    case DataFormat::Auto: return "auto";
    case DataFormat::Nexus: return "nexus";
    case DataFormat::Genepop: return "genepop";
    case DataFormat::Fstat: return "fstat";
    case DataFormat::Structure: return "structure";
    case DataFormat::Vcf: return "vcf";
    case DataFormat::Counts: return "counts";
  }
  return "";
}

bool parseDataFormat(std::string_view name, DataFormat* f) {
  for (DataFormat g : {DataFormat::Auto, DataFormat::Nexus, DataFormat::Genepop,
                       DataFormat::Fstat, DataFormat::Structure, DataFormat::Vcf,
                       DataFormat::Counts})
    if (name == dataFormatName(g)) {
      *f = g;
      return true;
    }
  return false;
}

// VCF and BCF: the marks lie in the first kVcfMarkBytes bytes, so that a
// pipe can be told apart by peeking through htslib's own stream, which then
// reads it (read_data.cc).
bool showsVcf(const unsigned char* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) return true;
  if (text.substr(0, 4) == std::string_view("BCF\2", 4)) return true;
  return text.substr(0, 16) == "##fileformat=VCF";
}

DataFormat detectDataFormat(const unsigned char* data, size_t size, bool complete,
                            std::string* why) {
  // A UTF-8 byte-order mark before a text file's first line says nothing of
  // its format.
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    data += 3;
    size -= 3;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (showsVcf(data, size)) return DataFormat::Vcf;
  {
    size_t i = 0;
    while (i < size && isBlank(data[i])) ++i;
    size_t e = i;
    while (e < size && !isBlank(data[e])) ++e;
    if (lower(text.substr(i, e - i)) == "#nexus") return DataFormat::Nexus;
  }
  // Whole lines only: the last one may be cut unless the bytes are the file.
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < size;) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) {
      if (complete) lines.push_back(text.substr(at));
      break;
    }
    std::string_view l = text.substr(at, nl - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    at = nl + 1;
  }
  if (lines.empty()) {
    *why = "the file is empty or holds no whole line: " + std::string(kOption);
    return DataFormat::Auto;
  }
  std::vector<DataFormat> marks;
  {
    const auto names = fields(lines[0], true);
    int found = 0;
    // In any case, and quoted as R's write.table quotes them.
    for (std::string_view n : names) {
      if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
      std::string lower(n);
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      found += lower == "population" || lower == "locus" || lower == "allele" || lower == "count";
    }
    if (found == 4) marks.push_back(DataFormat::Counts);
  }
  {
    const auto first = fields(lines[0], false);
    if (first.size() == 4 && signedWhole(first[0]) && signedWhole(first[1]) &&
        signedWhole(first[2]) && signedWhole(first[3]))
      marks.push_back(DataFormat::Fstat);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = fields(lines[i], false);
    if (f.size() == 1 && lower(f[0]) == "pop") {
      marks.push_back(DataFormat::Genepop);
      break;
    }
  }
  if (marks.empty()) {
    size_t width = 0;
    bool table = lines.size() >= 2;
    for (size_t i = 1; i < lines.size() && table; ++i) {
      const auto f = fields(lines[i], false);
      if (f.empty()) continue;
      if (width == 0) width = f.size();
      table = f.size() == width && width >= 3;
      for (size_t k = 2; k < f.size() && table; ++k) table = signedWhole(f[k]);
    }
    if (table && width > 0) marks.push_back(DataFormat::Structure);
  }
  if (marks.size() == 1) return marks[0];
  if (marks.empty()) {
    *why = "the format of the file cannot be told from its content: " + std::string(kOption);
  } else {
    *why = std::string("the file looks like ") + dataFormatName(marks[0]) + " and like " +
           dataFormatName(marks[1]) + ": " + kOption;
  }
  return DataFormat::Auto;
}
