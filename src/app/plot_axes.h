// Scales, ticks and axes of the pictures, their legends and colours.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/svg_writer.h"

namespace plot {

// The page: panels are laid out between these margins, 900 pixels wide
// unless a panel needs more (the matrix of many populations).
constexpr double kPageWidth = 900;
constexpr double kLeft = 80;    // left edge of a plot area: room for the y axis
constexpr double kRight = 870;  // right edge of a plot area

constexpr const char* kAxisColour = "#333333";
constexpr const char* kGridColour = "#e6e6e6";
constexpr const char* kDataColour = "#1f4e79";
constexpr const char* kBarColour = "#6b8fbf";
constexpr const char* kBandColour = "#9ecae1";
constexpr const char* kEstimateColour = "#c0392b";
constexpr const char* kMissingColour = "#bdbdbd";
constexpr const char* kNoteColour = "#555555";

// A linear or logarithmic map of values onto pixels.  Logarithmic scales
// take positive values; `clipped` also takes the rest, and anything beyond
// either end, and returns the nearer end.
struct Scale {
  double lo, hi;  // the ends, as values
  double p0, p1;  // their pixels
  bool logarithmic = false;

  double at(double v) const;
  double clipped(double v) const;
  bool holds(double v) const { return v >= lo && v <= hi; }
};

struct Tick {
  double value;
  bool major;         // a longer tick and a grid line
  std::string label;  // empty: not labelled
};

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts` parts.
double niceStep(double span, int parts);
// Multiples of `step` within [lo, hi], labelled by `label`.
std::vector<Tick> stepTicks(double lo, double hi, double step,
                            const std::function<std::string(double)>& label);
// About `parts` nice ticks over [lo, hi].
std::vector<Tick> linearTicks(double lo, double hi, int parts);
// Ticks of a logarithmic axis over [lo, hi] (0 < lo < hi): decades major
// and labelled, 2..9 between them minor (2 and 5 labelled below three
// decades); plain nice steps under about half a decade.
std::vector<Tick> logTicks(double lo, double hi);
// Positions in bp, labelled in bp, kb or Mb by the step.
std::vector<Tick> positionTicks(double lo, double hi);
// [lo, hi] widened outward to the nearest ticks of a nice step cutting it
// into about `parts` parts: an axis fitted to data.
std::pair<double, double> niceRange(double lo, double hi, int parts);

// Keeps labels apart: the spans they take along an axis so far.
class LabelSpans {
 public:
  bool fits(double a, double b) const;
  void add(double a, double b) { spans_.emplace_back(a, b); }

 private:
  std::vector<std::pair<double, double>> spans_;
};

// A horizontal axis along y from the scale's p0 to p1: the line, ticks,
// labels below (major ones placed first, any label that would overlap
// another left out), grid lines up to `gridTop` when it is above y, and the
// title centred below.
void bottomAxis(svg::Writer& s, const Scale& x, const std::vector<Tick>& ticks, double y,
                const std::string& title, double gridTop);
// A vertical axis along x from the scale's p0 (bottom) to p1 (top): the
// line, ticks, labels to the left, grid lines across to `gridRight`, and
// the title turned upright at `titleX` (or further left, clear of the
// labels).
void leftAxis(svg::Writer& s, const Scale& y, const std::vector<Tick>& ticks, double x,
              const std::string& title, double gridRight, double titleX);

// A panel's title, in bold at the left.
void panelTitle(svg::Writer& s, double y, const std::string& title);

// A legend laid out in lines: each entry's mark drawn by `mark` in the 16
// pixels before its text, entries wrapping to a new line before `right`.
class Legend {
 public:
  Legend(svg::Writer& s, double x, double y, double right = kRight)
      : s_(s), x0_(x), x_(x), y_(y), right_(right) {}
  void entry(const std::string& text, const std::function<void(double, double)>& mark);
  // The baseline of the last line of entries.
  double bottom() const { return y_; }

 private:
  svg::Writer& s_;
  double x0_, x_, y_, right_;
};

// The mark of an interval cut at the edge of an axis: a small triangle at
// (x, y) pointing right (or left) past the edge, `size` pixels long.
void cutMark(svg::Writer& s, double x, double y, bool right, const char* colour,
             double size = 6);

// The interval's share as a percentage, "95% ", or nothing when `level`
// does not lie strictly between 0 and 1.
std::string levelText(double level);

// Whether v is finite and above 0.
bool finitePositive(double v);

}  // namespace plot
