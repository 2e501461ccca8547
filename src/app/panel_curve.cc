// The log-likelihood of theta relative to its maximum, over a range that
// shows the estimate and its intervals.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/plot_axes.h"
#include "app/plot_panels.h"
#include "estimate/intervals.h"

namespace plot {

using svg::num;
using svg::textWidth;

namespace {

// The points of the curve that can be drawn, by increasing theta.
std::vector<CurvePoint> drawable(const ResultRow& r) {
  // Only points whose theta passes finitePositive and whose log-likelihood is finite are kept; the
  // others cannot be placed on the log axis.
  std::vector<CurvePoint> points;
  for (const CurvePoint& c : r.curve)
    if (finitePositive(c.theta) && std::isfinite(c.logLikelihood)) points.push_back(c);
  // stable_sort keeps points with equal theta in their given order along the polyline.
  std::stable_sort(points.begin(), points.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.theta < b.theta; });
  return points;
}

std::string estimateLabel(double theta, double F) {
  return "theta = " + num(theta) + " (F = " + num(F) + ")";
}

}  // namespace

// curvePanel reads points.front() and back(), so it may be called only when this is true.
bool hasCurve(const ResultRow& r) { return drawable(r).size() >= 2; }

double curvePanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top) {
  const std::vector<CurvePoint> points = drawable(r);
  s.open("class=\"curve-panel\"");
  panelTitle(s, top + 16, "Log-likelihood of theta");

  // The legend first: its lines push the plot down.
  Legend legend(s, kLeft, top + 34);
  const bool estimate = r.estimated && finitePositive(r.theta);
  // The lower end must be finite; the upper may be infinite, shown as ∞, but not NaN, and it must
  // not lie below the lower end.
  const bool bootstrap = r.bootstrapAsked && r.ciKnown && std::isfinite(r.ciLow) &&
                         !std::isnan(r.ciHigh) && r.ciHigh >= r.ciLow;
  const ThetaInterval normal =
      estimate ? logThetaInterval(r.theta, r.se, options.level) : ThetaInterval{};

  double lo = points.front().theta, hi = points.back().theta;
  // When all points share one theta the range is empty; halving and doubling widen it, so 0.5 to
  // 0.5 becomes 0.25 to 1.
  if (!(hi > lo)) {
    lo /= 2;
    hi *= 2;
  }
  const bool showEstimate = estimate && r.theta >= lo && r.theta <= hi;
  const auto cut = [&](double a, double b) {
    // The 1e-9 tolerance keeps an interval end that equals an axis end, up to rounding, from being
    // reported as cut.
    return a < lo * (1 - 1e-9) || b > hi * (1 + 1e-9) ? " (cut at the axis)" : "";
  };
  legend.entry("log-likelihood", [&](double mx, double my) {
    s.line(mx, my, mx + 16, my, kDataColour, 2);
  });
  if (estimate)
    legend.entry(showEstimate ? estimateLabel(r.theta, r.F)
                              : estimateLabel(r.theta, r.F) + " (off the axis)",
                 [&](double mx, double my) {
                   s.line(mx + 8, my - 6, mx + 8, my + 6, kEstimateColour, 1.5);
                 });
  if (bootstrap)
    legend.entry(levelText(options.level) + "bootstrap interval: " + num(r.ciLow) + " to " +
                     (std::isfinite(r.ciHigh) ? num(r.ciHigh) : std::string("\u221e")) +
                     cut(r.ciLow, r.ciHigh),
                 [&](double mx, double my) {
                   s.rect(mx, my - 6, 16, 12, std::string("fill=\"") + kBandColour +
                                                  "\" fill-opacity=\"0.6\"");
                 });
  if (normal.known) {
    const std::string text = levelText(options.level) + "interval from the se, on log theta: " +
                             num(normal.low) + " to " + num(normal.high) +
                             cut(normal.low, normal.high);
    // When both intervals are shown the bootstrap one is shaded, so the se interval's legend mark
    // is the bracket drawn near the foot.
    if (bootstrap)
      legend.entry(text, [&](double mx, double my) {
        s.line(mx, my, mx + 16, my, kEstimateColour, 1.5);
        s.line(mx, my - 4, mx, my + 4, kEstimateColour, 1.5);
        s.line(mx + 16, my - 4, mx + 16, my + 4, kEstimateColour, 1.5);
      });
    else
      legend.entry(text, [&](double mx, double my) {
        s.rect(mx, my - 6, 16, 12,
               std::string("fill=\"") + kBandColour + "\" fill-opacity=\"0.6\"");
      });
  }

  // The plot's top depends on legend.bottom(), which is known only after every entry has been
  // added.
  const double y0 = legend.bottom() + 20, h = 230;
  const Scale x{lo, hi, kLeft, kRight, true};
  double best = -INFINITY, least = INFINITY;
  for (const CurvePoint& c : points) {
    best = std::max(best, c.logLikelihood);
    least = std::min(least, c.logLikelihood);
  }
  // Relative to the greatest value: the top of the curve is 0.
  std::pair<double, double> yr = niceRange(least - best, 0, 5);
  // If every point has the same log-likelihood the range may not reach below 0; -1 gives the axis
  // some height.
  if (!(yr.first < 0)) yr.first = -1;
  // The top is 6% of the depth above 0, so the peak sits below the frame: a low of -10 gives an
  // axis from -10 to 0.6, drawn from y0+h up to y0.
  const Scale y{yr.first, -0.06 * yr.first, y0 + h, y0};

  // The shaded interval first, under everything else.
  const auto shade = [&](double a, double b) {
    // clipped holds ends beyond the axis at its edge, and cutMark flags each end that was cut.
    const double xa = x.clipped(a), xb = x.clipped(b);
    if (xb > xa)
      s.rect(xa, y0, xb - xa, h,
             std::string("fill=\"") + kBandColour + "\" fill-opacity=\"0.45\"");
    if (a < lo) cutMark(s, kLeft - 1, y0 + h / 2, false, "#6a9ec2");
    if (b > hi) cutMark(s, kRight + 1, y0 + h / 2, true, "#6a9ec2");
  };
  if (bootstrap)
    shade(r.ciLow, r.ciHigh);
  else if (normal.known)
    shade(normal.low, normal.high);

  // The ticks run only from the axis's low end to 0, so none is labelled above the peak.
  leftAxis(s, y, linearTicks(y.lo, 0, 5), kLeft, "log-likelihood \u2212 its maximum", kRight,
           28);
  bottomAxis(s, x, logTicks(lo, hi), y0 + h, "theta (log scale)", y0);

  std::vector<svg::Point> line;
  for (const CurvePoint& c : points) line.push_back({x.at(c.theta), y.at(c.logLikelihood - best)});
  s.polyline(line, kDataColour, 2);

  // The interval from the se as a bracket near the foot, beside the
  // bootstrap's shading, clear of the curve's peak.
  if (bootstrap && normal.known) {
    const double by = y0 + h - 12;
    const double a = x.clipped(normal.low), b = x.clipped(normal.high);
    s.line(a, by, b, by, kEstimateColour, 1.5);
    // An end beyond the axis gets a cut mark at the edge in place of the bracket's upright tick.
    if (normal.low >= lo)
      s.line(a, by - 4, a, by + 4, kEstimateColour, 1.5);
    else
      cutMark(s, a - 1, by, false, kEstimateColour);
    if (normal.high <= hi)
      s.line(b, by - 4, b, by + 4, kEstimateColour, 1.5);
    else
      cutMark(s, b + 1, by, true, kEstimateColour);
  }

  // Drawn last so it lies over the curve and the shading; an estimate off the axis was noted in
  // the legend instead.
  if (showEstimate) {
    const double xe = x.at(r.theta);
    s.line(xe, y0, xe, y0 + h, kEstimateColour, 1.5);
  }
  s.close();
  // The y at which the next panel starts, with 44 pixels below the plot for the bottom axis and
  // its labels.
  return y0 + h + 44;
}

}  // namespace plot
