// A picture of the results: one standalone SVG document that shows, for
// each file read, the log-likelihood of theta around the estimate, the
// per-locus estimates, the pairwise matrix of F and F along the
// chromosomes, each when its results are there.
#pragma once

#include <string>
#include <vector>

#include "estimate/analysis.h"

// The SVG document for `rows`, in order: for each row that was read, a
// title with its file name and, stacked below it, the panels that have
// data:
//   - the log-likelihood curve (row.curve, at least two finite points) on a
//     logarithmic theta axis, the estimate marked and the interval shaded:
//     the bootstrap interval (at `level`, 0 < level < 1) when known,
//     otherwise theta +/- 1.96 se;
//   - the per-locus estimates (row.perLocus not empty), sorted by theta,
//     with bars of +/- 1.96 se;
//   - the pairwise matrix of F (row.pairwise not empty and at least two
//     populationNames);
//   - F along each chromosome (row.windows not empty).
// 900 pixels wide, as high as the panels need.  Names are escaped, and
// bytes that are not UTF-8 replaced; no number that is not finite is
// written.  The same rows always give the same bytes.  May throw
// std::bad_alloc.
std::string plotSvg(const std::vector<ResultRow>& rows, double level = 0.95);
