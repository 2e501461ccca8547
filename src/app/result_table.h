// The command line's result rows as text for people, TSV and JSON.
#pragma once

#include <string>
#include <vector>

#include "estimate/analysis.h"

enum class OutputFormat { Text, Tsv, Json };

// The TSV header line and one row, each ending with a line feed.  Columns:
// file, populations, loci, individuals, theta, se, F, status, message; with
// `jackknife`, se_jackknife after F, and with `bootstrap` ci_low and ci_high
// after those.
// Numbers are the shortest text that reads back as the same double; a value
// that is not known is an empty field; tabs, line ends and backslashes in
// texts are written \t, \n, \r and \\.
std::string tsvHeader(bool jackknife = false, bool bootstrap = false);
std::string tsvRow(const ResultRow& row);

// A JSON array of one object per row with the same keys; null where a value
// is not known (a standard error that is not a number included).  Bytes of
// names that are not UTF-8 are written as U+FFFD.  With `perLocus`, an
// object instead: "estimates" holds that array, "per_locus" one object per
// file and locus (file, locus, theta, se, F, status); likewise "pairwise"
// with `pairwise` and "windows" with `windows`.
std::string jsonRows(const std::vector<ResultRow>& rows, bool perLocus = false,
                     bool pairwise = false, bool windows = false);

// The pairwise table: a header (file, population1, population2, theta, se,
// F, status) and a row per file and pair, as TSV; for people, each file's
// lower-triangle matrix of F with the populations' names.
std::string pairwiseTsv(const std::vector<ResultRow>& rows);
std::string pairwiseText(const std::vector<ResultRow>& rows);

// The per-locus table: a header (file, locus, theta, se, F, status) and a row
// per file and locus, as TSV or aligned for people.
std::string perLocusTsv(const std::vector<ResultRow>& rows);
std::string perLocusText(const std::vector<ResultRow>& rows);

// The windows' table: a header (file, chrom, start, end, sites, theta, se,
// F, status) and a row per file and window, as TSV or aligned for people.
std::string windowsTsv(const std::vector<ResultRow>& rows);
std::string windowsText(const std::vector<ResultRow>& rows);

// An aligned table for people: numbers to six significant digits.
std::string textTable(const std::vector<ResultRow>& rows);
