// The result tables as text for people, TSV and JSON.  Every table is
// rendered from its one description (estimate/result_tables.h); nothing
// here knows a table's columns except the matrix of F for people.
#pragma once

#include <string>
#include <vector>

#include "estimate/result_tables.h"

enum class OutputFormat { Text, Tsv, Json };

// TSV: a header line of the column names, then one line per row, each
// ending with a line feed.  Numbers are the shortest text that reads back
// as the same double (NaN, Inf for values without a finite one); integers
// in decimal; a cell that is not known is an empty field.  In texts, tabs,
// line ends, backslashes and other control bytes are written \t, \n, \r,
// \\ and \xHH, so that a row is always one line of the right width.
std::string tsvHeader(const ResultTable& table);
std::string tsvRow(const ResultTable& table, size_t row);
std::string tsvTable(const ResultTable& table);

// Aligned columns for people: numbers to six significant digits and
// right-aligned, texts left-aligned, control bytes escaped as in TSV.  A
// text column without any known cell in a table with rows (a message column
// when every file was read) is left out.
std::string textTable(const ResultTable& table);

// Each file's lower-triangle matrix of F between its populations, for
// people, with "." where a pair has no estimate; the files' matrices one
// after another, a blank line apart.
std::string pairwiseMatrixText(const std::vector<ResultRow>& rows);

// JSON: an array of one object per row, keyed by the column names, with
// null where a cell is not known or its number is not finite.  Bytes of
// texts that are not UTF-8 are written as U+FFFD.
std::string jsonTable(const ResultTable& table);

// One JSON object holding each table's array under its name, in order.
std::string jsonDocument(const std::vector<ResultTable>& tables);
