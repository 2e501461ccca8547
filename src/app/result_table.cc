// Formatting of the command line's result rows.
#include "app/result_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/number_format.h"

namespace {

const char* const kColumns[] = {"file",  "populations", "loci",   "individuals", "theta",
                                 "se",    "F",           "status", "message"};

std::string escapeTsv(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Six significant digits, as people read them: 1.15104, 1e-05.
std::string sixDigits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The row's fields, with `number` writing the known numbers.
template <typename Number>
std::vector<std::string> fields(const ResultRow& r, Number number, bool escape) {
  auto text = [&](const std::string& s) { return escape ? escapeTsv(s) : s; };
  return {text(r.file),
          r.read ? std::to_string(r.populations) : "",
          r.read ? std::to_string(r.loci) : "",
          r.read ? std::to_string(r.individuals) : "",
          r.estimated ? number(r.theta) : "",
          r.estimated ? number(r.se) : "",
          r.estimated ? number(r.F) : "",
          r.status,
          text(r.message)};
}

}  // namespace

std::string tsvHeader() {
  std::string s;
  for (const char* c : kColumns) s += std::string(s.empty() ? "" : "\t") + c;
  return s + "\n";
}

std::string tsvRow(const ResultRow& row) {
  std::string s;
  bool first = true;
  for (const std::string& f : fields(row, formatShortest, true)) {
    if (!first) s += '\t';
    s += f;
    first = false;
  }
  return s + "\n";
}

std::string jsonRows(const std::vector<ResultRow>& rows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const ResultRow& r : rows) {
    nlohmann::ordered_json o;
    o["file"] = r.file;
    o["populations"] = r.read ? nlohmann::ordered_json(r.populations) : nullptr;
    o["loci"] = r.read ? nlohmann::ordered_json(r.loci) : nullptr;
    o["individuals"] = r.read ? nlohmann::ordered_json(r.individuals) : nullptr;
    // A value that is not a number has no JSON form: null, like a missing one.
    auto number = [&](double v) {
      return r.estimated && std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr;
    };
    o["theta"] = number(r.theta);
    o["se"] = number(r.se);
    o["F"] = number(r.F);
    o["status"] = r.status;
    o["message"] = r.message.empty() ? nlohmann::ordered_json(nullptr)
                                     : nlohmann::ordered_json(r.message);
    array.push_back(std::move(o));
  }
  return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string textTable(const std::vector<ResultRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back(std::begin(kColumns), std::end(kColumns));
  for (const ResultRow& r : rows) cells.push_back(fields(r, sixDigits, true));
  // The message column is shown only when some row has one.
  size_t columns = cells[0].size();
  bool anyMessage = false;
  for (const ResultRow& r : rows) anyMessage = anyMessage || !r.message.empty();
  if (!anyMessage) --columns;
  // Widths in characters of UTF-8 text: continuation bytes take no room.
  auto shown = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xc0) != 0x80;
    return n;
  };
  std::vector<size_t> width(columns, 0);
  for (const auto& line : cells)
    for (size_t c = 0; c < columns; ++c) width[c] = std::max(width[c], shown(line[c]));
  std::string s;
  for (const auto& line : cells) {
    std::string l;
    for (size_t c = 0; c < columns; ++c) {
      const bool numeric = c >= 1 && c <= 6;
      const std::string pad(width[c] - shown(line[c]), ' ');
      l += numeric ? pad + line[c] : line[c] + (c + 1 < columns ? pad : "");
      if (c + 1 < columns) l += "  ";
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    s += l + "\n";
  }
  return s;
}
