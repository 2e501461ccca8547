# The README's R examples run as written.

test_that("the README's R examples run as written", {
  readme <- readLines(extdata("README.md"))
  start <- which(readme == "## R")
  expect_length(start, 1)
  section <- readme[(start + 1):length(readme)]
  end <- which(startsWith(section, "## "))
  if (length(end)) section <- section[seq_len(end[1] - 1)]
  fences <- which(startsWith(section, "```"))
  expect_gt(length(fences), 1)
  code <- character(0)
  for (i in seq(1, length(fences) - 1, by = 2))
    if (section[fences[i]] == "```r")
      code <- c(code, section[(fences[i] + 1):(fences[i + 1] - 1)])
  expect_gt(length(code), 0)
  output <- utils::capture.output(eval(parse(text = code), envir = new.env()))
  expect_true(any(grepl("estimated", output)))
})
