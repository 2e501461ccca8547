// Each locus's estimate with its interval on log theta, sorted by theta on
// a logarithmic axis; the whole data's estimate as a reference line.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/plot_axes.h"
#include "app/plot_panels.h"
#include "estimate/intervals.h"

namespace plot {

using svg::cleanText;
using svg::counted;
using svg::num;
using svg::shorten;
using svg::textWidth;

namespace {

struct Locus {
  const PartResult* result;
  ThetaInterval interval;
};

// "87 loci not estimated: 80 above-interval, 7 uninformative".
std::string missingNote(const ResultRow& r, size_t missing) {
  if (missing == 0) return std::string();
  std::map<std::string, size_t> byStatus;
  for (const PartResult& p : r.perLocus)
    if (!(p.estimated && finitePositive(p.theta)))
      ++byStatus[p.status.empty() ? std::string("not finite") : cleanText(p.status)];
  std::string note = counted(missing, "locus", "loci") + " not estimated";
  std::string sep = ": ";
  for (const auto& k : byStatus) {
    note += sep + std::to_string(k.second) + " " + shorten(k.first, 24);
    sep = ", ";
  }
  return note;
}

}  // namespace

double lociPanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top) {
  s.open("class=\"per-locus-panel\"");
  std::vector<Locus> loci;
  for (const PartResult& p : r.perLocus)
    if (p.estimated && finitePositive(p.theta))
      loci.push_back({&p, logThetaInterval(p.theta, p.se, options.level)});
  std::stable_sort(loci.begin(), loci.end(), [](const Locus& a, const Locus& b) {
    return a.result->theta < b.result->theta;
  });
  const std::string note = missingNote(r, r.perLocus.size() - loci.size());
  panelTitle(s, top + 16,
             "Per-locus estimates (" + counted(r.perLocus.size(), "locus", "loci") + ")");
  if (loci.empty()) {
    s.text(kLeft, top + 38, note);
    s.close();
    return top + 50;
  }

  // The axis covers the estimates and the whole estimate, and the intervals
  // up to a decade beyond; longer intervals are cut at the edge, marked.
  double lo = loci.front().result->theta, hi = loci.back().result->theta;
  const bool whole = r.estimated && finitePositive(r.theta);
  if (whole) {
    lo = std::min(lo, r.theta);
    hi = std::max(hi, r.theta);
  }
  double barLo = lo, barHi = hi;
  for (const Locus& k : loci) {
    if (!k.interval.known) continue;
    barLo = std::min(barLo, k.interval.low);
    barHi = std::max(barHi, k.interval.high);
  }
  lo = std::max(barLo, lo / 10);
  hi = std::min(barHi, hi * 10);
  double l0 = std::log10(lo), l1 = std::log10(hi);
  if (l1 - l0 < 1) {  // at least a decade, around the middle
    const double mid = (l0 + l1) / 2;
    l0 = mid - 0.5;
    l1 = mid + 0.5;
  }
  const double pad = 0.03 * (l1 - l0);
  size_t cuts = 0;
  const double xlo = std::pow(10.0, l0 - pad), xhi = std::pow(10.0, l1 + pad);
  for (const Locus& k : loci)
    if (k.interval.known && (k.interval.low < xlo || k.interval.high > xhi)) ++cuts;

  // The legend.
  const size_t n = loci.size();
  const bool named = n <= 40;
  const double radius = named ? 3.5 : n <= 300 ? 2 : 1.3;
  Legend legend(s, kLeft, top + 34);
  legend.entry("theta, " + levelText(options.level) + "interval on log theta",
               [&](double mx, double my) {
                 s.line(mx, my, mx + 16, my, kBarColour, 1.5);
                 s.circle(mx + 8, my, 3, std::string("fill=\"") + kDataColour + "\"");
               });
  if (whole)
    legend.entry("all loci: theta = " + num(r.theta) + " (F = " + num(r.F) + ")",
                 [&](double mx, double my) {
                   s.line(mx + 8, my - 6, mx + 8, my + 6, kEstimateColour, 1.5,
                          " stroke-dasharray=\"3 2\"");
                 });
  if (cuts)
    legend.entry(counted(cuts, "interval", "intervals") + " cut at the axis",
                 [&](double mx, double my) {
                   s.line(mx, my, mx + 10, my, kBarColour, 1.5);
                   cutMark(s, mx + 10, my, true, kAxisColour);
                 });
  if (!note.empty())
    legend.entry(note, [&](double, double) {});

  // Up to 40 loci each get a row and their name; more are a cloud of points.
  std::vector<std::string> names;
  double nameWidth = 0;
  if (named) {
    for (const Locus& k : loci) {
      names.push_back(shorten(cleanText(k.result->name), 32));
      nameWidth = std::max(nameWidth, textWidth(names.back()));
    }
  }
  const double x0 = named ? std::min(320.0, std::max(kLeft, 26 + nameWidth)) : kLeft;
  const double y0 = legend.bottom() + 20;
  const double h = named ? std::max(40.0, 18.0 * static_cast<double>(n)) : 360;
  const Scale x{xlo, xhi, x0, kRight, true};

  bottomAxis(s, x, logTicks(x.lo, x.hi), y0 + h, "theta (log scale)", y0);
  s.line(x0, y0, x0, y0 + h, kAxisColour);
  if (!named) s.text(x0 - 12, y0 + h / 2, "loci, sorted by theta", "middle", 12, "", -90);
  const double rowH = h / static_cast<double>(n);
  const double barWidth = named ? 1.5 : std::max(0.4, std::min(1.0, rowH));
  // In a cloud the bars overlap: translucent, the more so the denser, so
  // that where they pile up shows and the points stay in front.
  const std::string barExtra =
      named ? std::string()
            : " stroke-opacity=\"" + num(std::min(0.8, std::max(0.2, 0.15 * rowH)), 2) + "\"";
  const char* barPaint = kBarColour;
  const double mark = named ? 6 : std::max(2.5, std::min(5.0, rowH * 2));
  for (size_t i = 0; i < n; ++i) {
    const PartResult& p = *loci[i].result;
    const ThetaInterval& v = loci[i].interval;
    // The smallest theta at the foot, so that the points rise to the right.
    const double yc = y0 + h - (static_cast<double>(i) + 0.5) * rowH;
    if (v.known) {
      const double a = x.clipped(v.low), b = x.clipped(v.high);
      s.line(a, yc, b, yc, barPaint, barWidth, barExtra.c_str());
      if (v.low < x.lo) cutMark(s, x0 + mark, yc, false, kAxisColour, mark);
      if (v.high > x.hi) cutMark(s, kRight - mark, yc, true, kAxisColour, mark);
    }
    std::string tip = cleanText(p.name) + ": theta = " + num(p.theta);
    if (std::isfinite(p.se)) tip += ", se = " + num(p.se);
    if (v.known) tip += ", interval " + num(v.low) + " to " + num(v.high);
    if (std::isfinite(p.F)) tip += ", F = " + num(p.F);
    s.circle(x.clipped(p.theta), yc, radius, std::string("fill=\"") + kDataColour + "\"", tip);
    if (named) s.text(x0 - 8, yc + 4, names[i], "end");
  }
  // The reference over the points, which would hide it in a cloud.
  if (whole && x.holds(r.theta)) {
    const double xe = x.at(r.theta);
    s.line(xe, y0, xe, y0 + h, kEstimateColour, 1.5, " stroke-dasharray=\"6 4\"");
  }
  s.close();
  return y0 + h + 44;
}

}  // namespace plot
