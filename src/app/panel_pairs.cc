// The matrix of pairwise F: the lower triangle, one cell per pair coloured
// by F, in the file's order of populations or clustered.
//
// Pairs whose theta lies beyond the search interval have an F all the
// same: above it (the most similar populations) F < 0.0001, drawn at 0;
// below it F > 0.99999, drawn at the top of the scale; each with its own
// mark.  Numbers are written in every cell or in none: in all when the
// widest of them fits its cell.  Names stay a line of text apart: the
// cells grow, and the page with them, up to 160 populations; beyond,
// every k-th name is shown.
#include <algorithm>
#include <functional>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "app/plot_axes.h"
#include "app/plot_panels.h"
#include "estimate/bisection.h"
#include "estimate/cluster_order.h"
#include "estimate/estimate.h"

namespace plot {

using svg::charCount;
using svg::cleanText;
using svg::counted;
using svg::num;
using svg::shorten;
using svg::textWidth;

namespace {

enum class Kind { Estimated, Above, Below, Missing };

struct Cell {
  size_t a, b;  // the populations, as indices into the names
  Kind kind;
  const PartResult* result;
};

Kind kindOf(const PartResult& q) {
  if (q.estimated && std::isfinite(q.F)) return Kind::Estimated;
  if (q.status == "above-interval") return Kind::Above;
  if (q.status == "below-interval") return Kind::Below;
  return Kind::Missing;
}

// F to `decimals` places, or to its first significant digit when that
// would show 0: 0.051, 0.0003.
std::string cellNumber(double F, int decimals) {
  if (F > 0 && F < 0.5 * std::pow(10.0, -decimals))
    return svg::fixed(F, std::min(9, static_cast<int>(std::ceil(-std::log10(F)))));
  return svg::fixed(F, decimals);
}

// Where a value of F falls on the colour ramp: the square root of its
// share of the top of the scale, which spreads the small values that most
// pairs of populations have.
double rampAt(double F, double top) { return std::sqrt(std::max(0.0, F) / top); }

constexpr double kMinPitch = 13;    // a line of names
constexpr size_t kMostGrown = 160;  // populations whose cells grow to kMinPitch
constexpr const char* kMarkColour = "#7a7a7a";

}  // namespace

double pairsPanel(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top,
                  double& width) {
  s.open("class=\"pairwise-panel\"");
  const std::vector<std::string>& pops = r.populationNames;
  const size_t n = pops.size();
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < n; ++i) index.emplace(pops[i], i);  // the first of equal names

  // Pairs naming a population that is not in the list, or one twice, have
  // no cell.
  std::vector<Cell> cells;
  double fmax = 0;
  size_t counts[4] = {0, 0, 0, 0};
  std::vector<double> distance(n * n, std::nan(""));
  for (const PairResult& q : r.pairwise) {
    auto a = index.find(q.population1), b = index.find(q.population2);
    if (a == index.end() || b == index.end() || a->second == b->second) continue;
    const Kind kind = kindOf(q.result);
    cells.push_back({a->second, b->second, kind, &q.result});
    ++counts[static_cast<int>(kind)];
    double d = std::nan("");
    if (kind == Kind::Estimated) {
      fmax = std::max(fmax, q.result.F);
      d = q.result.F;
    } else if (kind == Kind::Above) {
      d = 0;
    } else if (kind == Kind::Below) {
      d = 1;
    }
    distance[a->second * n + b->second] = distance[b->second * n + a->second] = d;
  }
  const double ftop = fmax > 0 ? niceRange(0, fmax, 5).second : 1;

  // Where each population stands: position[i] along the axes.
  std::vector<size_t> order;
  if (options.cluster) {
    order = averageLinkageOrder(n, distance);
  } else {
    for (size_t i = 0; i < n; ++i) order.push_back(i);
  }
  std::vector<size_t> position(n);
  for (size_t k = 0; k < n; ++k) position[order[k]] = k;

  panelTitle(s, top + 16,
             "Pairwise F between populations (" + counted(n, "population", "populations") +
                 (options.cluster ? ", ordered by average-linkage clustering on F)" : ")"));

  // The names: rows name the populations at positions 1..n-1, columns
  // those at 0..n-2.
  std::vector<std::string> names(n);
  double rowNameWidth = 0, colNameWidth = 0;
  for (size_t k = 0; k < n; ++k) {
    names[k] = shorten(cleanText(pops[order[k]]), 24);
    if (k > 0) rowNameWidth = std::max(rowNameWidth, textWidth(names[k]));
    if (k + 1 < n) colNameWidth = std::max(colNameWidth, textWidth(names[k]));
  }

  // The texts of the cells, when numbers are written.
  const int decimals = ftop > 0.2 ? 2 : 3;
  const std::string aboveText = "<" + num(correlationF(kThetaHigh), 1);
  const std::string belowText = ">" + num(correlationF(kThetaLow), 5);
  size_t widest = 4;  // "0.05" at the least
  if (counts[0]) widest = std::max(widest, static_cast<size_t>(2 + decimals));
  if (counts[1]) widest = std::max(widest, charCount(aboveText));
  if (counts[2]) widest = std::max(widest, charCount(belowText));

  // The key: the colour scale and a swatch for each kind of cell there is.
  const double keyWidth = 230, keyHeight = 190 + 34 * (counts[1] > 0) + 34 * (counts[2] > 0) +
                                            34 * (counts[3] > 0);

  // The cells: square, at most 44 pixels.  The key goes in the empty corner
  // above the triangle when the matrix is large enough, else beside it.
  const double x0 = 20 + rowNameWidth + 10;
  const double steps = static_cast<double>(std::max<size_t>(1, n - 1));
  double pitch = std::min(44.0, (kRight - x0) / steps);
  bool keyInside = pitch * steps > keyWidth + keyHeight + pitch + 20;
  if (!keyInside) pitch = std::min(44.0, (kRight - keyWidth - 30 - x0) / steps);
  if (pitch < kMinPitch && n <= kMostGrown) {
    pitch = kMinPitch;
    keyInside = pitch * steps > keyWidth + keyHeight + pitch + 20;
  }
  pitch = std::max(pitch, 2.0);
  const double side = pitch * steps;
  const size_t every = static_cast<size_t>(std::ceil(kMinPitch / pitch - 1e-9));
  const double nameFont = std::max(8.5, std::min(svg::kFont, pitch * 0.8));
  const bool vertical = pitch < 24;
  const double drop = (vertical ? 1.0 : 0.71) * colNameWidth * nameFont / svg::kFont;
  const double numberFont = std::min(10.0, (pitch - 4) / (static_cast<double>(widest) * 0.62));
  const bool numbers = numberFont >= 7.5;
  const double y0 = top + 34;
  const bool tips = n <= 200;  // beyond, tooltips would swell the file for little use
  const std::string border =
      pitch >= 8 ? " stroke=\"#ffffff\" stroke-width=\"1\"" : std::string();

  std::vector<std::string> missingPairs;
  for (const Cell& c : cells) {
    const size_t row = std::max(position[c.a], position[c.b]);
    const size_t col = std::min(position[c.a], position[c.b]);
    const double cx = x0 + pitch * static_cast<double>(col);
    const double cy = y0 + pitch * static_cast<double>(row - 1);
    const PartResult& q = *c.result;
    const std::string pair = cleanText(pops[order[row]]) + " \u2013 " + cleanText(pops[order[col]]);
    std::string colour, text, tip;
    bool dark = false;
    switch (c.kind) {
      case Kind::Estimated:
        colour = svg::rampColour(rampAt(q.F, ftop));
        dark = rampAt(q.F, ftop) > 0.6;
        text = cellNumber(q.F, decimals);
        tip = pair + ": F = " + num(q.F) + (std::isfinite(q.theta) ? ", theta = " + num(q.theta) : "");
        break;
      case Kind::Above:
        colour = svg::rampColour(0);
        text = aboveText;
        tip = pair + ": F < " + num(correlationF(kThetaHigh), 1) + " (theta above " +
              num(kThetaHigh) + ")";
        break;
      case Kind::Below:
        colour = svg::rampColour(1);
        dark = true;
        text = belowText;
        tip = pair + ": F > " + num(correlationF(kThetaLow), 5) + " (theta below " +
              svg::fixed(kThetaLow, 5) + ")";
        break;
      case Kind::Missing:
        colour = kMissingColour;
        text = "\u2013";
        tip = pair + ": not estimated (" + shorten(cleanText(q.status), 30) + ")";
        missingPairs.push_back(pair);
        break;
    }
    s.rect(cx, cy, pitch, pitch, "fill=\"" + colour + "\"" + border, tips ? tip : std::string());
    const double mx = cx + pitch / 2, my = cy + pitch / 2;
    if (numbers) {
      s.text(mx, my + numberFont * 0.35, text, "middle", numberFont,
             dark ? " fill=\"#ffffff\"" : " fill=\"#222222\"");
    } else if (c.kind == Kind::Above) {
      s.circle(mx, my, std::max(0.6, std::min(3.0, pitch * 0.13)),
               std::string("fill=\"") + kMarkColour + "\"");
    } else if (c.kind == Kind::Below) {
      const double d = pitch * 0.22, w = std::max(0.5, std::min(1.5, pitch * 0.12));
      s.line(mx - d, my - d, mx + d, my + d, "#ffffff", w);
      s.line(mx - d, my + d, mx + d, my - d, "#ffffff", w);
    }
  }
  // The names, every `every`-th.
  for (size_t row = 1; row < n; ++row) {
    if ((row - 1) % every) continue;
    s.text(x0 - 6, y0 + pitch * (static_cast<double>(row) - 0.5) + nameFont * 0.35, names[row],
           "end", nameFont);
  }
  for (size_t col = 0; col + 1 < n; ++col) {
    if (col % every) continue;
    const double cx = x0 + pitch * (static_cast<double>(col) + 0.5);
    if (vertical)
      s.text(cx + nameFont * 0.35, y0 + side + 6, names[col], "end", nameFont, "", -90);
    else
      s.text(cx + 3, y0 + side + 10, names[col], "end", nameFont, "", -45);
  }

  // The key: in the corner above the triangle, or beside it.
  const double kx = keyInside ? x0 + side - keyWidth + 10 : x0 + side + 30;
  const double ky = y0 + 18;
  const double bh = 150;
  s.text(kx, ky - 6, "F", "start", 12, " font-weight=\"bold\"");
  const int bands = 64;
  for (int i = 0; i < bands; ++i) {
    const double t0 = static_cast<double>(i) / bands;
    s.rect(kx, ky + bh * (1 - t0 - 1.0 / bands), 16, bh / bands + 0.5,
           "fill=\"" + svg::rampColour(t0 + 0.5 / bands) + "\"");
  }
  s.rect(kx, ky, 16, bh, "fill=\"none\" stroke=\"#333333\" stroke-width=\"0.8\"");
  // Ticks of the square-root scale: nice steps, and below the first of
  // them its halves and fifths, where the scale spreads; labels that would
  // touch are left out.
  std::vector<Tick> ticks = linearTicks(0, ftop, 5);
  if (ticks.size() >= 2) {
    const double step = ticks[1].value - ticks[0].value;
    for (double part : {0.5, 0.2, 0.1}) ticks.push_back({step * part, true, num(step * part)});
  }
  LabelSpans spans;
  for (const Tick& k : ticks) {
    if (!(k.value >= 0 && k.value <= ftop * (1 + 1e-9))) continue;
    const double p = ky + bh - bh * rampAt(k.value, ftop);
    if (!spans.fits(p - 5, p + 5)) continue;
    spans.add(p - 5, p + 5);
    s.line(kx + 16, p, kx + 20, p, kAxisColour);
    s.text(kx + 24, p + 4, k.label);
  }
  s.text(kx + 16, ky + bh + 14, "square-root scale", "middle", 9,
         std::string(" fill=\"") + kNoteColour + "\"");
  double sy = ky + bh + 24;
  // A swatch with its mark, a line saying what it stands for and a second,
  // smaller, saying why and how often.
  const auto swatch = [&](const std::string& fill, const std::string& text,
                          const std::string& more,
                          const std::function<void(double, double)>& mark) {
    s.rect(kx, sy, 16, 14, "fill=\"" + fill + "\" stroke=\"#999999\" stroke-width=\"0.5\"");
    mark(kx + 8, sy + 7);
    s.text(kx + 22, sy + 11, text);
    s.text(kx + 22, sy + 24, more, "start", 10, std::string(" fill=\"") + kNoteColour + "\"");
    sy += 34;
  };
  const auto pairs = [](size_t k) { return counted(k, "pair", "pairs"); };
  const std::string high = num(kThetaHigh), low = svg::fixed(kThetaLow, 5);
  if (counts[1])
    swatch(svg::rampColour(0), "F < " + num(correlationF(kThetaHigh), 1),
           "theta above " + high + ": " + pairs(counts[1]), [&](double mx, double my) {
             if (numbers)
               s.text(mx, my + 2.5, "<", "middle", 8);
             else
               s.circle(mx, my, 2, std::string("fill=\"") + kMarkColour + "\"");
           });
  if (counts[2])
    swatch(svg::rampColour(1), "F > " + num(correlationF(kThetaLow), 5) + ", drawn at the top",
           "theta below " + low + ": " + pairs(counts[2]), [&](double mx, double my) {
             if (numbers) {
               s.text(mx, my + 2.5, ">", "middle", 8, " fill=\"#ffffff\"");
             } else {
               s.line(mx - 3, my - 3, mx + 3, my + 3, "#ffffff", 1.2);
               s.line(mx - 3, my + 3, mx + 3, my - 3, "#ffffff", 1.2);
             }
           });
  if (counts[3]) swatch(kMissingColour, "not estimated", pairs(counts[3]), [](double, double) {});

  double right = keyInside ? x0 + side : kx + keyWidth;
  width = std::max(width, right + 30);
  double bottom = std::max(y0 + side + drop + 16, sy + 4);
  if (!missingPairs.empty()) {
    // Named below the matrix: a few lines at most.
    std::string line = "Not estimated: ";
    std::vector<std::string> lines;
    size_t shown = 0;
    for (const std::string& pair : missingPairs) {
      const std::string item = (shown ? ", " : "") + shorten(pair, 44);
      if (charCount(line) + charCount(item) > 105) {  // room for "and N more"
        if (lines.size() == 2) break;
        lines.push_back(line + (shown ? "," : ""));
        line = shorten(pair, 44);
      } else {
        line += item;
      }
      ++shown;
    }
    if (shown < missingPairs.size())
      line += " and " + std::to_string(missingPairs.size() - shown) + " more";
    lines.push_back(line);
    for (const std::string& l : lines) {
      bottom += 16;
      s.text(20, bottom, l, "start", svg::kFont, std::string(" fill=\"") + kNoteColour + "\"");
    }
  }
  s.close();
  return bottom + 14;
}

}  // namespace plot
