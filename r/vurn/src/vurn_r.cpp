// The R package's C++ half: reads and estimates through the core, and
// hands back its result tables as data frames.
#include <Rcpp.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "estimate/analysis.h"
#include "estimate/result_tables.h"
#include "input/data_format.h"
#include "input/read_data.h"

namespace {

// A column of the table as an R vector: numbers as doubles (NA when not
// known, Inf for an interval's open end), texts as characters, whole
// numbers as integers, or as doubles when one passes R's integers (a
// position on a long chromosome).
SEXP columnOf(const ResultTable& t, size_t k) {
  // Each column is built by reading cell k of every row, so all rows must hold at least k + 1
  // cells.
  const size_t n = t.rows.size();
  switch (t.columns[k].type) {
    case ColumnType::Text: {
      Rcpp::CharacterVector v(n);
      for (size_t i = 0; i < n; ++i) {
        const TableCell& c = t.rows[i][k];
        // An unknown text becomes NA_character_; a known one is marked as UTF-8 so that R does not
        // read its bytes in the session's native encoding.
        v[i] = c.known ? Rcpp::String(c.text, CE_UTF8) : Rcpp::String(NA_STRING);
      }
      return v;
    }
    case ColumnType::Integer: {
      // One pass over the known cells decides the type of the whole column: a single value out of
      // range makes every value a double. INT_MIN is refused because R uses it as NA_integer_; a
      // position of 3000000000 is above INT_MAX (2147483647) and so turns the column numeric.
      bool fits = true;
      for (size_t i = 0; i < n; ++i) {
        const TableCell& c = t.rows[i][k];
        if (c.known && (c.integer > INT_MAX || c.integer <= INT_MIN)) fits = false;
      }
      if (fits) {
        Rcpp::IntegerVector v(n);
        for (size_t i = 0; i < n; ++i) {
          const TableCell& c = t.rows[i][k];
          v[i] = c.known ? static_cast<int>(c.integer) : NA_INTEGER;
        }
        return v;
      }
      Rcpp::NumericVector v(n);
      for (size_t i = 0; i < n; ++i) {
        const TableCell& c = t.rows[i][k];
        // A double holds every whole number up to 2^53 exactly, so large positions keep their
        // exact value.
        v[i] = c.known ? static_cast<double>(c.integer) : NA_REAL;
      }
      return v;
    }
    case ColumnType::Number: {
      Rcpp::NumericVector v(n);
      for (size_t i = 0; i < n; ++i) {
        const TableCell& c = t.rows[i][k];
        v[i] = c.known ? c.number : NA_REAL;
      }
      return v;
    }
  }
  // Reached only when the column's type is none of the three cases above; that column then holds
  // NULL.
  return R_NilValue;
}

Rcpp::List frameOf(const ResultTable& t) {
  Rcpp::List columns(t.columns.size());
  Rcpp::CharacterVector names(t.columns.size());
  for (size_t k = 0; k < t.columns.size(); ++k) {
    columns[k] = columnOf(t, k);
    names[k] = t.columns[k].name;
  }
  // The list is made a data frame by its attributes alone: column names, the class, and row.names
  // in R's compact form c(NA, -n), which stands for rows 1 to n without storing them.
  columns.attr("names") = names;
  columns.attr("class") = "data.frame";
  columns.attr("row.names") =
      Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(t.rows.size()));
  return columns;
}

StatisticsAsked statisticsOf(const Rcpp::List& a) {
  StatisticsAsked s;
  s.perLocus = Rcpp::as<bool>(a["per_locus"]);
  s.pairwise = Rcpp::as<bool>(a["pairwise"]);
  s.jackknife = Rcpp::as<bool>(a["jackknife"]);
  s.bootstrap = Rcpp::as<int>(a["bootstrap"]);
  // R passes its numbers as doubles, so the seed and the window size and step are read as doubles
  // and cast, which lets values beyond R's integer range through.
  s.seed = static_cast<uint64_t>(Rcpp::as<double>(a["seed"]));
  s.level = Rcpp::as<double>(a["level"]);
  s.windowSize = static_cast<int64_t>(Rcpp::as<double>(a["window_size"]));
  s.windowStep = static_cast<int64_t>(Rcpp::as<double>(a["window_step"]));
  return s;
}

Rcpp::List resultOf(const ResultRow& row, const StatisticsAsked& asked) {
  // The table builders take a vector of rows, so the single result is wrapped in a one-element
  // vector.
  const std::vector<ResultRow> rows{row};
  return Rcpp::List::create(
      Rcpp::Named("read") = row.read, Rcpp::Named("message") = row.message,
      Rcpp::Named("place") = row.place, Rcpp::Named("notes") = row.notes,
      Rcpp::Named("population_names") = row.populationNames,
      Rcpp::Named("estimates") =
          frameOf(estimatesTable(rows, {asked.jackknife, asked.bootstrap > 0})),
      Rcpp::Named("per_locus") = frameOf(perLocusTable(rows)),
      Rcpp::Named("pairwise") = frameOf(pairwiseTable(rows)),
      Rcpp::Named("windows") = frameOf(windowsTable(rows)));
}

}  // namespace

// [[Rcpp::export(.analyse_path)]]
Rcpp::List analysePath(std::string path, Rcpp::List options, Rcpp::List asked) {
  ReadOptions o;
  const std::string format = Rcpp::as<std::string>(options["format"]);
  if (!parseDataFormat(format, &o.format))
    Rcpp::stop("format must be one of auto, nexus, genepop, fstat, structure, vcf and counts, "
               "not " + format);
  o.vcf.popmap = Rcpp::as<std::string>(options["popmap"]);
  o.vcf.region = Rcpp::as<std::string>(options["region"]);
  o.vcf.threads = Rcpp::as<int>(options["threads"]);
  const std::vector<int> layout = Rcpp::as<std::vector<int>>(options["layout"]);
  StructureLayout& s = o.structure;
  int* fields[] = {&s.label,     &s.popData,     &s.popFlag,      &s.locData, &s.phenotype,
                   &s.extraCols, &s.markerNames, &s.oneRowPerInd, &s.ploidy};
  // The size is checked before any field is written, so a wrong layout stops R with nothing
  // assigned and `layout[i]` is never read out of range.
  if (layout.size() != 9) Rcpp::stop("the STRUCTURE layout has 9 entries");
  for (size_t i = 0; i < 9; ++i) *fields[i] = layout[i];
  s.missing = Rcpp::as<std::string>(options["missing"]);
  const StatisticsAsked a = statisticsOf(asked);
  // `a` is passed on so that the estimates table shows jackknife or bootstrap columns only when
  // they were asked for.
  return resultOf(analyseFile(path, o, a), a);
}

// [[Rcpp::export(.analyse_counts)]]
Rcpp::List analyseCountRows(std::string name, std::vector<std::string> population,
                            std::vector<std::string> locus, std::vector<std::string> allele,
                            std::vector<double> count, Rcpp::List asked) {
  CountInput c{name, std::move(population), std::move(locus), std::move(allele),
               std::move(count)};
  const StatisticsAsked a = statisticsOf(asked);
  return resultOf(analyseCounts(c, a), a);
}

// Numbers from text as strtod reads them, correctly rounded ("" is NA): how
// the tests read the command line's shortest texts back to the same bits.
// [[Rcpp::export(.parse_numbers)]]
Rcpp::NumericVector parseNumbers(std::vector<std::string> text) {
  // An empty text gives NA. Any other text must be used up entirely by strtod, or R stops with
  // that text: for "1.5x" strtod stops at 'x', `*end` is not '\0', and the call fails. `end` is
  // read only for non-empty text, the only case in which strtod has set it.
  Rcpp::NumericVector v(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char* end = nullptr;
    v[i] = text[i].empty() ? NA_REAL : std::strtod(text[i].c_str(), &end);
    if (!text[i].empty() && *end != '\0') Rcpp::stop("not a number: " + text[i]);
  }
  return v;
}
