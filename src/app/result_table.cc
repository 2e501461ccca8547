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

// The fields with se_jackknife after F when it was asked for.
template <typename Number>
std::vector<std::string> rowFields(const ResultRow& r, Number number, bool escape) {
  std::vector<std::string> f = fields(r, number, escape);
  auto at = f.begin() + 7;
  if (r.jackknifeAsked) at = f.insert(at, r.jackknifeKnown ? number(r.seJackknife) : "") + 1;
  if (r.bootstrapAsked) {
    at = f.insert(at, r.ciKnown ? number(r.ciLow) : "") + 1;
    f.insert(at, r.ciKnown ? number(r.ciHigh) : "");
  }
  return f;
}

std::vector<std::string> columnNames(bool jackknife, bool bootstrap) {
  std::vector<std::string> c(std::begin(kColumns), std::end(kColumns));
  auto at = c.begin() + 7;
  if (jackknife) at = c.insert(at, "se_jackknife") + 1;
  if (bootstrap) {
    at = c.insert(at, "ci_low") + 1;
    c.insert(at, "ci_high");
  }
  return c;
}

}  // namespace

std::string tsvHeader(bool jackknife, bool bootstrap) {
  std::string s;
  for (const std::string& c : columnNames(jackknife, bootstrap)) s += (s.empty() ? "" : "\t") + c;
  return s + "\n";
}

std::string tsvRow(const ResultRow& row) {
  std::string s;
  bool first = true;
  for (const std::string& f : rowFields(row, formatShortest, true)) {
    if (!first) s += '\t';
    s += f;
    first = false;
  }
  return s + "\n";
}

namespace {

// A number as JSON: null when not known or not finite (NaN has no JSON form).
nlohmann::ordered_json jsonNumber(bool known, double v) {
  return known && std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr;
}

// Cells aligned in columns two blanks apart; columns whose index is in
// [firstNumeric, lastNumeric] are right-aligned.  Widths count characters
// of UTF-8 text: continuation bytes take no room.
std::string aligned(const std::vector<std::vector<std::string>>& cells, size_t columns,
                    size_t firstNumeric, size_t lastNumeric) {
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
      const bool numeric = c >= firstNumeric && c <= lastNumeric;
      const std::string pad(width[c] - shown(line[c]), ' ');
      l += numeric ? pad + line[c] : line[c] + (c + 1 < columns ? pad : "");
      if (c + 1 < columns) l += "  ";
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    s += l + "\n";
  }
  return s;
}

const char* const kPartColumns[] = {"file", "locus", "theta", "se", "F", "status"};

// The per-locus rows' fields, with `number` writing the known numbers.
template <typename Number>
std::vector<std::vector<std::string>> partCells(const std::vector<ResultRow>& rows,
                                                Number number) {
  std::vector<std::vector<std::string>> cells;
  for (const ResultRow& r : rows)
    for (const PartResult& p : r.perLocus)
      cells.push_back({escapeTsv(r.file), escapeTsv(p.name),
                       p.estimated ? number(p.theta) : "", p.estimated ? number(p.se) : "",
                       p.estimated ? number(p.F) : "", p.status});
  return cells;
}

}  // namespace

std::string jsonRows(const std::vector<ResultRow>& rows, bool perLocus, bool pairwise,
                     bool windows) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const ResultRow& r : rows) {
    nlohmann::ordered_json o;
    o["file"] = r.file;
    o["populations"] = r.read ? nlohmann::ordered_json(r.populations) : nullptr;
    o["loci"] = r.read ? nlohmann::ordered_json(r.loci) : nullptr;
    o["individuals"] = r.read ? nlohmann::ordered_json(r.individuals) : nullptr;
    o["theta"] = jsonNumber(r.estimated, r.theta);
    o["se"] = jsonNumber(r.estimated, r.se);
    o["F"] = jsonNumber(r.estimated, r.F);
    if (r.jackknifeAsked) o["se_jackknife"] = jsonNumber(r.jackknifeKnown, r.seJackknife);
    if (r.bootstrapAsked) {
      // An interval that reaches past 10000 has no finite end: null.
      o["ci_low"] = jsonNumber(r.ciKnown, r.ciLow);
      o["ci_high"] = jsonNumber(r.ciKnown, r.ciHigh);
    }
    o["status"] = r.status;
    o["message"] = r.message.empty() ? nlohmann::ordered_json(nullptr)
                                     : nlohmann::ordered_json(r.message);
    array.push_back(std::move(o));
  }
  const auto dump = [](const nlohmann::ordered_json& j) {
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  };
  if (!perLocus && !pairwise && !windows) return dump(array);
  nlohmann::ordered_json all;
  all["estimates"] = std::move(array);
  if (pairwise) {
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const ResultRow& r : rows)
      for (const PairResult& p : r.pairwise) {
        nlohmann::ordered_json o;
        o["file"] = r.file;
        o["population1"] = p.population1;
        o["population2"] = p.population2;
        o["theta"] = jsonNumber(p.result.estimated, p.result.theta);
        o["se"] = jsonNumber(p.result.estimated, p.result.se);
        o["F"] = jsonNumber(p.result.estimated, p.result.F);
        o["status"] = p.result.status;
        pairs.push_back(std::move(o));
      }
    all["pairwise"] = std::move(pairs);
  }
  if (windows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ResultRow& r : rows)
      for (const WindowResult& w : r.windows) {
        nlohmann::ordered_json o;
        o["file"] = r.file;
        o["chrom"] = w.chrom;
        o["start"] = w.start;
        o["end"] = w.end;
        o["sites"] = w.sites;
        o["theta"] = jsonNumber(w.result.estimated, w.result.theta);
        o["se"] = jsonNumber(w.result.estimated, w.result.se);
        o["F"] = jsonNumber(w.result.estimated, w.result.F);
        o["status"] = w.result.status;
        list.push_back(std::move(o));
      }
    all["windows"] = std::move(list);
  }
  if (!perLocus) return dump(all);
  nlohmann::ordered_json loci = nlohmann::ordered_json::array();
  for (const ResultRow& r : rows)
    for (const PartResult& p : r.perLocus) {
      nlohmann::ordered_json o;
      o["file"] = r.file;
      o["locus"] = p.name;
      o["theta"] = jsonNumber(p.estimated, p.theta);
      o["se"] = jsonNumber(p.estimated, p.se);
      o["F"] = jsonNumber(p.estimated, p.F);
      o["status"] = p.status;
      loci.push_back(std::move(o));
    }
  all["per_locus"] = std::move(loci);
  return dump(all);
}

std::string pairwiseTsv(const std::vector<ResultRow>& rows) {
  std::string s = "file\tpopulation1\tpopulation2\ttheta\tse\tF\tstatus\n";
  for (const ResultRow& r : rows)
    for (const PairResult& p : r.pairwise) {
      const PartResult& e = p.result;
      s += escapeTsv(r.file) + "\t" + escapeTsv(p.population1) + "\t" +
           escapeTsv(p.population2) + "\t" + (e.estimated ? formatShortest(e.theta) : "") +
           "\t" + (e.estimated ? formatShortest(e.se) : "") + "\t" +
           (e.estimated ? formatShortest(e.F) : "") + "\t" + e.status + "\n";
    }
  return s;
}

std::string pairwiseText(const std::vector<ResultRow>& rows) {
  std::string s;
  for (const ResultRow& r : rows) {
    if (r.populationNames.empty()) continue;
    // F of each pair below the diagonal; "." where a pair has no estimate
    // (its status says why in the TSV and JSON).
    const size_t n = r.populationNames.size();
    std::vector<std::vector<std::string>> cells(n + 1, std::vector<std::string>(n + 1));
    cells[0][0] = escapeTsv(r.file) + ": F";
    for (size_t i = 0; i < n; ++i) {
      cells[0][i + 1] = escapeTsv(r.populationNames[i]);
      cells[i + 1][0] = escapeTsv(r.populationNames[i]);
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j, ++k) {
        const PartResult& e = r.pairwise[k].result;
        cells[j + 1][i + 1] = e.estimated ? sixDigits(e.F) : ".";
      }
    // The upper triangle stays empty; the last column holds nothing.
    for (auto& line : cells) line.pop_back();
    s += (s.empty() ? "" : "\n") + aligned(cells, n, 1, n - 1);
  }
  return s;
}

std::string perLocusTsv(const std::vector<ResultRow>& rows) {
  std::string s = "file\tlocus\ttheta\tse\tF\tstatus\n";
  for (const auto& line : partCells(rows, formatShortest)) {
    for (size_t c = 0; c < line.size(); ++c) s += (c ? "\t" : "") + line[c];
    s += "\n";
  }
  return s;
}

std::string perLocusText(const std::vector<ResultRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back(std::begin(kPartColumns), std::end(kPartColumns));
  for (auto& line : partCells(rows, sixDigits)) cells.push_back(std::move(line));
  return aligned(cells, cells[0].size(), 2, 4);
}

namespace {

const char* const kWindowColumns[] = {"file", "chrom", "start", "end", "sites",
                                      "theta", "se",   "F",     "status"};

// The windows' fields, with `number` writing the known numbers.
template <typename Number>
std::vector<std::vector<std::string>> windowCells(const std::vector<ResultRow>& rows,
                                                  Number number) {
  std::vector<std::vector<std::string>> cells;
  for (const ResultRow& r : rows)
    for (const WindowResult& w : r.windows) {
      const PartResult& e = w.result;
      cells.push_back({escapeTsv(r.file), escapeTsv(w.chrom), std::to_string(w.start),
                       std::to_string(w.end), std::to_string(w.sites),
                       e.estimated ? number(e.theta) : "", e.estimated ? number(e.se) : "",
                       e.estimated ? number(e.F) : "", e.status});
    }
  return cells;
}

}  // namespace

std::string windowsTsv(const std::vector<ResultRow>& rows) {
  std::string s;
  for (const char* c : kWindowColumns) s += std::string(s.empty() ? "" : "\t") + c;
  s += "\n";
  for (const auto& line : windowCells(rows, formatShortest)) {
    for (size_t c = 0; c < line.size(); ++c) s += (c ? "\t" : "") + line[c];
    s += "\n";
  }
  return s;
}

std::string windowsText(const std::vector<ResultRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.emplace_back(std::begin(kWindowColumns), std::end(kWindowColumns));
  for (auto& line : windowCells(rows, sixDigits)) cells.push_back(std::move(line));
  return aligned(cells, cells[0].size(), 2, 7);
}

std::string textTable(const std::vector<ResultRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.push_back(columnNames(!rows.empty() && rows[0].jackknifeAsked,
                              !rows.empty() && rows[0].bootstrapAsked));
  for (const ResultRow& r : rows) cells.push_back(rowFields(r, sixDigits, true));
  // The message column is shown only when some row has one.
  size_t columns = cells[0].size();
  bool anyMessage = false;
  for (const ResultRow& r : rows) anyMessage = anyMessage || !r.message.empty();
  if (!anyMessage) --columns;
  return aligned(cells, columns, 1, cells[0].size() - 3);
}
