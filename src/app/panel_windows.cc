// F in windows along the genome: the chromosomes end to end on one axis,
// each as long as the file's header says (else to its last window's end),
// the windows' F joined by a line within each chromosome, with a band of
// the interval from each window's se, on an axis of F fitted to the data.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/plot_axes.h"
#include "app/plot_panels.h"
#include "estimate/estimate.h"
#include "estimate/intervals.h"

namespace plot {

using svg::cleanText;
using svg::counted;
using svg::num;
using svg::shorten;
using svg::textWidth;

namespace {

// One chromosome's place on the genome axis. Its offset is the sum of the lengths of the
// chromosomes kept before it, so the chromosomes lie end to end without gaps.
struct Chromosome {
  std::string name;
  double length = 0;  // bp, > 0
  // True only when the header gave a length above 0. Otherwise the length comes from the windows,
  // and the chromosome is counted in the note under the plot.
  bool fromHeader = false;
  double offset = 0;  // where it starts on the genome axis
  // Pointers into r.windows, so the ResultRow must outlive the vector that genome returns.
  std::vector<const WindowResult*> windows;
};

// The geometry of one window as drawn, kept for every window, estimated or not, so that lines and
// bands can break at the gaps.
struct Drawn {
  const WindowResult* w;
  double x0, x1, mid;  // on the genome axis, in bp
  bool estimated;
  ThetaInterval interval;  // of theta; F's ends are its images, swapped
};

// The chromosomes in the file's order with their windows sorted by start.
std::vector<Chromosome> genome(const ResultRow& r) {
  // `at` maps each name to its index in chroms. A name repeated in r.chromosomes keeps its first
  // entry and length.
  std::vector<Chromosome> chroms;
  std::map<std::string, size_t> at;
  for (size_t c = 0; c < r.chromosomes.size(); ++c) {
    if (at.count(r.chromosomes[c])) continue;
    at[r.chromosomes[c]] = chroms.size();
    Chromosome k;
    k.name = r.chromosomes[c];
    // A length is taken only when chromosomeLengths has an entry at this index. A missing, zero or
    // negative one leaves the length 0 and fromHeader false.
    const int64_t length = c < r.chromosomeLengths.size() ? r.chromosomeLengths[c] : 0;
    if (length > 0) {
      k.length = static_cast<double>(length);
      k.fromHeader = true;
    }
    chroms.push_back(k);
  }
  for (const WindowResult& w : r.windows) {
    auto it = at.find(w.chrom);
    if (it == at.end()) {
      // Chromosomes named only by windows are appended after the header's, in the order their
      // first window appears.
      it = at.emplace(w.chrom, chroms.size()).first;
      chroms.push_back(Chromosome{w.chrom, 0, false, 0, {}});
    }
    chroms[it->second].windows.push_back(&w);
  }
  // Chromosomes without windows take no room.
  chroms.erase(std::remove_if(chroms.begin(), chroms.end(),
                              [](const Chromosome& k) { return k.windows.empty(); }),
               chroms.end());
  double offset = 0;
  for (Chromosome& k : chroms) {
    // Ties on start are broken by end, and stable_sort keeps file order for windows that are equal
    // in both.
    std::stable_sort(k.windows.begin(), k.windows.end(),
                     [](const WindowResult* a, const WindowResult* b) {
                       return a->start != b->start ? a->start < b->start : a->end < b->end;
                     });
    if (!k.fromHeader) {
      for (const WindowResult* w : k.windows)
        k.length = std::max(k.length, static_cast<double>(std::max(w->start, w->end)));
      // A minimum of 1 bp keeps each offset moving forward. For example, chr1 at 1000 bp from the
      // header and chr2 with windows ending at 500 give offsets 0 and 1000 and a total of 1500.
      k.length = std::max(k.length, 1.0);
    }
    k.offset = offset;
    offset += k.length;
  }
  return chroms;
}

// A length in bp, kb, Mb or Gb with at least three digits: 7000 Mb,
// 12.5 kb.
std::string lengthText(double bp) {
  // Each unit starts at ten of itself, so the value shown is always at least 10. For 12500 bp the
  // unit is kb, v is 12.5 and digits is max(3, 2) = 3. For 7e9 bp the unit is Mb, v is 7000 and
  // digits is 4.
  const double unit = bp >= 1e10 ? 1e9 : bp >= 1e7 ? 1e6 : bp >= 1e4 ? 1e3 : 1;
  const char* name = unit == 1e9 ? " Gb" : unit == 1e6 ? " Mb" : unit == 1e3 ? " kb" : " bp";
  const double v = bp / unit;
  const int digits = std::max(3, static_cast<int>(std::floor(std::log10(std::max(1.0, v)))) + 1);
  return num(v, digits) + name;
}

}  // namespace

double windowsPanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options,
                    double top) {
  s.open("class=\"windows-panel\"");
  const std::vector<Chromosome> chroms = genome(r);
  double total = 0;
  // Offsets accumulate, so the last chromosome's end is the whole length.
  for (const Chromosome& k : chroms) total = k.offset + k.length;
  // With no chromosomes, or a NaN total, the axis falls back to 1 bp so the x scale never has zero
  // width.
  if (!(total > 0)) total = 1;

  // Each window's span on the genome axis, cut at its chromosome's end.
  std::vector<std::vector<Drawn>> drawn(chroms.size());
  size_t missing = 0;
  double vmin = INFINITY, vmax = -INFINITY, bmin = INFINITY, bmax = -INFINITY;
  bool bands = false;
  for (size_t c = 0; c < chroms.size(); ++c) {
    const Chromosome& k = chroms[c];
    for (const WindowResult* w : k.windows) {
      // The left edge is start − 1, clamped to [0, length]. The right edge is clamped to [left
      // edge, length], so a reversed window gets zero width. For example, a window 1–1000 on a
      // chromosome at offset 5000 gives x0 5000, x1 6000 and mid 5500.
      const double a = std::min(k.length, std::max(0.0, static_cast<double>(w->start) - 1));
      const double b = std::min(k.length, std::max(a, static_cast<double>(w->end)));
      Drawn d{w, k.offset + a, k.offset + b, k.offset + (a + b) / 2,
              w->result.estimated && std::isfinite(w->result.F), ThetaInterval{}};
      if (d.estimated) {
        vmin = std::min(vmin, w->result.F);
        vmax = std::max(vmax, w->result.F);
        d.interval = logThetaInterval(w->result.theta, w->result.se, options.level);
        if (d.interval.known) {
          bands = true;
          // The map from theta to F reverses order, so the lowest F of the band comes from the
          // interval's high theta.
          bmin = std::min(bmin, correlationF(d.interval.high));
          bmax = std::max(bmax, correlationF(d.interval.low));
        }
      } else {
        ++missing;
      }
      drawn[c].push_back(d);
    }
  }
  // The whole-data F also widens vmin and vmax, so its dashed line stays on the axis.
  const bool whole = r.estimated && std::isfinite(r.F);
  if (whole) {
    vmin = std::min(vmin, r.F);
    vmax = std::max(vmax, r.F);
  }

  panelTitle(s, top + 16, "F along the genome (" + counted(r.windows.size(), "window", "windows") +
                              " on " + counted(chroms.size(), "chromosome", "chromosomes") + ")");
  Legend legend(s, kLeft, top + 34);
  legend.entry("F per window", [&](double mx, double my) {
    s.line(mx, my, mx + 16, my, kDataColour, 1.5);
    s.circle(mx + 8, my, 2.5, std::string("fill=\"") + kDataColour + "\"");
  });
  if (bands)
    legend.entry(levelText(options.level) + "interval from each window's se, on log theta",
                 [&](double mx, double my) {
                   s.rect(mx, my - 6, 16, 12, std::string("fill=\"") + kBandColour +
                                                  "\" fill-opacity=\"0.6\"");
                 });
  if (whole)
    legend.entry("whole data: F = " + num(r.F), [&](double mx, double my) {
      s.line(mx, my, mx + 16, my, kEstimateColour, 1.5, " stroke-dasharray=\"4 3\"");
    });
  if (missing)
    legend.entry(counted(missing, "window", "windows") + " not estimated",
                 [&](double mx, double my) {
                   s.rect(mx, my - 6, 16, 12, "fill=\"#eeeeee\" stroke=\"#bdbdbd\"");
                 });

  // The axis of F fits the windows' estimates; the band may reach as far
  // again beyond them, and is cut there.
  if (!(vmax >= vmin)) {
    vmin = 0;
    vmax = 1;
  }
  // The floor of 1% of vmax, or 1e-6, gives a single value a margin. For example, vmin = vmax =
  // 0.2 gives a span of 0.002.
  const double span = std::max(vmax - vmin, std::max(0.01 * vmax, 1e-6));
  double lo = vmin, hi = vmax;
  if (bands) {
    // The band may extend the axis by at most one span. For example, vmin 0.1, vmax 0.3 and bmin
    // −0.4 give lo = max(−0.4, −0.1) = −0.1, which the clamp below then raises to 0.
    lo = std::min(lo, std::max(bmin, vmin - span));
    hi = std::max(hi, std::min(bmax, vmax + span));
  }
  std::pair<double, double> range = niceRange(lo, hi, 5);
  range.first = std::max(0.0, range.first);
  range.second = std::min(1.0, range.second);
  // If clamping to [0, 1] leaves an empty range, for example when all values are above 1, the axis
  // reverts to 0 to 1.
  if (!(range.second > range.first)) range = {0, 1};

  const double y0 = legend.bottom() + 20, h = 220;
  const Scale x{0, total, kLeft, kRight};
  // range.first maps to the bottom pixel y0 + h, because SVG y grows downward.
  const Scale fy{range.first, range.second, y0 + h, y0};

  // The chromosomes' spans, shaded in turn, and the windows not estimated.
  for (size_t c = 0; c < chroms.size(); ++c) {
    // Every second chromosome is shaded so that neighbours can be told apart.
    if (c % 2 == 1)
      s.rect(x.at(chroms[c].offset), y0, x.at(chroms[c].offset + chroms[c].length) -
                                             x.at(chroms[c].offset), h, "fill=\"#f3f3f3\"");
    for (const Drawn& d : drawn[c]) {
      if (d.estimated) continue;
      const double a = x.at(d.x0), b = x.at(d.x1);
      // Windows that were not estimated are shown as grey columns at least 1 pixel wide, so that
      // very short ones stay visible.
      s.rect(a, y0, std::max(1.0, b - a), h, "fill=\"#e4e4e4\"");
    }
  }
  leftAxis(s, fy, linearTicks(fy.lo, fy.hi, 5), kLeft, "F", kRight, 40);

  // The genome axis: positions along a single chromosome; the chromosomes'
  // bounds and names along several.
  if (chroms.size() == 1) {
    bottomAxis(s, x, positionTicks(0, total),
               y0 + h, "position on " + shorten(cleanText(chroms[0].name), 60), y0);
  } else {
    std::vector<Tick> ticks;
    // The ticks are unlabelled but major, so each chromosome boundary and the final end get a grid
    // line. The names are placed separately below.
    for (const Chromosome& k : chroms) ticks.push_back({k.offset, true, ""});
    ticks.push_back({total, true, ""});
    bottomAxis(s, x, ticks, y0 + h, "", y0);
    LabelSpans spans;
    size_t named = 0;
    for (const Chromosome& k : chroms) {
      const std::string name = shorten(cleanText(k.name), 24);
      const double p = x.at(k.offset + k.length / 2), w = textWidth(name);
      // Names are centred on their chromosome. When two would overlap, the earlier chromosome
      // keeps its name and the later one goes unnamed.
      if (!spans.fits(p - w / 2, p + w / 2)) continue;
      spans.add(p - w / 2, p + w / 2);
      s.text(p, y0 + h + 17, name, "middle");
      ++named;
    }
    std::string title = "chromosomes end to end, " + lengthText(total) + " in all";
    if (named < chroms.size())
      title += " (" + std::to_string(named) + " of " + std::to_string(chroms.size()) + " named)";
    s.text((kLeft + kRight) / 2, y0 + h + 34, title, "middle", 12);
  }
  size_t guessed = 0;
  for (const Chromosome& k : chroms) guessed += !k.fromHeader;

  // Bands, lines and points within the plot area.
  const std::string clip = s.clipRect(kLeft, y0, kRight - kLeft, h);
  s.open("clip-path=\"url(#" + clip + ")\"");
  const auto fAt = [&](double theta) { return fy.at(correlationF(theta)); };
  for (const std::vector<Drawn>& list : drawn) {
    std::vector<svg::Point> upper, lower;
    // Draws the run of band points gathered so far as one polygon. Runs break at any window
    // without a known interval, and at the end of each chromosome.
    const auto flush = [&]() {
      if (upper.size() == 1) {  // one window alone: a bar of its width
        // A lone window's band becomes a bar 4 pixels wide around its midpoint, so the polygon has
        // some area.
        const double half = 2;
        upper = {{upper[0].x - half, upper[0].y}, {upper[0].x + half, upper[0].y}};
        lower = {{lower[0].x - half, lower[0].y}, {lower[0].x + half, lower[0].y}};
      }
      if (upper.size() >= 2) {
        std::vector<svg::Point> shape = upper;
        // The lower edge is appended in reverse, so the outline runs left to right along the top
        // and back along the bottom.
        shape.insert(shape.end(), lower.rbegin(), lower.rend());
        s.polygon(shape, std::string("fill=\"") + kBandColour + "\" fill-opacity=\"0.55\"");
      }
      upper.clear();
      lower.clear();
    };
    for (const Drawn& d : list) {
      if (!d.estimated || !d.interval.known) {
        flush();
        continue;
      }
      // The low theta gives the higher F, so it forms the upper edge.
      upper.push_back({x.at(d.mid), fAt(d.interval.low)});
      lower.push_back({x.at(d.mid), fAt(d.interval.high)});
    }
    flush();
  }
  if (whole)
    s.line(kLeft, fy.at(r.F), kRight, fy.at(r.F), kEstimateColour, 1.2,
           " stroke-dasharray=\"4 3\"");
  // n is the total number of windows, and it sets the mark sizes. For example, 500 windows give
  // radius 1.2 and width 1.5 with tooltips, while 2500 windows give 0.8 and 0.8 and no tooltips.
  const size_t n = r.windows.size();
  const bool tips = n <= 2000;
  const double radius = n <= 300 ? 2.5 : n <= 1500 ? 1.2 : 0.8;
  const double width = n <= 1500 ? 1.5 : 0.8;  // dense lines turn to ink
  for (const std::vector<Drawn>& list : drawn) {
    std::vector<svg::Point> run;
    for (const Drawn& d : list) {
      if (!d.estimated) {
        // The line breaks at each window that was not estimated, and because lists are per
        // chromosome, it never joins two chromosomes.
        s.polyline(run, kDataColour, width);
        run.clear();
        continue;
      }
      run.push_back({x.at(d.mid), fy.at(d.w->result.F)});
    }
    s.polyline(run, kDataColour, width);
  }
  for (const std::vector<Drawn>& list : drawn) {
    for (const Drawn& d : list) {
      if (!d.estimated) continue;
      const WindowResult& w = *d.w;
      std::string tip;
      if (tips) {
        tip = cleanText(w.chrom) + ":" + std::to_string(w.start) + "-" + std::to_string(w.end) +
              ": F = " + num(w.result.F);
        if (d.interval.known)
          tip += " (" + num(correlationF(d.interval.high)) + " to " +
                 num(correlationF(d.interval.low)) + ")";
        // A negative site count is shown as 0.
        tip += ", " + counted(static_cast<size_t>(std::max(0, w.sites)), "site", "sites");
      }
      s.circle(x.at(d.mid), fy.at(w.result.F), radius,
               std::string("fill=\"") + kDataColour + "\"", tip);
    }
  }
  // This closes the clip group. The second close below ends the panel group opened at the start,
  // so the order of the two matters.
  s.close();
  // This leaves 44 pixels under the plot for the axis labels and title. A note adds 20 more, and
  // the caller starts the next panel from the returned value.
  double bottom = y0 + h + 44;
  if (guessed) {
    s.text(kLeft, bottom + 4,
           guessed == chroms.size()
               ? std::string("Chromosome lengths not in the file's header: each drawn to its last window's end")
               : counted(guessed, "chromosome", "chromosomes") +
                     " without a length in the file's header: drawn to the last window's end",
           "start", svg::kFont, std::string(" fill=\"") + kNoteColour + "\"");
    bottom += 20;
  }
  s.close();
  return bottom;
}

}  // namespace plot
