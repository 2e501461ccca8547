// Writing an SVG document as text: numbers that do not depend on the
// locale, names from data files made safe for XML, and the few elements
// the pictures use.
//
// Text widths are estimated, not measured (no font is at hand while the
// document is written): the average width of a character of the sans-serif
// faces that viewers pick is about 0.62 of the font size, and labels are
// laid out and thinned with that estimate and a few pixels to spare.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace svg {

constexpr double kFont = 11;  // the smallest usual text of a picture
constexpr double kCharWidth = 0.62;

// `v` in %g notation with `digits` significant digits: 0.1, 1.15104,
// 1e-05.  Anything not finite is written "?", so that no "nan" or "inf"
// reaches a document.
std::string num(double v, int digits = 6);
// `v` with `decimals` digits after the point: 0.051.
std::string fixed(double v, int decimals);
// A coordinate in pixels, to a hundredth, without trailing zeros; a value
// that is not finite is written as 0.
std::string px(double v);

// `s` as text an XML document can hold: bytes that are not UTF-8 become
// U+FFFD and control characters a space.  Not yet escaped.
std::string cleanText(const std::string& s);
// Characters (code points) of clean text.
size_t charCount(const std::string& clean);
// Clean text cut to at most `most` characters (most >= 1), an ellipsis
// marking a cut.
std::string shorten(const std::string& clean, size_t most);
// Clean text with the characters XML gives a meaning escaped.
std::string escape(const std::string& clean);
// The estimated width in pixels of clean text at a font size.
double textWidth(const std::string& clean, double size = kFont);
// "1 locus", "3 loci".
std::string counted(size_t n, const char* one, const char* many);

struct Point {
  double x, y;
};

// The colour at t in [0, 1] (clamped) of the ramp of F, light yellow
// through green to dark blue, as #rrggbb.
std::string rampColour(double t);

// A document's body, built element by element.  Text arguments are clean,
// not yet escaped; `paint` arguments are attributes written as they are.
class Writer {
 public:
  const std::string& body() const { return body_; }

  void line(double x1, double y1, double x2, double y2, const char* colour,
            double width = 1, const char* extra = "");
  // `tip`: a tooltip for viewers that show one.
  void rect(double x, double y, double w, double h, const std::string& paint,
            const std::string& tip = "");
  void circle(double cx, double cy, double r, const std::string& paint,
              const std::string& tip = "");
  void polyline(const std::vector<Point>& points, const char* colour, double width,
                const char* extra = "");
  // A closed shape through `points`.
  void polygon(const std::vector<Point>& points, const std::string& paint);
  // `anchor`: start, middle or end.  `rotate`: degrees about (x, y).
  void text(double x, double y, const std::string& clean, const char* anchor = "start",
            double size = kFont, const std::string& extra = "", double rotate = 0);
  // A group; `attributes` as written (class="...", clip-path="...").
  void open(const std::string& attributes);
  void close();
  // A rectangle that later groups may clip to as clip-path="url(#id)".
  // Its id counts up from 1 in the document: the same document, the same
  // ids.
  std::string clipRect(double x, double y, double w, double h);

 private:
  void end(const char* tag, const std::string& tip);
  std::string body_;
  int clips_ = 0;
};

// The whole document: the opening tag with its size, a white page, the
// body and the closing tag.
std::string document(double width, double height, const std::string& title,
                     const std::string& body);

}  // namespace svg
