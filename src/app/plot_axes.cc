// Scales, ticks, axes and legends.
#include "app/plot_axes.h"

#include <algorithm>
#include <cmath>

namespace plot {

using svg::num;
using svg::textWidth;

namespace {

// Log scales work in log10, so a value that is 0 or less gives −∞ or NaN in `at`. `clipped`
// catches these cases.
double transformed(const Scale& s, double v) { return s.logarithmic ? std::log10(v) : v; }

}  // namespace

double Scale::at(double v) const {
  const double a = transformed(*this, lo), b = transformed(*this, hi);
  // Linear interpolation in transformed space, without clamping. For example, with lo 0, hi 1, p0
  // 300 and p1 80, at(0.25) is 300 − 0.25 × 220 = 245.
  return p0 + (transformed(*this, v) - a) / (b - a) * (p1 - p0);
}

double Scale::clipped(double v) const {
  // NaN fails every comparison, so it is caught first and sent to p0.
  if (std::isnan(v)) return p0;
  if (v <= lo || (logarithmic && v <= 0)) return p0;
  if (v >= hi) return p1;
  return at(v);
}

double niceStep(double span, int parts) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / parts;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / mag;
  // For example, a span of 0.37 in 5 parts gives raw 0.074, mag 0.01 and f 7.4, so the step is 10
  // × 0.01 = 0.1.
  return (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * mag;
}

// Values are formed as k * step, so that they print without accumulated
// error.
std::vector<Tick> stepTicks(double lo, double hi, double step,
                            const std::function<std::string(double)>& label) {
  std::vector<Tick> ticks;
  // The slack lets an end that is off by rounding still get its tick.
  const double slack = step * 1e-9;
  for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack; ++k) {
    double v = k * step;
    // Snaps a near-zero multiple to exactly 0, so its label does not print as a tiny number.
    if (std::fabs(v) < slack) v = 0;
    ticks.push_back({v, true, label(v)});
    if (ticks.size() > 100) break;  // a guard; nice steps give about `parts`
  }
  return ticks;
}

std::vector<Tick> linearTicks(double lo, double hi, int parts) {
  // Every linear tick is major and labelled.
  return stepTicks(lo, hi, niceStep(hi - lo, parts), [](double v) { return num(v); });
}

std::vector<Tick> logTicks(double lo, double hi) {
  const double span = std::log10(hi) - std::log10(lo);
  // Under 0.6 decades, decade ticks would be too sparse. Nice linear ticks are used instead, with
  // values of 0 or less dropped because the log scale cannot place them.
  if (span < 0.6) {
    std::vector<Tick> ticks = linearTicks(lo, hi, 6);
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
      // The relative tolerance keeps an end that lies exactly on a decade, such as lo = 0.1
      // computed inexactly, from losing its tick.
      if (v < lo * (1 - 1e-12) || v > hi * (1 + 1e-12)) continue;
      const bool major = m == 1;
      // For example, 0.02 to 50 spans about 3.4 decades, so only 0.1, 1 and 10 are labelled. Over
      // 0.5 to 20, 0.5, 2 and 5 are labelled too.
      const bool labelled = major || (span < 3 && (m == 2 || m == 5));
      ticks.push_back({v, major, labelled ? num(v) : std::string()});
    }
  }
  return ticks;
}

std::vector<Tick> positionTicks(double lo, double hi) {
  // The step is never below 1 bp. For example, a total of 3e6 gives a step of 5e5, which is
  // labelled in Mb as 0.5 Mb, 1 Mb and so on.
  const double step = std::max(1.0, niceStep(hi - lo, 6));
  const double unit = step >= 1e5 ? 1e6 : step >= 100 ? 1e3 : 1;
  const char* name = unit == 1e6 ? " Mb" : unit == 1e3 ? " kb" : " bp";
  return stepTicks(lo, hi, step, [=](double v) { return num(v / unit) + name; });
}

std::pair<double, double> niceRange(double lo, double hi, int parts) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0, 1};
  if (!(hi > lo)) {
    // Equal ends are padded by 5% of their size, or by 0.5 around zero, so the step has a span to
    // cut.
    const double pad = lo != 0 ? std::fabs(lo) * 0.05 : 0.5;
    lo -= pad;
    hi += pad;
  }
  const double step = niceStep(hi - lo, parts);
  // The 1e-12 factors keep a bound that already lies on a multiple from being pushed out a whole
  // step by rounding. For example, 0.13 to 0.42 in 5 parts gives a step of 0.05 and the range 0.1
  // to 0.45.
  return {std::floor(lo / step * (1 + 1e-12)) * step, std::ceil(hi / step * (1 - 1e-12)) * step};
}

bool LabelSpans::fits(double a, double b) const {
  for (const auto& s : spans_)
    if (a < s.second + 4 && b > s.first - 4) return false;
  return true;
}

void bottomAxis(svg::Writer& s, const Scale& x, const std::vector<Tick>& ticks, double y,
                const std::string& title, double gridTop) {
  for (const Tick& k : ticks) {
    // Grid lines are drawn only for major ticks, and only when gridTop is above the axis.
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
  // Pass 0 places the major labels and pass 1 the minor ones, so a minor label never displaces a
  // major one.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Tick& k : ticks) {
      if (k.label.empty() || k.major != (pass == 0) || !x.holds(k.value)) continue;
      const double p = x.at(k.value), w = textWidth(k.label);
      if (!spans.fits(p - w / 2, p + w / 2)) continue;
      spans.add(p - w / 2, p + w / 2);
      s.text(p, y + 17, k.label, "middle");
    }
  }
  if (!title.empty()) s.text((x.p0 + x.p1) / 2, y + 34, title, "middle", 12);
}

void leftAxis(svg::Writer& s, const Scale& y, const std::vector<Tick>& ticks, double x,
              const std::string& title, double gridRight, double titleX) {
  for (const Tick& k : ticks) {
    if (!k.major || !y.holds(k.value)) continue;
    const double p = y.at(k.value);
    s.line(x, p, gridRight, p, kGridColour);
  }
  s.line(x, y.p0, x, y.p1, kAxisColour);
  LabelSpans spans;
  double widest = 0;
  for (const Tick& k : ticks) {
    if (!y.holds(k.value)) continue;
    const double p = y.at(k.value);
    s.line(x - (k.major ? 5 : 3), p, x, p, kAxisColour);
    // Left labels are spaced by the font size vertically, and an overlapping one is skipped.
    if (k.label.empty() || !spans.fits(p - svg::kFont / 2, p + svg::kFont / 2)) continue;
    spans.add(p - svg::kFont / 2, p + svg::kFont / 2);
    s.text(x - 8, p + 4, k.label, "end");
    widest = std::max(widest, textWidth(k.label));
  }
  // The title clear of the widest label, but never off the page.
  titleX = std::max(8.0, std::min(titleX, x - 8 - widest - 10));
  if (!title.empty()) s.text(titleX, (y.p0 + y.p1) / 2, title, "middle", 12, "", -90);
}

void panelTitle(svg::Writer& s, double y, const std::string& title) {
  s.text(20, y, title, "start", 13, " font-weight=\"bold\"");
}

void Legend::entry(const std::string& text, const std::function<void(double, double)>& mark) {
  const double w = 22 + textWidth(text);
  // Wrapping happens only when the entry is not first on its line, so an entry wider than the line
  // still gets placed.
  if (x_ > x0_ && x_ + w > right_) {
    x_ = x0_;
    y_ += 18;
  }
  mark(x_, y_);
  s_.text(x_ + 22, y_ + 4, text);
  // The next entry starts 18 pixels after this one's text.
  x_ += w + 18;
}

void cutMark(svg::Writer& s, double x, double y, bool right, const char* colour, double size) {
  const double d = right ? size : -size;
  // The triangle's base is 1.1 × size tall at x, and its tip lies `size` pixels to the right or
  // left.
  s.polygon({{x, y - size * 0.55}, {x + d, y}, {x, y + size * 0.55}},
            std::string("fill=\"") + colour + "\"");
}

std::string levelText(double level) {
  // The level is shown as a percentage, for example 0.95 as 95 with up to four digits.
  return level > 0 && level < 1 ? num(level * 100, 4) + "% " : std::string();
}

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace plot
