// The picture: each file's title and panels stacked from top to bottom.
// Each panel is laid out from fixed margins and the sizes of its data, and
// returns where the next one starts; the size of the whole is known, and
// written in the opening tag, only at the end.
#include "app/plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/plot_axes.h"
#include "app/plot_panels.h"
#include "app/svg_writer.h"
#include "input/read_errors.h"

namespace {

using svg::cleanText;
using svg::counted;
using svg::num;

// The file's own name: its path less the folders.  "-" is standard input.
std::string baseName(const std::string& file) {
  if (file == "-") return kStandardInputName;
  std::string name = file;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos && slash + 1 < name.size()) name.erase(0, slash + 1);
  return name;
}

// One file's title line, what it holds, and its panels.
double rowSection(svg::Writer& s, const ResultRow& r, const PlotOptions& options, double top,
                  double& width) {
  // Bold letters are wider than the estimate for plain ones: 0.68 of the
  // size, and the name cut to what fits between the margins.
  const size_t titleChars = static_cast<size_t>((plot::kPageWidth - 40) / (0.68 * 16));
  s.text(20, top + 22, svg::shorten(cleanText(baseName(r.file)), titleChars), "start", 16,
         " font-weight=\"bold\"");
  std::string what =
      counted(static_cast<size_t>(std::max(0, r.populations)), "population", "populations") +
      ", " + counted(static_cast<size_t>(std::max(0, r.loci)), "locus", "loci");
  if (r.individuals > 0)
    what += ", " + counted(static_cast<size_t>(r.individuals), "individual", "individuals");
  if (r.estimated && std::isfinite(r.theta)) {
    what += ": theta = " + num(r.theta) + " (F = " + num(r.F) + ")";
    if (std::isfinite(r.se)) what += ", se " + num(r.se);
  } else {
    what += ": theta not estimated (" + cleanText(r.status) + ")";
  }
  s.text(20, top + 42, what, "start", 12, " fill=\"#444444\"");
  double y = top + 56;

  if (plot::hasCurve(r)) y = plot::curvePanel(s, r, options, y) + 10;
  if (!r.perLocus.empty()) y = plot::lociPanel(s, r, options, y) + 10;
  if (!r.pairwise.empty() && r.populationNames.size() >= 2)
    y = plot::pairsPanel(s, r, options, y, width) + 10;
  if (!r.windows.empty()) y = plot::windowsPanel(s, r, options, y) + 10;
  return y;
}

}  // namespace

bool pictureTypeFor(const std::string& path, PictureType& type, std::string& why) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  std::string ext;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") {
    type = PictureType::Svg;
  } else if (ext == "pdf") {
    type = PictureType::Pdf;
  } else if (ext == "png") {
    type = PictureType::Png;
  } else {
    why = "cannot tell the picture's format from its name: it must end in .svg, .pdf or .png";
    return false;
  }
  return true;
}

std::string plotSvg(const std::vector<ResultRow>& rows, const PlotOptions& options) {
  svg::Writer s;
  double y = 0, width = plot::kPageWidth;
  bool any = false;
  for (const ResultRow& r : rows) {
    if (!r.read) continue;
    if (any) s.line(10, y + 6, plot::kPageWidth - 10, y + 6, "#999999");
    y = rowSection(s, r, options, y + (any ? 12 : 0), width);
    any = true;
  }
  if (!any) {
    s.text(20, 30, "No file was read.", "start", 14);
    y = 40;
  }
  return svg::document(width, y + 10, "VURN results", s.body());
}
