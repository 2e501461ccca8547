# Data that cannot be read signal vurn_read_error with the reader's words and
# place; wrong arguments are refused.

read_error <- function(expr) tryCatch(expr, vurn_read_error = function(e) e)

test_that("counts that cannot be read signal the reader's words at their row", {
  frame <- function(count, allele = c("a", "a")) {
    data.frame(population = c("p", "q"), locus = "l", allele = allele, count = count)
  }
  cases <- list(
    list(frame(c(1, 2.5)), "the count 2.5 is not a whole number", "counts, row 2"),
    list(frame(c(1, NA)), "the count NA is not a whole number", "counts, row 2"),
    list(frame(c(1, -2)), "the count -2 is negative", "counts, row 2"),
    list(frame(c(1, 0)), "population q has no copies at any locus", "counts, row 2"),
    list(frame(c(1, 1), allele = c("a", NA)), "the allele name is empty", "counts, row 2"),
    list(frame(c(1, 1), allele = c("a", "b\tc")), "the name \"b\tc\" has a tab or a line break",
         "counts, row 2"))
  for (k in cases) {
    e <- read_error(theta(k[[1]], name = "counts"))
    expect_s3_class(e, "vurn_read_error")
    expect_identical(e$reader_message, k[[2]])
    expect_identical(e$place, k[[3]])
    expect_identical(conditionMessage(e), paste0(k[[3]], ": ", k[[2]]))
  }
})

test_that("files that cannot be read signal the command line's message", {
  dir <- tempfile()
  dir.create(dir)
  cases <- list(c("#NEXUS\nbegin vurndata;\n", "auto"),
                c("population\tlocus\tallele\tcount\np\tl\ta\tx\n", "counts"),
                c("not a known format\n", "auto"))
  for (k in cases) {
    path <- file.path(dir, "bad")
    writeLines(k[1], path, sep = "")
    e <- read_error(theta(path, format = k[2]))
    expect_s3_class(e, "vurn_read_error")
    expect_true(startsWith(e$place, path))
    cli <- cli_tables(c("--format", k[2], path))$estimates
    expect_identical(c(cli$status, cli$message), c("unreadable", e$reader_message))
  }
  expect_s3_class(read_error(theta(file.path(dir, "absent.gen"))), "vurn_read_error")
})

test_that("wrong arguments are refused", {
  path <- extdata("diploid.nex")
  expect_error(windows(path, 100), "needs the positions of a VCF or BCF file")
  expect_error(bootstrap(path, 10, level = 1.5), "level must be")
  expect_error(bootstrap(path, -1), "bootstrap must be")
  expect_error(bootstrap(path, 10, seed = 1.5), "seed must be")
  expect_error(theta(path, format = "xml"), "format must be")
  expect_error(theta(data.frame(population = "p", count = 1)), "no column locus, allele")
  expect_error(theta(3), "must be a file's path")
  expect_error(theta(data.frame(population = "p", locus = "l", allele = "a", count = 1),
                     popmap = "x"), "reading options apply to a file's path only")
})
