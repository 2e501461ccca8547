// The results of a run as tables of typed cells.
#include "estimate/result_tables.h"

#include <utility>

namespace {

TableCell text(const std::string& s) {
  TableCell c;
  c.known = true;
  c.text = s;
  return c;
}

// A text that is absent when empty (a message).
TableCell textOrNone(const std::string& s) { return s.empty() ? TableCell{} : text(s); }

// The message column: why nothing or not all was estimated, then each
// warning of the data, "; " apart.
std::string messageWords(const ResultRow& r) {
  std::string s = r.message;
  // Builds the message from r.message followed by each warning prefixed "warning: ", with "; "
  // only between non-empty parts: message "no loci" and warnings {"x", "y"} give "no loci;
  // warning: x; warning: y", while an empty message with warning {"x"} gives "warning: x".
  for (const std::string& w : r.warnings) s += (s.empty() ? "" : "; ") + ("warning: " + w);
  return s;
}

// When known is false the cell stays absent and v is dropped, so callers may pass whatever value
// the row holds without checking it first.
TableCell integer(bool known, int64_t v) {
  TableCell c;
  c.known = known;
  if (known) c.integer = v;
  return c;
}

// A known value is stored as given, so an infinite interval end or a NaN standard error reaches
// the cell unchanged.
TableCell number(bool known, double v) {
  TableCell c;
  c.known = known;
  if (c.known) c.number = v;
  return c;
}

// theta, se, F and status of one estimate.
void appendEstimate(std::vector<TableCell>& row, const PartResult& e) {
  // theta, se and F are absent unless the estimate was made, while the status text is always
  // present; these four cells follow the order of kEstimateColumns.
  row.push_back(number(e.estimated, e.theta));
  row.push_back(number(e.estimated, e.se));
  row.push_back(number(e.estimated, e.F));
  row.push_back(text(e.status));
}

// The order here must match the pushes in appendEstimate, or cells land under the wrong column
// names.
const TableColumn kEstimateColumns[] = {
    {"theta", ColumnType::Number}, {"se", ColumnType::Number}, {"F", ColumnType::Number},
    {"status", ColumnType::Text}};

// `leading` followed by theta, se, F and status.
std::vector<TableColumn> withEstimate(std::vector<TableColumn> leading) {
  // The estimate's four columns go after the leading ones, so each table ends with theta, se, F
  // and status.
  leading.insert(leading.end(), std::begin(kEstimateColumns), std::end(kEstimateColumns));
  return leading;
}

}  // namespace

ResultTable estimatesTable(const std::vector<ResultRow>& rows, EstimateColumns optional) {
  ResultTable t{"estimates",
                {{"file", ColumnType::Text},
                 {"populations", ColumnType::Integer},
                 {"loci", ColumnType::Integer},
                 {"individuals", ColumnType::Integer},
                 {"theta", ColumnType::Number},
                 {"se", ColumnType::Number},
                 {"F", ColumnType::Number},
                 {"status", ColumnType::Text},
                 {"message", ColumnType::Text}},
                {}};
  // Optional columns come only after message, so the nine columns every run has keep their places
  // whether or not jackknife or bootstrap are asked for.
  if (optional.jackknife) t.columns.push_back({"se_jackknife", ColumnType::Number});
  if (optional.bootstrap) {
    t.columns.push_back({"ci_low", ColumnType::Number});
    t.columns.push_back({"ci_high", ColumnType::Number});
  }
  for (const ResultRow& r : rows) {
    // Cells follow the column order above; populations and loci are known only when the file was
    // read, and individuals also needs individualsKnown.
    std::vector<TableCell> row{text(r.file),
                               integer(r.read, r.populations),
                               integer(r.read, r.loci),
                               integer(r.read && r.individualsKnown, r.individuals),
                               number(r.estimated, r.theta),
                               number(r.estimated, r.se),
                               number(r.estimated, r.F),
                               text(r.status),
                               textOrNone(messageWords(r))};
    // These pushes mirror the optional columns added at 532-535 under the same flags, which keeps
    // every row as wide as the columns.
    if (optional.jackknife) row.push_back(number(r.jackknifeKnown, r.seJackknife));
    if (optional.bootstrap) {
      row.push_back(number(r.ciKnown, r.ciLow));
      row.push_back(number(r.ciKnown, r.ciHigh));
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

ResultTable perLocusTable(const std::vector<ResultRow>& rows) {
  ResultTable t{"per_locus", withEstimate({{"file", ColumnType::Text}, {"locus", ColumnType::Text}}),
                {}};
  for (const ResultRow& r : rows)
    for (const PartResult& p : r.perLocus) {
      std::vector<TableCell> row{text(r.file), text(p.name)};
      appendEstimate(row, p);
      t.rows.push_back(std::move(row));
    }
  return t;
}

ResultTable pairwiseTable(const std::vector<ResultRow>& rows) {
  ResultTable t{"pairwise",
                withEstimate({{"file", ColumnType::Text},
                              {"population1", ColumnType::Text},
                              {"population2", ColumnType::Text},
                              {"population1_index", ColumnType::Integer},
                              {"population2_index", ColumnType::Integer}}),
                {}};
  for (const ResultRow& r : rows)
    for (const PairResult& p : r.pairwise) {
      std::vector<TableCell> row{text(r.file), text(p.population1), text(p.population2),
                                 integer(true, p.index1), integer(true, p.index2)};
      appendEstimate(row, p.result);
      t.rows.push_back(std::move(row));
    }
  return t;
}

ResultTable windowsTable(const std::vector<ResultRow>& rows) {
  ResultTable t{"windows",
                withEstimate({{"file", ColumnType::Text},
                              {"chrom", ColumnType::Text},
                              {"start", ColumnType::Integer},
                              {"end", ColumnType::Integer},
                              {"sites", ColumnType::Integer}}),
                {}};
  for (const ResultRow& r : rows)
    for (const WindowResult& w : r.windows) {
      std::vector<TableCell> row{text(r.file), text(w.chrom), integer(true, w.start),
                                 integer(true, w.end), integer(true, w.sites)};
      appendEstimate(row, w.result);
      t.rows.push_back(std::move(row));
    }
  return t;
}

ResultTable notesTable(const std::vector<ResultRow>& rows) {
  ResultTable t{"notes", {{"file", ColumnType::Text}, {"note", ColumnType::Text}}, {}};
  for (const ResultRow& r : rows)
    for (const std::string& note : r.notes) t.rows.push_back({text(r.file), text(note)});
  return t;
}

ResultTable warningsTable(const std::vector<ResultRow>& rows) {
  ResultTable t{"warnings", {{"file", ColumnType::Text}, {"warning", ColumnType::Text}}, {}};
  for (const ResultRow& r : rows)
    for (const std::string& w : r.warnings) t.rows.push_back({text(r.file), text(w)});
  return t;
}
