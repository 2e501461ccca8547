# What the tests share: the data files installed with the package, and the
# command line run on the same data for comparison.

extdata <- function(file) system.file("extdata", file, package = "vurn", mustWork = TRUE)

# The command line's tables for `args` (each written to its own TSV file by
# -o), by name: estimates,
# per_locus, pairwise, windows; every cell as the text written.  Every
# comparison with the command line goes through here, so that a change of
# its output needs one change of the tests.  Skipped unless VURN_BIN names
# the command line.
cli_tables <- function(args) {
  bin <- Sys.getenv("VURN_BIN")
  if (!nzchar(bin)) skip("VURN_BIN does not name the command line vurn")
  folder <- tempfile("vurn-cli")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  suppressWarnings(system2(bin, c("-o", shQuote(paste0(folder, "/")), shQuote(args)),
                           stdout = FALSE, stderr = FALSE))
  tables <- list()
  for (name in c("estimates", "per_locus", "pairwise", "windows")) {
    path <- file.path(folder, paste0(name, ".tsv"))
    if (!file.exists(path)) next
    tables[[name]] <- utils::read.delim(path, colClasses = "character",
                                        na.strings = character(0), quote = "",
                                        check.names = FALSE)
  }
  tables
}

# The package's data frame holds the command line's table: the same columns
# (in any order) and rows, texts alike, numbers to the bit (the command line
# writes the shortest text that reads back as the double; an empty field is
# NA).
expect_same_table <- function(frame, cli) {
  expect_setequal(names(frame), names(cli))
  expect_equal(nrow(frame), nrow(cli))
  for (column in names(cli)) {
    text <- cli[[column]]
    value <- frame[[column]]
    expected <- if (is.double(value)) vurn:::.parse_numbers(text)
      else if (is.integer(value)) ifelse(text == "", NA_integer_, as.integer(text))
      else ifelse(text == "", NA_character_, text)
    expect_identical(value, expected, label = paste("column", column))
  }
}

# Counts as the count table file the command line reads.
write_counts <- function(counts, path) {
  utils::write.table(counts[c("population", "locus", "allele", "count")], path, sep = "\t",
                     quote = FALSE, row.names = FALSE)
  path
}
