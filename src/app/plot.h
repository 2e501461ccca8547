// A picture of the results: for each file read, the log-likelihood of
// theta around the estimate, the per-locus estimates, the pairwise matrix
// of F and F along the genome, each when its results are there; as SVG,
// or as PDF or PNG rendered from the SVG by librsvg and cairo.
#pragma once

#include <string>
#include <vector>

#include "estimate/analysis.h"

enum class PictureType { Svg, Pdf, Png };

// The type a picture's file name asks for, by its extension: .svg, .pdf or
// .png, in any case.  False, with a sentence in `why` that names the
// extensions it can write, for any other name.
bool pictureTypeFor(const std::string& path, PictureType& type, std::string& why);

struct PlotOptions {
  double level = 0.95;   // the share of the intervals drawn (0 < level < 1)
  bool cluster = false;  // the matrix of F in average-linkage order, not the file's
};

// The SVG document for `rows`, in order: for each row that was read, a
// title with its file's base name and, stacked below it, the panels that
// have data:
//   - the log-likelihood (row.curve, at least two finite points) less its
//     maximum, over the range of theta that analysis.cc chose to show the
//     intervals, on a logarithmic axis: the estimate marked, the bootstrap
//     interval (at options.level) shaded when known, and the interval from
//     the se on log theta (intervals.h) shaded, or as a bracket beside the
//     bootstrap's;
//   - the per-locus estimates (row.perLocus not empty), sorted by theta,
//     with their intervals on log theta, a mark where the axis cuts one;
//   - the pairwise matrix of F (row.pairwise not empty and at least two
//     populationNames), in the file's order or clustered; pairs above the
//     search interval drawn at F = 0 and those below at the top of the
//     scale, each with its mark; numbers in every cell or in none;
//   - F in windows along the genome (row.windows not empty), the
//     chromosomes end to end with their lengths from row.chromosomeLengths
//     (else to the last window's end), a band of each window's interval.
// 900 pixels wide, or wider when the matrix of many populations needs it;
// as high as the panels need.  Names are escaped, and bytes that are not
// UTF-8 replaced; no number that is not finite is written.  The same rows
// and options always give the same bytes.  May throw std::bad_alloc.
std::string plotSvg(const std::vector<ResultRow>& rows, const PlotOptions& options);

// The whole picture file's bytes in memory: the SVG document itself, or
// the document rendered by librsvg onto a cairo PDF surface (1 pixel = 0.75
// point) or PNG image (2 image pixels per pixel, fewer for a picture too
// large for that).  Writes no file.  False, with the reason in `why`, when
// memory runs out or the renderer fails.
bool renderPicture(const std::vector<ResultRow>& rows, const PlotOptions& options,
                   PictureType type, std::string& bytes, std::string& why);
