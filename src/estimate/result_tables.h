// The results of a run as tables: one description of each table, its
// columns and its cells, from which the command line writes text, TSV and
// JSON and the bindings build their data frames.  A table's columns never
// depend on the data; the optional columns of the estimates come after the
// columns every run has, so that a column keeps its place whatever is asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estimate/analysis.h"

enum class ColumnType { Text, Integer, Number };

struct TableColumn {
  const char* name;
  ColumnType type;
};

// One cell: `known` false is an empty field (TSV), null (JSON) or NA (R,
// pandas).  Numbers keep every bit of the double they came from.
struct TableCell {
  bool known = false;
  std::string text;     // ColumnType::Text
  int64_t integer = 0;  // ColumnType::Integer
  double number = 0;    // ColumnType::Number; may be infinite (an interval's
                        // open end) or NaN (a standard error without a value)
};

struct ResultTable {
  const char* name;  // estimates, per_locus, pairwise, windows, notes, warnings
  std::vector<TableColumn> columns;
  std::vector<std::vector<TableCell>> rows;  // each as wide as `columns`
};

// Which optional columns the estimates carry: se_jackknife, then ci_low and
// ci_high, each after the message column.
struct EstimateColumns {
  bool jackknife = false;
  bool bootstrap = false;
};

// file, populations, loci, individuals, theta, se, F, status, message
// [, se_jackknife] [, ci_low, ci_high]: one row per file.  The message says
// why nothing (or not everything) was estimated, then each warning of the
// data ("warning: locus fca8 has one allele: ..."), "; " apart.
ResultTable estimatesTable(const std::vector<ResultRow>& rows, EstimateColumns optional);

// file, locus, theta, se, F, status: one row per file and locus.
ResultTable perLocusTable(const std::vector<ResultRow>& rows);

// file, population1, population2, population1_index, population2_index,
// theta, se, F, status: one row per file and pair of populations, in the
// order of the pairs (1,2), (1,3), ...; an index is the population's number
// in its file, from 1, which tells apart populations that share a name.
ResultTable pairwiseTable(const std::vector<ResultRow>& rows);

// file, chrom, start, end, sites, theta, se, F, status: one row per file
// and window with sites.
ResultTable windowsTable(const std::vector<ResultRow>& rows);

// file, note: one row per note a reader made of a file (what it left out
// or assumed).
ResultTable notesTable(const std::vector<ResultRow>& rows);

// file, warning: one row per warning of a file's data (data_review.h).
ResultTable warningsTable(const std::vector<ResultRow>& rows);
