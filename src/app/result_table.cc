// Rendering of the result tables.
#include "app/result_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/number_format.h"

namespace {

// A text with the bytes that would break a line or a field escaped.
std::string escapeText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", u);
          out += hex;
        } else {
          out.push_back(c);
        }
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

// A cell's text, numbers written by `number`.
template <typename Number>
std::string cellText(const TableCell& cell, ColumnType type, Number number) {
  if (!cell.known) return "";
  switch (type) {
    case ColumnType::Text: return escapeText(cell.text);
    case ColumnType::Integer: return std::to_string(cell.integer);
    case ColumnType::Number: return number(cell.number);
  }
  return "";
}

// Cells aligned in columns two blanks apart; columns marked in `right` are
// right-aligned.  Widths count characters of UTF-8 text: continuation
// bytes take no room.
std::string aligned(const std::vector<std::vector<std::string>>& cells,
                    const std::vector<bool>& right) {
  auto shown = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xc0) != 0x80;
    return n;
  };
  const size_t columns = right.size();
  std::vector<size_t> width(columns, 0);
  for (const auto& line : cells)
    for (size_t c = 0; c < columns; ++c) width[c] = std::max(width[c], shown(line[c]));
  std::string s;
  for (const auto& line : cells) {
    std::string l;
    for (size_t c = 0; c < columns; ++c) {
      const std::string pad(width[c] - shown(line[c]), ' ');
      l += right[c] ? pad + line[c] : line[c] + (c + 1 < columns ? pad : "");
      if (c + 1 < columns) l += "  ";
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    s += l + "\n";
  }
  return s;
}

nlohmann::ordered_json jsonCell(const TableCell& cell, ColumnType type) {
  if (!cell.known) return nullptr;
  switch (type) {
    case ColumnType::Text: return cell.text;
    case ColumnType::Integer: return cell.integer;
    case ColumnType::Number:
      // JSON has no NaN or infinity (an interval's open end): null.
      return std::isfinite(cell.number) ? nlohmann::ordered_json(cell.number) : nullptr;
  }
  return nullptr;
}

nlohmann::ordered_json jsonArray(const ResultTable& table) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& row : table.rows) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (size_t c = 0; c < table.columns.size(); ++c)
      o[table.columns[c].name] = jsonCell(row[c], table.columns[c].type);
    array.push_back(std::move(o));
  }
  return array;
}

std::string dump(const nlohmann::ordered_json& j) {
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string tsvHeader(const ResultTable& table) {
  std::string s;
  for (size_t c = 0; c < table.columns.size(); ++c) s += (c ? "\t" : "") + std::string(table.columns[c].name);
  return s + "\n";
}

std::string tsvRow(const ResultTable& table, size_t row) {
  std::string s;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (c) s += '\t';
    s += cellText(table.rows[row][c], table.columns[c].type, formatShortest);
  }
  return s + "\n";
}

std::string tsvTable(const ResultTable& table) {
  std::string s = tsvHeader(table);
  for (size_t r = 0; r < table.rows.size(); ++r) s += tsvRow(table, r);
  return s;
}

std::string textTable(const ResultTable& table) {
  std::vector<size_t> shownColumns;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    bool any = table.columns[c].type != ColumnType::Text || table.rows.empty();
    for (const auto& row : table.rows) any = any || row[c].known;
    if (any) shownColumns.push_back(c);
  }
  std::vector<std::vector<std::string>> cells(1);
  std::vector<bool> right;
  for (size_t c : shownColumns) {
    cells[0].push_back(table.columns[c].name);
    right.push_back(table.columns[c].type != ColumnType::Text);
  }
  for (const auto& row : table.rows) {
    std::vector<std::string> line;
    for (size_t c : shownColumns) line.push_back(cellText(row[c], table.columns[c].type, sixDigits));
    cells.push_back(std::move(line));
  }
  return aligned(cells, right);
}

std::string pairwiseMatrixText(const std::vector<ResultRow>& rows) {
  std::string s;
  for (const ResultRow& r : rows) {
    // F of each pair below the diagonal; "." where a pair has no estimate
    // (its status says why in the TSV and JSON).  A file whose pairs could
    // not be estimated at all (its message says why) has no matrix.
    const size_t n = r.populationNames.size();
    if (n < 2 || r.pairwise.size() != n * (n - 1) / 2) continue;
    std::vector<std::vector<std::string>> cells(n + 1, std::vector<std::string>(n + 1));
    cells[0][0] = escapeText(r.file) + ": F";
    for (size_t i = 0; i < n; ++i) {
      cells[0][i + 1] = escapeText(r.populationNames[i]);
      cells[i + 1][0] = escapeText(r.populationNames[i]);
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j, ++k) {
        const PartResult& e = r.pairwise[k].result;
        cells[j + 1][i + 1] = e.estimated ? sixDigits(e.F) : ".";
      }
    // The upper triangle stays empty; the last column holds nothing.
    for (auto& line : cells) line.pop_back();
    std::vector<bool> right(n, true);
    right[0] = false;
    s += (s.empty() ? "" : "\n") + aligned(cells, right);
  }
  return s;
}

std::string jsonTable(const ResultTable& table) { return dump(jsonArray(table)); }

std::string jsonDocument(const std::vector<ResultTable>& tables) {
  nlohmann::ordered_json all = nlohmann::ordered_json::object();
  for (const ResultTable& t : tables) all[t.name] = jsonArray(t);
  return dump(all);
}
