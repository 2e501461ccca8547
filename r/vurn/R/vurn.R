#' @useDynLib vurn, .registration = TRUE
#' @importFrom Rcpp evalCpp
NULL

# The reading options of the command line, for a data file's path.
read_options <- function(format = "auto", popmap = NULL, region = NULL, threads = 0L,
                         label = NULL, popdata = NULL, popflag = NULL, locdata = NULL,
                         phenotype = NULL, extracols = NULL, markernames = NULL,
                         onerowperind = NULL, ploidy = NULL, missing = "-9") {
  flag <- function(v) if (is.null(v)) -1L else as.integer(v)
  list(format = format, popmap = if (is.null(popmap)) "" else popmap,
       region = if (is.null(region)) "" else region, threads = as.integer(threads),
       layout = vapply(list(label, popdata, popflag, locdata, phenotype, extracols,
                            markernames, onerowperind, ploidy), flag, integer(1)),
       missing = as.character(missing))
}

statistics_asked <- function(per_locus = FALSE, pairwise = FALSE, jackknife = FALSE,
                             bootstrap = 0, seed = 1, level = 0.95, window = NULL) {
  if (length(bootstrap) != 1 || is.na(bootstrap) || bootstrap < 0 || bootstrap > 2147483647 ||
      bootstrap != round(bootstrap))
    stop("bootstrap must be a whole number of samples from 0 to 2147483647", call. = FALSE)
  if (length(seed) != 1 || is.na(seed) || seed < 0 || seed >= 2^64 || seed != round(seed))
    stop("seed must be a whole number from 0 below 2^64", call. = FALSE)
  if (length(level) != 1 || is.na(level) || level < 0 || level > 1)
    stop("level must be from 0 to 1", call. = FALSE)
  size <- 0
  step <- 0
  if (!is.null(window)) {
    size <- window[1]
    step <- if (length(window) > 1) window[2] else window[1]
    if (is.na(size) || is.na(step) || size <= 0 || step <= 0)
      stop("window size and step must be positive", call. = FALSE)
  }
  list(per_locus = per_locus, pairwise = pairwise, jackknife = jackknife,
       bootstrap = as.integer(bootstrap), seed = as.numeric(seed), level = as.numeric(level),
       window_size = as.numeric(size), window_step = as.numeric(step))
}

# Counts as the rows of a count table: population, locus, allele, count.
counts_of <- function(x) {
  if (methods::is(x, "genind")) {
    if (is.null(adegenet::pop(x)))
      stop("the genind has no populations: set them with pop(x) <- ...", call. = FALSE)
    x <- adegenet::genind2genpop(x, quiet = TRUE)
  }
  if (methods::is(x, "genpop")) {
    tab <- x@tab
    locus <- as.character(x@loc.fac)
    allele <- unlist(adegenet::alleles(x), use.names = FALSE)
    pops <- rownames(tab)
    # Population by population, then loci and alleles in the object's order.
    return(data.frame(population = rep(pops, each = ncol(tab)),
                      locus = rep(locus, times = nrow(tab)),
                      allele = rep(allele, times = nrow(tab)),
                      count = as.vector(t(tab)), stringsAsFactors = FALSE))
  }
  if (is.data.frame(x)) {
    missing <- setdiff(c("population", "locus", "allele", "count"), names(x))
    if (length(missing))
      stop("the counts have no column ", paste(missing, collapse = ", "),
           ": they need population, locus, allele and count", call. = FALSE)
    return(x)
  }
  stop("x must be a file's path, a genind or genpop object, or a data frame of counts",
       call. = FALSE)
}

# Runs the core on x and turns a fault into a condition of class
# vurn_read_error, with the reader's words and their place.
analyse <- function(x, asked, name, ...) {
  if (is.character(x) && length(x) == 1) {
    r <- .analyse_path(path.expand(x), read_options(...), asked)
  } else {
    if (length(list(...)))
      stop("reading options apply to a file's path only", call. = FALSE)
    counts <- counts_of(x)
    text <- function(v) {
      v <- as.character(v)
      v[is.na(v)] <- ""
      v
    }
    # A factor's counts are its labels, not its codes.
    count <- counts$count
    if (is.factor(count)) count <- as.character(count)
    r <- .analyse_counts(name, text(counts$population), text(counts$locus),
                         text(counts$allele), suppressWarnings(as.numeric(count)), asked)
  }
  if (!r$read) {
    stop(structure(class = c("vurn_read_error", "error", "condition"),
                   list(message = paste0(r$place, ": ", r$message), call = NULL,
                        reader_message = r$message, place = r$place)))
  }
  r
}

with_notes <- function(frame, r) {
  attr(frame, "notes") <- r$notes
  frame
}

#' Theta and F of allele counts
#'
#' Estimates theta of the Dirichlet-multinomial composite likelihood, and F =
#' 1/(1+theta), as the command line \code{vurn} does, to the same bits.
#'
#' @param x A data file's path (any format vurn reads), an adegenet
#'   \code{genind} (individuals' allele counts summed per population) or
#'   \code{genpop} object, or a data frame of counts with columns population,
#'   locus, allele and count.
#' @param ... For a path, the command line's reading options: \code{format}
#'   (auto, nexus, genepop, fstat, structure, vcf or counts), \code{popmap},
#'   \code{region}, \code{threads}, and the STRUCTURE layout \code{label},
#'   \code{popdata}, \code{popflag}, \code{locdata}, \code{phenotype},
#'   \code{extracols}, \code{markernames}, \code{onerowperind}, \code{ploidy}
#'   (NULL: told from the content) and \code{missing}.
#' @param name How the results name counts held in memory (the file column).
#' @return A data frame with the command line's columns: file, populations,
#'   loci, individuals, theta, se, F, status and message; what the reader
#'   left out or assumed is in its attribute \code{notes}.  Data that cannot
#'   be read signal a condition of class \code{vurn_read_error} with the
#'   reader's words (\code{reader_message}) and their \code{place}.
#' @examples
#' theta(system.file("extdata", "diploid_study.nex", package = "vurn"))
#' @export
theta <- function(x, ..., name = paste(deparse(substitute(x)), collapse = "")) {
  force(name)
  r <- analyse(x, statistics_asked(), name, ...)
  with_notes(r$estimates, r)
}

#' @describeIn theta Theta of each locus alone: file, locus, theta, se, F and
#'   status.
#' @export
per_locus <- function(x, ..., name = paste(deparse(substitute(x)), collapse = "")) {
  force(name)
  r <- analyse(x, statistics_asked(per_locus = TRUE), name, ...)
  with_notes(r$per_locus, r)
}

#' @describeIn theta Theta of each pair of populations from those two alone:
#'   a list of the table (file, population1, population2, theta, se, F,
#'   status) and \code{F}, the symmetric matrix of F (NA on the diagonal).
#' @export
pairwise <- function(x, ..., name = paste(deparse(substitute(x)), collapse = "")) {
  force(name)
  r <- analyse(x, statistics_asked(pairwise = TRUE), name, ...)
  pops <- r$population_names
  m <- matrix(NA_real_, length(pops), length(pops), dimnames = list(pops, pops))
  p <- r$pairwise
  m[cbind(p$population1, p$population2)] <- p$F
  m[cbind(p$population2, p$population1)] <- p$F
  list(table = with_notes(p, r), F = m)
}

#' @describeIn theta The estimate with the delete-one-locus jackknife
#'   standard error (column se_jackknife).
#' @export
jackknife <- function(x, ..., name = paste(deparse(substitute(x)), collapse = "")) {
  force(name)
  r <- analyse(x, statistics_asked(jackknife = TRUE), name, ...)
  with_notes(r$estimates, r)
}

#' @describeIn theta The estimate with the percentile interval of \code{n}
#'   samples of loci drawn with replacement (columns ci_low and ci_high).
#' @param n Bootstrap samples.
#' @param seed Seed of the draws (a whole number).
#' @param level Share of the interval.
#' @export
bootstrap <- function(x, n = 1000, seed = 1, level = 0.95, ...,
                      name = paste(deparse(substitute(x)), collapse = "")) {
  force(name)
  r <- analyse(x, statistics_asked(bootstrap = n, seed = seed, level = level), name, ...)
  with_notes(r$estimates, r)
}

#' @describeIn theta Theta in windows of \code{size} positions every
#'   \code{step} along each chromosome of a VCF or BCF file: file, chrom,
#'   start, end, sites, theta, se, F and status.
#' @param size,step Window size and step, in positions.
#' @export
windows <- function(x, size, step = size, ...,
                    name = paste(deparse(substitute(x)), collapse = "")) {
  force(name)
  r <- analyse(x, statistics_asked(window = c(size, step)), name, ...)
  if (nzchar(r$message) && nrow(r$windows) == 0) stop(r$message, call. = FALSE)
  with_notes(r$windows, r)
}
