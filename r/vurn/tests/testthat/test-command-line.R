# Every function against the command line on the example and test files, to
# the bit.

files <- c("diploid.nex", "diploid_study.nex", "haploid.nex", "haploid_study.nex",
           "many_alleles.nex", "many_loci.nex", "many_populations.nex", "two_populations.nex",
           "small.nex", "generated_study.nex", "small.gen", "small.dat", "small.str", "small.tsv")

test_that("every statistic of every file has the command line's bits", {
  for (f in files) {
    path <- extdata(f)
    # One run of the command line per statistic: a statistic that cannot be
    # made says so in the row's message, which only its own run carries.
    expect_same_table(theta(path), cli_tables(path)$estimates)
    expect_same_table(per_locus(path), cli_tables(c("--per-locus", path))$per_locus)
    expect_same_table(pairwise(path)$table, cli_tables(c("--pairwise", path))$pairwise)
    expect_same_table(jackknife(path), cli_tables(c("--jackknife", path))$estimates)
    expect_same_table(bootstrap(path, 60, seed = 7, level = 0.9),
                      cli_tables(c("--bootstrap", "60", "--seed", "7", "--level", "0.9",
                                   path))$estimates)
  }
})

test_that("reading options and windows are the command line's", {
  cases <- list(
    list(args = c("--window", "1000", "--popmap", extdata("windows.popmap")),
         file = "windows.vcf", call = function(p) windows(p, 1000, popmap = extdata("windows.popmap"))),
    list(args = c("--window", "2500:1000", "--popmap", extdata("windows.popmap")),
         file = "windows.vcf",
         call = function(p) windows(p, 2500, 1000, popmap = extdata("windows.popmap"))),
    list(args = c("--region", "chr1:1-200", "--popmap", extdata("small.popmap")),
         file = "small.vcf.gz",
         call = function(p) theta(p, region = "chr1:1-200", popmap = extdata("small.popmap"))),
    list(args = c("--format", "vcf"), file = "small_sites.vcf",
         call = function(p) theta(p, format = "vcf")),
    list(args = c("--label", "1", "--popdata", "1", "--missing", "-9"), file = "small.str",
         call = function(p) theta(p, label = 1, popdata = 1, missing = "-9")))
  for (k in cases) {
    path <- extdata(k$file)
    cli <- cli_tables(c(k$args, path))
    got <- k$call(path)
    expect_same_table(got, if ("chrom" %in% names(got)) cli$windows else cli$estimates)
    if ("chrom" %in% names(got)) expect_gt(nrow(got), 0)
  }
})

test_that("the matrix of F holds the pairs' F on both sides and NA on its diagonal", {
  p <- pairwise(extdata("diploid_study.nex"))
  expect_equal(dimnames(p$F), list(paste0("pop", 1:5), paste0("pop", 1:5)))
  expect_true(all(is.na(diag(p$F))))
  expect_identical(p$F, t(p$F))
  expect_identical(p$F[cbind(p$table$population1, p$table$population2)], p$table$F)
})
