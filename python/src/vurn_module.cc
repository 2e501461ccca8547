// The Python module's C++ half: reads and estimates through the core, and
// hands back its result tables as plain Python objects, which the package's
// Python half turns into pandas DataFrames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "estimate/analysis.h"
#include "estimate/result_tables.h"
#include "input/data_format.h"
#include "input/read_data.h"

namespace py = pybind11;

namespace {

// The value of a cell: None when not known.
py::object cellValue(const TableCell& c, ColumnType type) {
  // An unknown cell becomes None whatever its column's type, so the Python half sees one kind of
  // missing value in text, integer and number columns alike.
  if (!c.known) return py::none();
  switch (type) {
    case ColumnType::Text:
      return py::str(c.text);
    case ColumnType::Integer:
      return py::int_(c.integer);
    case ColumnType::Number:
      return py::float_(c.number);
  }
  // Reached only when `type` is none of the three cases above; it then gives None rather than
  // leaving the function without a value.
  return py::none();
}

// {"columns": [names], "types": ["text"|"integer"|"number"], "rows": [[...]]}
py::dict tableObject(const ResultTable& t) {
  // The three lists run in parallel: `columns[k]` and `types[k]` describe position k of every row
  // in `rows`, and any column whose type is neither Text nor Integer is labelled "number".
  py::list columns, types, rows;
  for (const TableColumn& c : t.columns) {
    columns.append(c.name);
    types.append(c.type == ColumnType::Text      ? "text"
                 : c.type == ColumnType::Integer ? "integer"
                                                 : "number");
  }
  for (const std::vector<TableCell>& row : t.rows) {
    py::list r;
    // `k` indexes both the row and `t.columns`, so each cell is converted by the type of its own
    // column; a row must not hold more cells than the table has columns.
    for (size_t k = 0; k < row.size(); ++k) r.append(cellValue(row[k], t.columns[k].type));
    rows.append(r);
  }
  py::dict d;
  d["columns"] = columns;
  d["types"] = types;
  d["rows"] = rows;
  return d;
}

// Everything the result row holds for the Python half: the tables, the
// fault's words and place, and the populations in order.
py::dict resultObject(const ResultRow& row, const StatisticsAsked& asked) {
  // The table builders take a vector of rows, so the one result is wrapped in a one-element vector
  // and each table holds just that result's rows.
  const std::vector<ResultRow> rows{row};
  py::dict d;
  d["read"] = row.read;
  d["status"] = row.status;
  d["message"] = row.message;
  d["place"] = row.place;
  d["notes"] = row.notes;
  d["population_names"] = row.populationNames;
  // The estimates table gets two flags: whether the jackknife was asked, and whether the bootstrap
  // was, which holds only for a replicate count above zero, so 0 or a negative count means no
  // bootstrap columns.
  d["estimates"] = tableObject(estimatesTable(rows, {asked.jackknife, asked.bootstrap > 0}));
  d["per_locus"] = tableObject(perLocusTable(rows));
  d["pairwise"] = tableObject(pairwiseTable(rows));
  d["windows"] = tableObject(windowsTable(rows));
  d["notes_table"] = tableObject(notesTable(rows));
  return d;
}

// Copies the arguments field by field; `analyseTable` passes 0 for both window size and step.
StatisticsAsked statistics(bool perLocus, bool pairwise, bool jackknife, int32_t bootstrap,
                           uint64_t seed, double level, int64_t windowSize, int64_t windowStep) {
  StatisticsAsked a;
  a.perLocus = perLocus;
  a.pairwise = pairwise;
  a.jackknife = jackknife;
  a.bootstrap = bootstrap;
  a.seed = seed;
  a.level = level;
  a.windowSize = windowSize;
  a.windowStep = windowStep;
  return a;
}

py::dict analysePath(const std::string& path, const std::string& format,
                     const std::string& popmap, const std::string& region, int threads,
                     const std::vector<int>& layout, const std::string& missing, bool perLocus,
                     bool pairwise, bool jackknife, int32_t bootstrap, uint64_t seed,
                     double level, int64_t windowSize, int64_t windowStep) {
  ReadOptions o;
  // `parseDataFormat` fails on a name it does not know, and the ValueError repeats the text given
  // so the caller sees what was refused.
  if (!parseDataFormat(format, &o.format))
    throw py::value_error("format must be one of auto, nexus, genepop, fstat, structure, vcf "
                          "and counts, not " + format);
  o.vcf.popmap = popmap;
  o.vcf.region = region;
  o.vcf.threads = threads;
  // The size is checked before the loop so that `layout[i]` is never read past its end; entry i
  // lands in `fields[i]`, so the caller must give the nine entries in exactly this order.
  if (layout.size() != 9) throw py::value_error("the STRUCTURE layout has 9 entries");
  StructureLayout& s = o.structure;
  int* fields[] = {&s.label,     &s.popData,     &s.popFlag,      &s.locData, &s.phenotype,
                   &s.extraCols, &s.markerNames, &s.oneRowPerInd, &s.ploidy};
  for (size_t i = 0; i < 9; ++i) *fields[i] = layout[i];
  s.missing = missing;
  const StatisticsAsked asked =
      statistics(perLocus, pairwise, jackknife, bootstrap, seed, level, windowSize, windowStep);
  ResultRow row;
  {
    // The GIL is released only while `analyseFile` works on C++ values, so other Python threads
    // can run during a long read; `resultObject` builds Python objects and so runs after the
    // scope's end has taken the GIL back.
    py::gil_scoped_release unlocked;
    row = analyseFile(path, o, asked);
  }
  return resultObject(row, asked);
}

py::dict analyseTable(CountInput& counts, bool perLocus, bool pairwise, bool jackknife,
                      int32_t bootstrap, uint64_t seed, double level) {
  const StatisticsAsked asked =
      statistics(perLocus, pairwise, jackknife, bootstrap, seed, level, 0, 0);
  ResultRow row;
  {
    py::gil_scoped_release unlocked;
    row = analyseCounts(counts, asked);
  }
  return resultObject(row, asked);
}

// Rows of a count table: names as text, counts as numbers (NaN: missing).
py::dict analyseRows(const std::string& name, std::vector<std::string> population,
                     std::vector<std::string> locus, std::vector<std::string> allele,
                     std::vector<double> count, bool perLocus, bool pairwise, bool jackknife,
                     int32_t bootstrap, uint64_t seed, double level) {
  // The vectors are parameters taken by value, so moving them into `CountInput` avoids a second
  // copy of each column.
  CountInput c{name, std::move(population), std::move(locus), std::move(allele), std::move(count)};
  return analyseTable(c, perLocus, pairwise, jackknife, bootstrap, seed, level);
}

// Arrays of allele counts, one of shape (loci, alleles) per population, as
// the rows of a count table: population by population, locus by locus,
// allele by allele, zeros included, alleles named by their column.
py::dict analyseArrays(const std::string& name, const std::vector<std::string>& populations,
                       const std::vector<py::array_t<double, py::array::c_style>>& arrays,
                       const std::vector<std::string>& loci, bool perLocus, bool pairwise,
                       bool jackknife, int32_t bootstrap, uint64_t seed, double level) {
  CountInput c;
  c.name = name;
  for (size_t p = 0; p < arrays.size(); ++p) {
    const auto a = arrays[p].unchecked<2>();
    // Every population needs one row per entry of `loci`, while the number of allele columns may
    // differ between populations; an array of shape (2, 4) against three loci raises an error
    // naming that population.
    if (static_cast<size_t>(a.shape(0)) != loci.size())
      throw py::value_error("the counts of population " + populations[p] + " have " +
                            std::to_string(a.shape(0)) + " loci where the first have " +
                            std::to_string(loci.size()));
    std::vector<std::string> alleleNames;
    // Alleles are named by their column index as text ("0", "1", ...), so column j means the same
    // allele in every population.
    for (py::ssize_t j = 0; j < a.shape(1); ++j) alleleNames.push_back(std::to_string(j));
    // Zeros are kept as rows: an array of shape (2, 3) adds six rows for its population, locus by
    // locus and, within a locus, allele by allele.
    for (py::ssize_t l = 0; l < a.shape(0); ++l)
      for (py::ssize_t j = 0; j < a.shape(1); ++j) {
        c.population.push_back(populations[p]);
        c.locus.push_back(loci[static_cast<size_t>(l)]);
        c.allele.push_back(alleleNames[static_cast<size_t>(j)]);
        c.count.push_back(a(l, j));
      }
  }
  return analyseTable(c, perLocus, pairwise, jackknife, bootstrap, seed, level);
}

}  // namespace

PYBIND11_MODULE(_vurn, m) {
  m.doc() = "The core of vurn: reading and estimating, results as tables";
  m.def("analyse_path", &analysePath);
  m.def("analyse_rows", &analyseRows);
  m.def("analyse_arrays", &analyseArrays);
}
