// The SVG picture of the results.  The document is built as text in one
// pass from top to bottom: each panel is laid out from fixed margins and
// the sizes of its data, and returns where the next one starts; the height
// of the whole is known, and written in the opening tag, only at the end.
//
// Text widths are estimated, not measured (no font is at hand): the
// average width of a character of the sans-serif faces that viewers pick
// for "sans-serif" is about 0.62 of the font size, and labels are laid out
// and thinned with that estimate and a few pixels to spare.
#include "app/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 80;    // left edge of a plot area: room for the y axis
constexpr double kRight = 870;  // right edge of a plot area
constexpr double kFont = 11;    // the smallest text of the picture
constexpr double kCharWidth = 0.62;
constexpr double kZ95 = 1.96;   // the normal quantile of the +/- se bars
constexpr const char* kAxisColour = "#333333";
constexpr const char* kGridColour = "#e6e6e6";
constexpr const char* kDataColour = "#1f4e79";
constexpr const char* kEstimateColour = "#c0392b";
constexpr const char* kMissingColour = "#bdbdbd";

// ---------------------------------------------------------------------------
// Numbers.  to_chars, not printf: the text must not depend on the locale.

// `v` in %g notation with `digits` significant digits: 0.1, 1.15104, 1e-05.
// Callers pass finite values; anything else is written "?" so that no
// "nan" or "inf" reaches the document.
std::string num(double v, int digits = 6) {
  if (!std::isfinite(v)) return "?";
  if (v == 0) return "0";  // also -0
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

// A coordinate in pixels, to a hundredth, without trailing zeros.  A value
// that is not finite would make the document invalid; it cannot arise from
// the layout below, and is written as 0 should it ever.
std::string px(double v) {
  if (!std::isfinite(v)) v = 0;
  double r = std::round(v * 100) / 100;
  if (r == 0) r = 0;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  std::string s(buf, res.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// Text.  Names come from data files: any bytes at all.

// The length of the UTF-8 sequence that starts at s[i], or 0 when the
// bytes there are not one (overlong forms, surrogates, beyond U+10FFFF, and
// U+FFFE and U+FFFF, which XML does not allow, count as not one).
size_t utf8Length(const std::string& s, size_t i) {
  auto at = [&](size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  auto cont = [&](size_t k) { return (at(k) & 0xC0u) == 0x80u; };
  const unsigned c = at(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && at(1) < 0xA0) return 0;
    if (c == 0xED && at(1) > 0x9F) return 0;
    if (c == 0xEF && at(1) == 0xBF && at(2) >= 0xBE) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && at(1) < 0x90) return 0;
    if (c == 0xF4 && at(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

// `s` as text an XML document can hold: bytes that are not UTF-8 become
// U+FFFD and control characters a space.  Not yet escaped.
std::string cleanText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else if (n == 1) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// Characters (code points) of clean text.
size_t charCount(const std::string& clean) {
  size_t n = 0;
  for (char c : clean)
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  return n;
}

// Clean text cut to at most `most` characters, an ellipsis marking a cut.
std::string shorten(const std::string& clean, size_t most) {
  if (charCount(clean) <= most) return clean;
  size_t kept = 0, i = 0;
  while (i < clean.size()) {
    if ((static_cast<unsigned char>(clean[i]) & 0xC0u) != 0x80u) {
      if (kept == most - 1) break;
      ++kept;
    }
    ++i;
  }
  return clean.substr(0, i) + "\u2026";
}

// Clean text with the characters XML gives a meaning escaped.
std::string escape(const std::string& clean) {
  std::string out;
  out.reserve(clean.size());
  for (char c : clean) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The estimated width in pixels of clean text at a font size.
double textWidth(const std::string& clean, double size = kFont) {
  return static_cast<double>(charCount(clean)) * kCharWidth * size;
}

// "1 locus", "3 loci".
std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---------------------------------------------------------------------------
// The document's elements.  Text arguments are clean, not yet escaped.

struct Point {
  double x, y;
};

class Svg {
 public:
  std::string body;

  void line(double x1, double y1, double x2, double y2, const char* colour,
            double width = 1, const char* extra = "") {
    body += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) +
            "\" y2=\"" + px(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" +
            px(width) + "\"" + extra + "/>\n";
  }
  // `paint`: the fill and stroke attributes.  `tip`: a tooltip for viewers
  // that show one.
  void rect(double x, double y, double w, double h, const std::string& paint,
            const std::string& tip = "") {
    body += "<rect x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"" +
            px(std::max(0.0, w)) + "\" height=\"" + px(std::max(0.0, h)) + "\" " + paint;
    close("rect", tip);
  }
  void circle(double cx, double cy, double r, const std::string& paint,
              const std::string& tip = "") {
    body += "<circle cx=\"" + px(cx) + "\" cy=\"" + px(cy) + "\" r=\"" + px(r) + "\" " + paint;
    close("circle", tip);
  }
  void polyline(const std::vector<Point>& points, const char* colour, double width) {
    if (points.size() < 2) return;
    body += "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
            "\" stroke-width=\"" + px(width) + "\" stroke-linejoin=\"round\" points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i) body += ' ';
      body += px(points[i].x) + "," + px(points[i].y);
    }
    body += "\"/>\n";
  }
  // `anchor`: start, middle or end.  `rotate`: degrees about (x, y).
  void text(double x, double y, const std::string& clean, const char* anchor = "start",
            double size = kFont, const char* extra = "", double rotate = 0) {
    body += "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"";
    if (size != kFont) body += " font-size=\"" + px(size) + "\"";
    if (std::string(anchor) != "start") body += " text-anchor=\"" + std::string(anchor) + "\"";
    if (rotate != 0)
      body += " transform=\"rotate(" + px(rotate) + " " + px(x) + " " + px(y) + ")\"";
    body += extra;
    body += ">" + escape(clean) + "</text>\n";
  }
  void open(const char* panelClass) {
    body += "<g class=\"" + std::string(panelClass) + "\">\n";
  }
  void closeGroup() { body += "</g>\n"; }

 private:
  // Ends the element `tag` opened last, with the tooltip as its child.
  void close(const char* tag, const std::string& tip) {
    if (tip.empty())
      body += "/>\n";
    else
      body += "><title>" + escape(tip) + "</title></" + tag + ">\n";
  }
};

// ---------------------------------------------------------------------------
// Scales and ticks.

// A linear or logarithmic map of values onto pixels.  Logarithmic scales
// take positive values; `clipped` also takes the rest, and anything beyond
// either end, and returns the nearer end.
struct Scale {
  double lo, hi;  // the ends, as values
  double p0, p1;  // their pixels
  bool logarithmic = false;

  double t(double v) const { return logarithmic ? std::log10(v) : v; }
  double at(double v) const { return p0 + (t(v) - t(lo)) / (t(hi) - t(lo)) * (p1 - p0); }
  double clipped(double v) const {
    if (std::isnan(v)) return p0;
    if (v <= lo || (logarithmic && v <= 0)) return p0;
    if (v >= hi) return p1;
    return at(v);
  }
  bool holds(double v) const { return v >= lo && v <= hi; }
};

struct Tick {
  double value;
  bool major;         // a longer tick and a grid line
  std::string label;  // empty: not labelled
};

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts` parts.
double niceStep(double span, int parts) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / parts;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * mag;
}

// Multiples of `step` within [lo, hi], labelled by `label`.  Values are
// formed as k * step, so that they print without accumulated error.
std::vector<Tick> stepTicks(double lo, double hi, double step,
                            const std::function<std::string(double)>& label) {
  std::vector<Tick> ticks;
  const double slack = step * 1e-9;
  for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack; ++k) {
    double v = k * step;
    if (std::fabs(v) < slack) v = 0;
    ticks.push_back({v, true, label(v)});
    if (ticks.size() > 100) break;  // a guard; nice steps give about `parts`
  }
  return ticks;
}

std::vector<Tick> linearTicks(double lo, double hi, int parts) {
  return stepTicks(lo, hi, niceStep(hi - lo, parts), [](double v) { return num(v); });
}

// Ticks of a logarithmic axis over [lo, hi] (0 < lo < hi).  Decades are
// major and labelled; the multiples 2..9 between them minor, with 2 and 5
// labelled as well when the axis spans less than three decades (the
// axis leaves out any that would touch another).  Less than
// about half a decade has too few of those: plain nice steps then, all
// labelled, placed logarithmically.
std::vector<Tick> logTicks(double lo, double hi) {
  const double span = std::log10(hi) - std::log10(lo);
  if (span < 0.6) {
    std::vector<Tick> ticks = linearTicks(lo, hi, 4);
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(),
                               [](const Tick& k) { return !(k.value > 0); }),
                ticks.end());
    return ticks;
  }
  std::vector<Tick> ticks;
  const int d0 = static_cast<int>(std::floor(std::log10(lo)));
  const int d1 = static_cast<int>(std::ceil(std::log10(hi)));
  for (int d = d0; d <= d1; ++d) {
    // m / 10^-d rather than m * 10^d: 0.1, 0.2, ... correctly rounded.
    const double decade = std::pow(10.0, std::abs(d));
    for (int m = 1; m <= 9; ++m) {
      const double v = d < 0 ? m / decade : m * decade;
      if (v < lo * (1 - 1e-12) || v > hi * (1 + 1e-12)) continue;
      const bool major = m == 1;
      const bool labelled = major || (span < 3 && (m == 2 || m == 5));
      ticks.push_back({v, major, labelled ? num(v) : std::string()});
    }
  }
  return ticks;
}

// Positions along a chromosome, labelled in bp, kb or Mb by the step, which
// is a whole number of bp.
std::vector<Tick> positionTicks(double lo, double hi) {
  const double step = std::max(1.0, niceStep(hi - lo, 6));
  const double unit = step >= 1e5 ? 1e6 : step >= 100 ? 1e3 : 1;
  const char* name = unit == 1e6 ? " Mb" : unit == 1e3 ? " kb" : " bp";
  return stepTicks(lo, hi, step, [=](double v) { return num(v / unit) + name; });
}

// The first tick value at or above `v` (> 0) of a nice linear axis from 0:
// the top of an axis of F.
double niceCeiling(double v) {
  if (!(v > 0) || !std::isfinite(v)) return 1;
  const double step = niceStep(v, 5);
  return std::ceil(v / step * (1 - 1e-12)) * step;
}

// Keeps labels apart: the spans they take along an axis so far.
class LabelSpans {
 public:
  bool fits(double a, double b) const {
    for (const auto& s : spans_)
      if (a < s.second + 4 && b > s.first - 4) return false;
    return true;
  }
  void add(double a, double b) { spans_.emplace_back(a, b); }

 private:
  std::vector<std::pair<double, double>> spans_;
};

// A horizontal axis along y from the scale's p0 to p1: the line, ticks,
// labels below (major ones placed first, any label that would overlap
// another left out), grid lines up to `gridTop` when it is above y, and the
// title centred below.
void bottomAxis(Svg& s, const Scale& x, const std::vector<Tick>& ticks, double y,
                const std::string& title, double gridTop) {
  for (const Tick& k : ticks) {
    if (!k.major || gridTop >= y || !x.holds(k.value)) continue;
    const double p = x.at(k.value);
    s.line(p, gridTop, p, y, kGridColour);
  }
  s.line(x.p0, y, x.p1, y, kAxisColour);
  for (const Tick& k : ticks) {
    if (!x.holds(k.value)) continue;
    const double p = x.at(k.value);
    s.line(p, y, p, y + (k.major ? 5 : 3), kAxisColour);
  }
  LabelSpans spans;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Tick& k : ticks) {
      if (k.label.empty() || k.major != (pass == 0) || !x.holds(k.value)) continue;
      const double p = x.at(k.value), w = textWidth(k.label);
      if (!spans.fits(p - w / 2, p + w / 2)) continue;
      spans.add(p - w / 2, p + w / 2);
      s.text(p, y + 17, k.label, "middle");
    }
  }
  s.text((x.p0 + x.p1) / 2, y + 34, title, "middle", 12);
}

// A vertical axis along x from the scale's p0 (bottom) to p1 (top): the
// line, ticks, labels to the left, grid lines across to `gridRight`, and
// the title turned upright at `titleX`.
void leftAxis(Svg& s, const Scale& y, const std::vector<Tick>& ticks, double x,
              const std::string& title, double gridRight, double titleX) {
  for (const Tick& k : ticks) {
    if (!k.major || !y.holds(k.value)) continue;
    const double p = y.at(k.value);
    s.line(x, p, gridRight, p, kGridColour);
  }
  s.line(x, y.p0, x, y.p1, kAxisColour);
  LabelSpans spans;
  for (const Tick& k : ticks) {
    if (!y.holds(k.value)) continue;
    const double p = y.at(k.value);
    s.line(x - (k.major ? 5 : 3), p, x, p, kAxisColour);
    if (k.label.empty() || !spans.fits(p - kFont / 2, p + kFont / 2)) continue;
    spans.add(p - kFont / 2, p + kFont / 2);
    s.text(x - 8, p + 4, k.label, "end");
  }
  // The title clear of the widest label (a log-likelihood of -300000 is
  // wider than the room the usual labels leave), but never off the page.
  double widest = 0;
  for (const Tick& k : ticks)
    if (y.holds(k.value)) widest = std::max(widest, textWidth(k.label));
  titleX = std::max(8.0, std::min(titleX, x - 8 - widest - 10));
  if (!title.empty()) s.text(titleX, (y.p0 + y.p1) / 2, title, "middle", 12, "", -90);
}

// A panel's title, in bold at the left.
void panelTitle(Svg& s, double y, const std::string& title) {
  s.text(20, y, title, "start", 13, " font-weight=\"bold\"");
}

// A legend entry at (x, y), its mark drawn by `mark` in the 16 pixels
// before the text; returns where the next entry may start.
double legendEntry(Svg& s, double x, double y, const std::string& text,
                   const std::function<void(double, double)>& mark) {
  mark(x, y);
  s.text(x + 22, y + 4, text);
  return x + 22 + textWidth(text) + 18;
}

// ---------------------------------------------------------------------------
// Colours of F: light yellow through green to dark blue.

struct Rgb {
  double r, g, b;
};

const Rgb kRamp[] = {{255, 255, 217}, {237, 248, 177}, {199, 233, 180},
                     {127, 205, 187}, {65, 182, 196},  {29, 145, 192},
                     {34, 94, 168},   {37, 52, 148},   {8, 29, 88}};

// The colour at t in [0, 1] (clamped), as #rrggbb.
std::string rampColour(double t) {
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  const int last = static_cast<int>(sizeof kRamp / sizeof kRamp[0]) - 1;
  const double at = t * last;
  const int i = std::min(last - 1, static_cast<int>(at));
  const double f = at - i;
  const Rgb& a = kRamp[i];
  const Rgb& b = kRamp[i + 1];
  auto mix = [&](double u, double v) {
    return static_cast<int>(std::lround(u + (v - u) * f));
  };
  const int c[3] = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
  static const char* hex = "0123456789abcdef";
  std::string out = "#";
  for (int v : c) {
    out += hex[v / 16];
    out += hex[v % 16];
  }
  return out;
}

// ---------------------------------------------------------------------------
// The panels.  Each takes the top of its space and returns its bottom.

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

// The points of the curve that can be drawn, by increasing theta.
std::vector<CurvePoint> drawableCurve(const ResultRow& r) {
  std::vector<CurvePoint> points;
  for (const CurvePoint& c : r.curve)
    if (finitePositive(c.theta) && std::isfinite(c.logLikelihood)) points.push_back(c);
  std::stable_sort(points.begin(), points.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.theta < b.theta; });
  return points;
}

// The label of the estimate: "theta = 1.15104 (F = 0.464874)".
std::string estimateLabel(double theta, double F) {
  return "theta = " + num(theta) + " (F = " + num(F) + ")";
}

// The log-likelihood against theta on a logarithmic axis, the estimate and
// its interval.
double curvePanel(Svg& s, const ResultRow& r, const std::vector<CurvePoint>& points,
                  double level, double top) {
  s.open("curve-panel");
  panelTitle(s, top + 16, "Log-likelihood of theta");
  const double y0 = top + 50, h = 230;
  double lo = points.front().theta, hi = points.back().theta;
  if (!(hi > lo)) {
    lo /= 2;
    hi *= 2;
  }
  const Scale x{lo, hi, kLeft, kRight, true};

  double ymin = points.front().logLikelihood, ymax = 0;
  for (const CurvePoint& c : points) {
    ymin = std::min(ymin, c.logLikelihood);
    ymax = std::max(ymax, c.logLikelihood);
  }
  if (!(ymax - ymin > 1e-9 * std::max(1.0, std::fabs(ymin)))) {
    ymin -= 1;
    ymax += 1;
  }
  const double ystep = niceStep(ymax - ymin, 5);
  const double ylo = std::floor(ymin / ystep) * ystep;
  const Scale y{ylo, ymax + 0.04 * (ymax - ylo), y0 + h, y0};

  // The interval first, under everything else.
  const bool bootstrap = r.bootstrapAsked && r.ciKnown && std::isfinite(r.ciLow) &&
                   !std::isnan(r.ciHigh) && r.ciHigh >= r.ciLow;
  double a = 0, b = 0;
  std::string intervalText;
  const bool levelKnown = level > 0 && level < 1;
  if (bootstrap) {
    a = r.ciLow;
    b = r.ciHigh;
    intervalText = (levelKnown ? num(level * 100, 4) + "% " : std::string()) +
                   "bootstrap interval: " + num(a) + " to " +
                   (std::isfinite(b) ? num(b) : std::string("\u221e"));
  } else if (r.estimated && finitePositive(r.se) && finitePositive(r.theta)) {
    a = r.theta - kZ95 * r.se;
    b = r.theta + kZ95 * r.se;
    intervalText = "theta \u00b1 1.96 se: " + num(std::max(0.0, a)) + " to " + num(b);
  }
  if (!intervalText.empty()) {
    const double xa = x.clipped(a), xb = x.clipped(b);
    if (xb > xa) s.rect(xa, y0, xb - xa, h, "fill=\"#9ecae1\" fill-opacity=\"0.45\"");
  }

  leftAxis(s, y, linearTicks(y.lo, y.hi, 5), kLeft, "log-likelihood (max = 0)", kRight, 28);
  bottomAxis(s, x, logTicks(lo, hi), y0 + h, "theta (log scale)", y0);

  std::vector<Point> line;
  for (const CurvePoint& c : points) line.push_back({x.at(c.theta), y.at(c.logLikelihood)});
  s.polyline(line, kDataColour, 2);

  // The estimate, labelled near the foot of its line, where a curve that
  // peaks at the line leaves room.
  const bool showEstimate = r.estimated && finitePositive(r.theta) && x.holds(r.theta);
  if (showEstimate) {
    const double xe = x.at(r.theta);
    s.line(xe, y0, xe, y0 + h, kEstimateColour, 1.5);
    const std::string label = estimateLabel(r.theta, r.F);
    const double w = textWidth(label);
    const bool right = xe + 6 + w <= kRight;
    const double tx = right ? xe + 6 : std::max(kLeft + 2, xe - 6 - w);
    s.rect(tx - 2, y0 + h - 22, w + 4, 16, "fill=\"#ffffff\" fill-opacity=\"0.8\"");
    s.text(tx, y0 + h - 10, label, "start", kFont, " fill=\"#c0392b\"");
  }

  // The legend, above the plot.
  double lx = kLeft;
  const double ly = top + 34;
  lx = legendEntry(s, lx, ly, "log-likelihood", [&](double mx, double my) {
    s.line(mx, my, mx + 16, my, kDataColour, 2);
  });
  if (r.estimated && finitePositive(r.theta)) {
    lx = legendEntry(s, lx, ly, showEstimate ? "estimate" : estimateLabel(r.theta, r.F) +
                                                                 " (off the axis)",
                     [&](double mx, double my) {
                       s.line(mx + 8, my - 6, mx + 8, my + 6, kEstimateColour, 1.5);
                     });
  }
  if (!intervalText.empty()) {
    legendEntry(s, lx, ly, intervalText, [&](double mx, double my) {
      s.rect(mx, my - 6, 16, 12, "fill=\"#9ecae1\" fill-opacity=\"0.6\"");
    });
  }
  s.closeGroup();
  return y0 + h + 44;
}

// Each locus's estimate with its +/- 1.96 se bar, sorted by theta on a
// logarithmic axis; the whole data's estimate as a reference line.
double perLocusPanel(Svg& s, const ResultRow& r, double top) {
  s.open("per-locus-panel");
  std::vector<const PartResult*> loci;
  for (const PartResult& p : r.perLocus)
    if (p.estimated && finitePositive(p.theta)) loci.push_back(&p);
  std::stable_sort(loci.begin(), loci.end(), [](const PartResult* a, const PartResult* b) {
    return a->theta < b->theta;
  });
  const size_t missing = r.perLocus.size() - loci.size();
  const std::string missingNote =
      missing ? counted(missing, "locus", "loci") + " not estimated" : std::string();
  panelTitle(s, top + 16, "Per-locus estimates (" + counted(r.perLocus.size(), "locus", "loci") + ")");
  if (loci.empty()) {
    s.text(kLeft, top + 38, missingNote);
    s.closeGroup();
    return top + 50;
  }

  // Up to 40 loci each get a row and their name; more are a cloud of points.
  const size_t n = loci.size();
  const bool named = n <= 40;
  std::vector<std::string> names;
  double nameWidth = 0;
  if (named) {
    for (const PartResult* p : loci) {
      names.push_back(shorten(cleanText(p->name), 32));
      nameWidth = std::max(nameWidth, textWidth(names.back()));
    }
  }
  const double x0 = named ? std::min(320.0, std::max(kLeft, 26 + nameWidth)) : kLeft;
  const double y0 = top + 50;
  const double h = named ? std::max(40.0, 18.0 * static_cast<double>(n)) : 360;

  // The axis covers the estimates and the whole estimate, and the bars up
  // to a decade beyond; longer bars are cut at the edge.
  double lo = loci.front()->theta, hi = loci.back()->theta;
  const bool whole = r.estimated && finitePositive(r.theta);
  if (whole) {
    lo = std::min(lo, r.theta);
    hi = std::max(hi, r.theta);
  }
  double barLo = lo, barHi = hi;
  for (const PartResult* p : loci) {
    if (!finitePositive(p->se)) continue;
    const double a = p->theta - kZ95 * p->se, b = p->theta + kZ95 * p->se;
    if (a > 0) barLo = std::min(barLo, a);
    barHi = std::max(barHi, b);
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
  const Scale x{std::pow(10.0, l0 - pad), std::pow(10.0, l1 + pad), x0, kRight, true};

  bottomAxis(s, x, logTicks(x.lo, x.hi), y0 + h, "theta (log scale)", y0);
  s.line(x0, y0, x0, y0 + h, kAxisColour);
  if (!named)
    s.text(x0 - 12, y0 + h / 2, "loci, sorted by theta", "middle", 12, "", -90);
  const double rowH = h / static_cast<double>(n);
  const double barWidth = named ? 1.5 : std::max(0.4, std::min(1.0, rowH));
  // In a cloud the bars overlap: translucent, the more so the denser, so
  // that where they pile up shows and the points stay in front.
  const std::string barExtra =
      named ? std::string()
            : " stroke-opacity=\"" + num(std::min(0.6, std::max(0.2, 0.3 * rowH)), 2) + "\"";
  const double radius = named ? 3.5 : n <= 300 ? 2 : 1.3;
  const std::string barPaint = named ? "#6b8fbf" : "#8fb0d8";
  for (size_t i = 0; i < n; ++i) {
    const PartResult& p = *loci[i];
    // The smallest theta at the foot, so that the points rise to the right.
    const double yc = y0 + h - (static_cast<double>(i) + 0.5) * rowH;
    if (finitePositive(p.se)) {
      const double a = x.clipped(p.theta - kZ95 * p.se), b = x.clipped(p.theta + kZ95 * p.se);
      s.line(a, yc, b, yc, barPaint.c_str(), barWidth, barExtra.c_str());
    }
    std::string tip = cleanText(p.name) + ": theta = " + num(p.theta);
    if (std::isfinite(p.se)) tip += ", se = " + num(p.se);
    if (std::isfinite(p.F)) tip += ", F = " + num(p.F);
    s.circle(x.at(p.theta), yc, radius, "fill=\"#1f4e79\"", tip);
    if (named) s.text(x0 - 8, yc + 4, names[i], "end");
  }
  // The reference over the points, which would hide it in a cloud.
  if (whole && x.holds(r.theta)) {
    const double xe = x.at(r.theta);
    s.line(xe, y0, xe, y0 + h, kEstimateColour, 1.5, " stroke-dasharray=\"6 4\"");
  }

  double lx = kLeft;
  const double ly = top + 34;
  lx = legendEntry(s, lx, ly, "theta \u00b1 1.96 se", [&](double mx, double my) {
    s.line(mx, my, mx + 16, my, barPaint.c_str(), 1.5);
    s.circle(mx + 8, my, 3, "fill=\"#1f4e79\"");
  });
  if (whole) {
    lx = legendEntry(s, lx, ly, "all loci: " + estimateLabel(r.theta, r.F),
                     [&](double mx, double my) {
                       s.line(mx + 8, my - 6, mx + 8, my + 6, kEstimateColour, 1.5,
                              " stroke-dasharray=\"3 2\"");
                     });
  }
  if (!missingNote.empty()) s.text(lx, ly + 4, missingNote, "start", kFont, " fill=\"#555555\"");
  s.closeGroup();
  return y0 + h + 44;
}

// The matrix of F between populations: the lower triangle, a colour per
// pair, grey for the pairs not estimated.
double pairwisePanel(Svg& s, const ResultRow& r, double top) {
  s.open("pairwise-panel");
  const std::vector<std::string>& pops = r.populationNames;
  const size_t n = pops.size();
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < n; ++i) index.emplace(pops[i], i);  // the first of equal names

  // Each pair's cell in the lower triangle: row > col.  Pairs naming a
  // population that is not in the list, or one twice, have none.
  struct Cell {
    size_t row, col;
    const PartResult* result;
  };
  std::vector<Cell> cells;
  double fmax = 0;
  for (const PairResult& q : r.pairwise) {
    auto a = index.find(q.population1), b = index.find(q.population2);
    if (a == index.end() || b == index.end() || a->second == b->second) continue;
    cells.push_back({std::max(a->second, b->second), std::min(a->second, b->second), &q.result});
    if (q.result.estimated && std::isfinite(q.result.F)) fmax = std::max(fmax, q.result.F);
  }
  const double ftop = niceCeiling(fmax);

  // Rows name populations 2..n, columns 1..n-1.
  std::vector<std::string> names;
  double rowNameWidth = 0, colNameWidth = 0;
  for (size_t i = 0; i < n; ++i) {
    names.push_back(shorten(cleanText(pops[i]), 20));
    if (i > 0) rowNameWidth = std::max(rowNameWidth, textWidth(names.back()));
    if (i + 1 < n) colNameWidth = std::max(colNameWidth, textWidth(names.back()));
  }
  panelTitle(s, top + 16, "Pairwise F between populations (" +
                              counted(n, "population", "populations") + ")");

  // Room: names at the left, the colour scale at the right, the cells
  // between, square, at most 44 pixels.  Labels at the axes are thinned to
  // every k-th population when the cells are narrower than 16 pixels: names
  // at 45 degrees 16 pixels apart are 11 apart across their lines, a line
  // of text.
  const double legendWidth = 150;
  const double rotatedDrop = colNameWidth * 0.71;  // the names below, at 45 degrees
  const double x0 = std::max(20 + rowNameWidth + 10, rotatedDrop + 10);
  const double cellSize = std::min(44.0, (kRight - legendWidth - x0) / static_cast<double>(n - 1));
  const size_t every = static_cast<size_t>(std::ceil(16 / cellSize));
  const double y0 = top + 34;
  const double side = cellSize * static_cast<double>(n - 1);
  const bool values = cellSize >= 40;
  // A tooltip per cell names the pair; beyond a few hundred populations
  // they would make the document huge for little use.
  const bool tips = n <= 200;

  // Cells of a few pixels get no border, which would hide their colour.
  const std::string border =
      cellSize >= 8 ? " stroke=\"#ffffff\" stroke-width=\"1\"" : std::string();
  std::vector<std::string> notEstimated;
  for (const Cell& c : cells) {
    const PartResult& q = *c.result;
    const double cx = x0 + cellSize * static_cast<double>(c.col);
    const double cy = y0 + cellSize * static_cast<double>(c.row - 1);
    const std::string pair = cleanText(pops[c.row]) + " \u2013 " + cleanText(pops[c.col]);
    const bool known = q.estimated && std::isfinite(q.F);
    const std::string colour = known ? rampColour(q.F / ftop) : kMissingColour;
    std::string tip;
    if (tips) {
      tip = pair + (known ? ": F = " + num(q.F) : ": not estimated");
      if (known && std::isfinite(q.theta)) tip += ", theta = " + num(q.theta);
    }
    s.rect(cx, cy, cellSize, cellSize, "fill=\"" + colour + "\"" + border, tip);
    if (!known) notEstimated.push_back(pair);
    if (values && known) {
      const std::string v = num(q.F, 2);
      if (textWidth(v) <= cellSize - 4) {
        const bool dark = q.F / ftop > 0.55;
        s.text(cx + cellSize / 2, cy + cellSize / 2 + 4, v, "middle", kFont,
               dark ? " fill=\"#ffffff\"" : " fill=\"#222222\"");
      }
    }
  }
  for (size_t row = 1; row < n; ++row) {
    if ((row - 1) % every) continue;
    s.text(x0 - 6, y0 + cellSize * (static_cast<double>(row) - 0.5) + 4, names[row], "end");
  }
  for (size_t col = 0; col + 1 < n; ++col) {
    if (col % every) continue;
    const double cx = x0 + cellSize * (static_cast<double>(col) + 0.5) + 3;
    s.text(cx, y0 + side + 12, names[col], "end", kFont, "", -45);
  }

  // The colour scale, from 0 at the foot to the top of the scale.
  const double bx = x0 + side + 40, bh = std::min(220.0, std::max(120.0, side));
  const double by = y0 + 18;
  s.text(bx, by - 8, "F", "start", 12, " font-weight=\"bold\"");
  const int bands = 64;
  for (int i = 0; i < bands; ++i) {
    const double t0 = static_cast<double>(i) / bands;
    s.rect(bx, by + bh * (1 - t0 - 1.0 / bands), 16, bh / bands + 0.5,
           "fill=\"" + rampColour(t0 + 0.5 / bands) + "\"");
  }
  s.rect(bx, by, 16, bh, "fill=\"none\" stroke=\"#333333\" stroke-width=\"0.8\"");
  const Scale fs{0, ftop, by + bh, by};
  for (const Tick& k : linearTicks(0, ftop, 5)) {
    const double p = fs.at(k.value);
    s.line(bx + 16, p, bx + 20, p, kAxisColour);
    s.text(bx + 24, p + 4, k.label);
  }
  double bottom = std::max(y0 + side + rotatedDrop + 20, by + bh + 10);
  if (!notEstimated.empty()) {
    s.rect(bx, by + bh + 14, 16, 12, "fill=\"#bdbdbd\"");
    s.text(bx + 22, by + bh + 24, "not estimated");
    bottom = std::max(bottom, by + bh + 34);
    // Named below the matrix: a few lines at most.
    std::string line = "Not estimated: ";
    std::vector<std::string> lines;
    size_t shown = 0;
    for (const std::string& pair : notEstimated) {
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
    if (shown < notEstimated.size())
      line += " and " + std::to_string(notEstimated.size() - shown) + " more";
    lines.push_back(line);
    for (const std::string& l : lines) {
      bottom += 16;
      s.text(20, bottom, l);
    }
  }
  s.closeGroup();
  return bottom + 14;
}

// F per window along each chromosome, one track each, on one scale of F.
double windowsPanel(Svg& s, const ResultRow& r, double top) {
  s.open("windows-panel");
  std::vector<std::string> order;
  std::map<std::string, std::vector<const WindowResult*>> byChrom;
  double fmax = r.estimated && std::isfinite(r.F) ? r.F : 0;
  size_t missing = 0;
  for (const WindowResult& w : r.windows) {
    auto& list = byChrom[w.chrom];
    if (list.empty()) order.push_back(w.chrom);
    list.push_back(&w);
    if (w.result.estimated && std::isfinite(w.result.F))
      fmax = std::max(fmax, w.result.F);
    else
      ++missing;
  }
  const double ftop = niceCeiling(fmax);
  panelTitle(s, top + 16, "F along the chromosomes (" +
                              counted(r.windows.size(), "window", "windows") + ")");

  double lx = kLeft;
  const double ly = top + 34;
  lx = legendEntry(s, lx, ly, "F per window", [&](double mx, double my) {
    s.line(mx, my, mx + 16, my, kDataColour, 1.5);
    s.circle(mx + 8, my, 2.5, "fill=\"#1f4e79\"");
  });
  const bool whole = r.estimated && std::isfinite(r.F);
  if (whole) {
    lx = legendEntry(s, lx, ly, "whole data: F = " + num(r.F), [&](double mx, double my) {
      s.line(mx, my, mx + 16, my, kEstimateColour, 1.5, " stroke-dasharray=\"4 3\"");
    });
  }
  if (missing) {
    legendEntry(s, lx, ly, counted(missing, "window", "windows") + " not estimated",
                [&](double mx, double my) {
                  s.rect(mx, my - 6, 16, 12, "fill=\"#eeeeee\" stroke=\"#bdbdbd\"");
                });
  }

  // A track per chromosome, in the order they first appear; a picture of
  // hundreds of scaffolds would be no picture, so the first 24 are drawn.
  const size_t most = 24;
  double y = top + 46;
  const double h = 100;
  for (size_t c = 0; c < order.size() && c < most; ++c) {
    std::vector<const WindowResult*> list = byChrom[order[c]];
    std::stable_sort(list.begin(), list.end(), [](const WindowResult* a, const WindowResult* b) {
      return a->start != b->start ? a->start < b->start : a->end < b->end;
    });
    double lo = static_cast<double>(list.front()->start), hi = lo;
    for (const WindowResult* w : list) {
      lo = std::min(lo, static_cast<double>(w->start));
      hi = std::max(hi, static_cast<double>(std::max(w->start, w->end)));
    }
    if (!(hi > lo)) hi = lo + 1;
    const std::string chrom = shorten(cleanText(order[c]), 60);
    s.text(kLeft, y + 14, chrom, "start", 12, " font-weight=\"bold\"");
    const double y0 = y + 24;
    const Scale x{lo, hi, kLeft, kRight};
    const Scale fy{0, ftop, y0 + h, y0};

    // Windows not estimated: pale bands across the track, under the rest.
    for (const WindowResult* w : list) {
      if (w->result.estimated && std::isfinite(w->result.F)) continue;
      const double a = x.clipped(static_cast<double>(w->start));
      const double b = x.clipped(static_cast<double>(w->end));
      s.rect(a, y0, std::max(1.0, b - a), h, "fill=\"#eeeeee\"");
    }
    leftAxis(s, fy, linearTicks(0, ftop, 4), kLeft, "F", kRight, 40);
    bottomAxis(s, x, positionTicks(lo, hi), y0 + h, "position on " + chrom, y0);
    if (whole) s.line(kLeft, fy.at(r.F), kRight, fy.at(r.F), kEstimateColour, 1.2,
                      " stroke-dasharray=\"4 3\"");

    // The line through the windows' midpoints breaks at each window not
    // estimated.
    const bool tips = list.size() <= 2000;
    const double radius = list.size() <= 300 ? 2.5 : list.size() <= 1500 ? 1.2 : 0.8;
    const double width = list.size() <= 1500 ? 1.5 : 0.8;  // dense lines turn to ink
    std::vector<Point> run;
    for (const WindowResult* w : list) {
      if (!(w->result.estimated && std::isfinite(w->result.F))) {
        s.polyline(run, kDataColour, width);
        run.clear();
        continue;
      }
      const double mid = (static_cast<double>(w->start) + static_cast<double>(w->end)) / 2;
      run.push_back({x.at(mid), fy.clipped(w->result.F)});
    }
    s.polyline(run, kDataColour, width);
    for (const WindowResult* w : list) {
      if (!(w->result.estimated && std::isfinite(w->result.F))) continue;
      const double mid = (static_cast<double>(w->start) + static_cast<double>(w->end)) / 2;
      std::string tip;
      if (tips)
        tip = cleanText(w->chrom) + ":" + std::to_string(w->start) + "-" +
              std::to_string(w->end) + ": F = " + num(w->result.F) + " (" +
              counted(static_cast<size_t>(std::max(0, w->sites)), "site", "sites") + ")";
      s.circle(x.at(mid), fy.clipped(w->result.F), radius, "fill=\"#1f4e79\"", tip);
    }
    y = y0 + h + 46;
  }
  if (order.size() > most) {
    s.text(kLeft, y + 4, std::to_string(order.size() - most) +
                             " more chromosomes not drawn");
    y += 20;
  }
  s.closeGroup();
  return y;
}

// One file's title line, what it holds, and its panels.
double rowSection(Svg& s, const ResultRow& r, double level, double top) {
  // Bold letters are wider than the estimate for plain ones: 0.68 of the
  // size, and the name cut to what fits between the margins.
  const size_t titleChars = static_cast<size_t>((kWidth - 40) / (0.68 * 16));
  s.text(20, top + 22, shorten(cleanText(r.file), titleChars), "start", 16,
         " font-weight=\"bold\"");
  std::string what = counted(static_cast<size_t>(std::max(0, r.populations)), "population",
                             "populations") +
                     ", " + counted(static_cast<size_t>(std::max(0, r.loci)), "locus", "loci") +
                     ", " + counted(static_cast<size_t>(std::max<int64_t>(0, r.individuals)),
                                    "individual", "individuals");
  if (r.estimated && std::isfinite(r.theta)) {
    what += ": " + estimateLabel(r.theta, r.F);
    if (std::isfinite(r.se)) what += ", se " + num(r.se);
  } else {
    what += ": theta not estimated (" + cleanText(r.status) + ")";
  }
  s.text(20, top + 42, what, "start", 12, " fill=\"#444444\"");
  double y = top + 56;

  const std::vector<CurvePoint> points = drawableCurve(r);
  if (points.size() >= 2) y = curvePanel(s, r, points, level, y) + 10;
  if (!r.perLocus.empty()) y = perLocusPanel(s, r, y) + 10;
  if (!r.pairwise.empty() && r.populationNames.size() >= 2) y = pairwisePanel(s, r, y) + 10;
  if (!r.windows.empty()) y = windowsPanel(s, r, y) + 10;
  return y;
}

}  // namespace

std::string plotSvg(const std::vector<ResultRow>& rows, double level) {
  Svg s;
  double y = 0;
  bool any = false;
  for (const ResultRow& r : rows) {
    if (!r.read) continue;
    if (any) s.line(10, y + 6, kWidth - 10, y + 6, "#999999");
    y = rowSection(s, r, level, y + (any ? 12 : 0));
    any = true;
  }
  if (!any) {
    s.text(20, 30, "No file was read.", "start", 14);
    y = 40;
  }
  const std::string height = px(std::ceil(y + 10));
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + px(kWidth) +
         "\" height=\"" + height + "\" viewBox=\"0 0 " + px(kWidth) + " " + height +
         "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif\" "
         "font-size=\"" + px(kFont) + "\" fill=\"#222222\">\n"
         "<title>VURN results</title>\n"
         "<rect x=\"0\" y=\"0\" width=\"" + px(kWidth) + "\" height=\"" + height +
         "\" fill=\"#ffffff\"/>\n" + s.body + "</svg>\n";
}
