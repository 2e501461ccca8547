// Numbers, clean text and elements of an SVG document.
#include "app/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace svg {

// to_chars, not printf: the text must not depend on the locale.
std::string num(double v, int digits) {
  if (!std::isfinite(v)) return "?";
  if (v == 0) return "0";  // also -0
  char buf[64];
  // General format with `digits` significant digits, the way %g writes it.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "?";
  // Fixed notation writes every digit of the integer part, over 300 of them for the largest
  // doubles, which is why the buffer is large.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, r.ptr);
  // A negative value that rounds to zero loses its sign: -0.0004 with 3 decimals becomes "-0.000"
  // and then "0.000".
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string px(double v) {
  if (!std::isfinite(v)) v = 0;
  // Rounds to hundredths before formatting: 3.14159 becomes 3.14.
  double r = std::round(v * 100) / 100;
  // -0 compares equal to 0, so this assignment drops the sign and -0.001 prints as "0".
  if (r == 0) r = 0;
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  std::string s(buf, res.ptr);
  while (s.back() == '0') s.pop_back();
  // Once the trailing zeros are gone, a bare point goes too: "4.00" becomes "4", while "2.50"
  // becomes "2.5".
  if (s.back() == '.') s.pop_back();
  return s;
}

namespace {

// The length of the UTF-8 sequence that starts at s[i], or 0 when the
// bytes there are not one (overlong forms, surrogates, beyond U+10FFFF, and
// U+FFFE and U+FFFF, which XML does not allow, count as not one).
size_t utf8Length(const std::string& s, size_t i) {
  auto at = [&](size_t k) -> unsigned {
    // Past the end `at` gives 0, which is not a continuation byte, so a sequence cut off by the
    // end of the string counts as not one.
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  auto cont = [&](size_t k) { return (at(k) & 0xC0u) == 0x80u; };
  const unsigned c = at(0);
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte leads start at 0xC2.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    // After E0 a second byte below A0 is overlong, after ED one above 9F encodes a surrogate, and
    // EF BF BE or EF BF BF is U+FFFE or U+FFFF.
    if (c == 0xE0 && at(1) < 0xA0) return 0;
    if (c == 0xED && at(1) > 0x9F) return 0;
    if (c == 0xEF && at(1) == 0xBF && at(2) >= 0xBE) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // After F0 a second byte below 90 is overlong, and after F4 one above 8F is beyond U+10FFFF;
    // leads F5 and up fall through to 0.
    if (c == 0xF0 && at(1) < 0x90) return 0;
    if (c == 0xF4 && at(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string cleanText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8Length(s, i);
    // Each bad byte is replaced on its own and the scan resumes at the next byte, so the first two
    // bytes of a three-byte sequence cut off by the end of the string give two U+FFFD.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else if (n == 1) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      // Bytes below 0x20, tab and newline included, and DEL become a space, so a label stays on
      // one line.
      out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

size_t charCount(const std::string& clean) {
  size_t n = 0;
  for (char c : clean)
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
  return n;
}

std::string shorten(const std::string& clean, size_t most) {
  if (most == 0) most = 1;
  if (charCount(clean) <= most) return clean;
  size_t kept = 0, i = 0;
  while (i < clean.size()) {
    if ((static_cast<unsigned char>(clean[i]) & 0xC0u) != 0x80u) {
      // Stops at the lead byte of character number `most`, keeping most-1 characters, so the
      // ellipsis brings the total to `most`: "abcdef" with most 4 gives "abc…".
      if (kept == most - 1) break;
      ++kept;
    }
    ++i;
  }
  return clean.substr(0, i) + "\u2026";
}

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

double textWidth(const std::string& clean, double size) {
  // For example, 10 characters at size 11 are estimated at 10 × 0.62 × 11 = 68.2 px.
  return static_cast<double>(charCount(clean)) * kCharWidth * size;
}

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

struct Rgb {
  double r, g, b;
};

// ColorBrewer's YlGnBu, nine steps.
const Rgb kRamp[] = {{255, 255, 217}, {237, 248, 177}, {199, 233, 180},
                     {127, 205, 187}, {65, 182, 196},  {29, 145, 192},
                     {34, 94, 168},   {37, 52, 148},   {8, 29, 88}};

}  // namespace

std::string rampColour(double t) {
  // !(t > 0) also catches NaN, which maps to 0 along with negative values.
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  const int last = static_cast<int>(sizeof kRamp / sizeof kRamp[0]) - 1;
  const double at = t * last;
  // t spreads over the 8 gaps between the 9 colours, and the min keeps t = 1 on the last pair with
  // f = 1; t = 0.5 gives at = 4, i = 4, f = 0, which is kRamp[4], "#41b6c4".
  const int i = std::min(last - 1, static_cast<int>(at));
  const double f = at - i;
  const Rgb& a = kRamp[i];
  const Rgb& b = kRamp[i + 1];
  auto mix = [&](double u, double v) { return static_cast<int>(std::lround(u + (v - u) * f)); };
  const int c[3] = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
  static const char* hex = "0123456789abcdef";
  std::string out = "#";
  for (int v : c) {
    // Every mixed channel lies between two ramp values in 0..255, so two hex digits always
    // suffice.
    out += hex[v / 16];
    out += hex[v % 16];
  }
  return out;
}

void Writer::line(double x1, double y1, double x2, double y2, const char* colour, double width,
                  const char* extra) {
  // `colour` and `extra` are pasted as given; `extra` must start with its own space.
  body_ += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" +
           px(y2) + "\" stroke=\"" + colour + "\" stroke-width=\"" + px(width) + "\"" + extra +
           "/>\n";
}

void Writer::rect(double x, double y, double w, double h, const std::string& paint,
                  const std::string& tip) {
  // A negative width or height is written as 0.
  body_ += "<rect x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"" + px(std::max(0.0, w)) +
           "\" height=\"" + px(std::max(0.0, h)) + "\" " + paint;
  end("rect", tip);
}

void Writer::circle(double cx, double cy, double r, const std::string& paint,
                    const std::string& tip) {
  body_ += "<circle cx=\"" + px(cx) + "\" cy=\"" + px(cy) + "\" r=\"" + px(r) + "\" " + paint;
  end("circle", tip);
}

namespace {

std::string pointList(const std::vector<Point>& points) {
  std::string s;
  for (size_t i = 0; i < points.size(); ++i) {
    // Points are parted by spaces and each point's coordinates by a comma, as in "1,2 3.5,4".
    if (i) s += ' ';
    s += px(points[i].x) + "," + px(points[i].y);
  }
  return s;
}

}  // namespace

void Writer::polyline(const std::vector<Point>& points, const char* colour, double width,
                      const char* extra) {
  // Fewer than two points write nothing, as fewer than three do for a polygon.
  if (points.size() < 2) return;
  body_ += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
           px(width) + "\" stroke-linejoin=\"round\"" + extra + " points=\"" +
           pointList(points) + "\"/>\n";
}

void Writer::polygon(const std::vector<Point>& points, const std::string& paint) {
  if (points.size() < 3) return;
  body_ += "<polygon " + paint + " points=\"" + pointList(points) + "\"/>\n";
}

void Writer::text(double x, double y, const std::string& clean, const char* anchor, double size,
                  const std::string& extra, double rotate) {
  body_ += "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\"";
  // Size and anchor are written only where they differ from the document's font-size and from
  // start, so most text elements stay short.
  if (size != kFont) body_ += " font-size=\"" + px(size) + "\"";
  if (std::string(anchor) != "start") body_ += " text-anchor=\"" + std::string(anchor) + "\"";
  if (rotate != 0)
    body_ += " transform=\"rotate(" + px(rotate) + " " + px(x) + " " + px(y) + ")\"";
  body_ += extra;
  body_ += ">" + escape(clean) + "</text>\n";
}

void Writer::open(const std::string& attributes) { body_ += "<g " + attributes + ">\n"; }

void Writer::close() { body_ += "</g>\n"; }

std::string Writer::clipRect(double x, double y, double w, double h) {
  // clips_ is incremented before use, so the first id is "clip1", and ids follow only the order of
  // calls on this Writer.
  const std::string id = "clip" + std::to_string(++clips_);
  body_ += "<clipPath id=\"" + id + "\"><rect x=\"" + px(x) + "\" y=\"" + px(y) +
           "\" width=\"" + px(std::max(0.0, w)) + "\" height=\"" + px(std::max(0.0, h)) +
           "\"/></clipPath>\n";
  return id;
}

void Writer::end(const char* tag, const std::string& tip) {
  // With no tip the element closes itself; otherwise it gets a title child holding the escaped tip
  // and a closing tag named by `tag`.
  if (tip.empty())
    body_ += "/>\n";
  else
    body_ += "><title>" + escape(tip) + "</title></" + tag + ">\n";
}

std::string document(double width, double height, const std::string& title,
                     const std::string& body) {
  // The size is rounded up to whole pixels, and the viewBox uses the same numbers, so one unit is
  // one pixel.
  const std::string w = px(std::ceil(width)), h = px(std::ceil(height));
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w +
         "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif\" "
         "font-size=\"" + px(kFont) + "\" fill=\"#222222\">\n"
         "<title>" + escape(cleanText(title)) + "</title>\n"
         "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n" +
         body + "</svg>\n";
}

}  // namespace svg
