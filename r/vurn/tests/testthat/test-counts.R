# Counts from data frames, genind and genpop objects: the bits of the command
# line on the same counts written as a count table.

all_statistics_match <- function(x, path) {
  # One run of the command line per statistic: a statistic that cannot be
  # made says so in the row's message, which only its own run carries.
  cli <- function(...) cli_tables(c("--format", "counts", ..., path))
  expect_same_table(theta(x, name = path), cli()$estimates)
  expect_same_table(per_locus(x, name = path), cli("--per-locus")$per_locus)
  expect_same_table(pairwise(x, name = path)$table, cli("--pairwise")$pairwise)
  expect_same_table(jackknife(x, name = path), cli("--jackknife")$estimates)
  expect_same_table(bootstrap(x, 40, seed = 3, name = path),
                    cli("--bootstrap", "40", "--seed", "3")$estimates)
}

# A genind's counts summed per population, population by population, then
# its loci and alleles in order: the table the package must read it as.
genind_counts <- function(g) {
  sums <- rowsum(adegenet::tab(g), adegenet::pop(g), na.rm = TRUE)
  alleles <- unlist(adegenet::alleles(g), use.names = FALSE)
  data.frame(population = rep(rownames(sums), each = ncol(sums)),
             locus = rep(as.character(adegenet::locFac(g)), nrow(sums)),
             allele = rep(alleles, nrow(sums)), count = as.vector(t(sums)))
}

test_that("a data frame of counts is its count table", {
  set.seed(4)
  counts <- expand.grid(allele = c(100, 102, 104), locus = c("L1", "L2", "L3", "L4"),
                        population = c("north", "south", "east"), stringsAsFactors = FALSE)
  counts$count <- sample(0:6, nrow(counts), replace = TRUE)
  path <- write_counts(counts, tempfile(fileext = ".tsv"))
  all_statistics_match(counts, path)
  expect_identical(attr(theta(counts), "notes"),
                   sprintf("%d rows with a count of 0 skipped", sum(counts$count == 0)))
  # Factors and doubles are the same names and counts.
  as_factors <- transform(counts, population = factor(population), count = as.double(count))
  expect_identical(theta(as_factors, name = path), theta(counts, name = path))
  # A factor of counts counts its labels.
  counted_labels <- transform(counts, count = factor(count, levels = rev(sort(unique(count)))))
  expect_identical(theta(counted_labels, name = path), theta(counts, name = path))
})

test_that("a genind and its genpop are their summed counts", {
  skip_if_not_installed("adegenet")
  nancycats <- NULL
  utils::data("nancycats", package = "adegenet", envir = environment())
  small <- adegenet::read.genepop(extdata("small.gen"), ncode = 3, quiet = TRUE)
  for (g in list(nancycats, small)) {
    counts <- genind_counts(g)
    path <- write_counts(counts, tempfile(fileext = ".tsv"))
    all_statistics_match(g, path)
    genpop <- adegenet::genind2genpop(g, quiet = TRUE)
    expect_identical(theta(genpop, name = path), theta(g, name = path))
    expect_identical(theta(counts, name = path), theta(g, name = path))
  }
  est <- theta(nancycats)
  expect_identical(est[c("file", "populations", "loci", "status")],
                   data.frame(file = "nancycats", populations = 17L, loci = 9L,
                              status = "estimated"))
})

test_that("a genind without populations is refused", {
  skip_if_not_installed("adegenet")
  small <- adegenet::read.genepop(extdata("small.gen"), ncode = 3, quiet = TRUE)
  adegenet::pop(small) <- NULL
  expect_error(theta(small), "has no populations")
})
