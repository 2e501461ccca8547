// The panels of the picture of one file's results.  Each draws into the
// writer from the top of its space and returns its bottom; a panel wider
// than the page widens `width`.
#pragma once

#include "app/plot.h"
#include "app/svg_writer.h"
#include "estimate/analysis.h"

namespace plot {

// The log-likelihood relative to its maximum, over the range analysis.cc
// computed, with the estimate and its intervals.  Needs two finite points
// of r.curve.
double curvePanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top);
bool hasCurve(const ResultRow& r);

// Each locus's estimate and its interval on log theta, sorted by theta.
double lociPanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top);

// The matrix of pairwise F.
double pairsPanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top,
                  double& width);

// F in windows along the genome, the chromosomes end to end.
double windowsPanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options,
                    double top);

}  // namespace plot
