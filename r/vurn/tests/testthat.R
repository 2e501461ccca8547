library(testthat)
library(vurn)

test_check("vurn")
