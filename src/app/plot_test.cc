// Tests of the SVG picture: the document's shape, which panels it draws for
// which results, names escaped and cleaned, no number that is not finite,
// and a rendering by an SVG renderer when one is installed.
#include "app/plot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// A file read and estimated with every result the picture can show:
// a curve peaking at the estimate, `loci` loci (every 7th not estimated),
// every pair of `pops` populations (a few not estimated), and windows on
// two chromosomes (every 9th not estimated).
ResultRow sampleRow(int pops, int loci) {
  ResultRow r;
  r.file = "sample.nex";
  r.read = true;
  r.populations = pops;
  r.loci = loci;
  r.individuals = 40 * pops;
  r.estimated = true;
  r.theta = 2.5;
  r.se = 0.6;
  r.F = 1 / (1 + r.theta);
  r.status = "estimated";
  r.bootstrapAsked = true;
  r.ciKnown = true;
  r.ciLow = 1.6;
  r.ciHigh = 4.1;
  for (int i = 0; i <= 80; ++i) {
    const double u = std::pow(10.0, (i - 40) / 20.0);
    r.curve.push_back({2.5 * u, 20 * (std::log(u) - u + 1)});
  }
  for (int l = 1; l <= loci; ++l) {
    PartResult p;
    p.name = "locus" + std::to_string(l);
    p.estimated = l % 7 != 0;
    p.status = p.estimated ? "estimated" : "above-interval";
    if (p.estimated) {
      p.theta = 2.5 * std::exp(1.5 * std::sin(l * 1.7));
      p.se = 0.4 * p.theta;
      p.F = 1 / (1 + p.theta);
    }
    r.perLocus.push_back(p);
  }
  for (int i = 1; i <= pops; ++i) r.populationNames.push_back("pop" + std::to_string(i));
  for (int i = 1; i <= pops; ++i) {
    for (int j = i + 1; j <= pops; ++j) {
      PairResult q;
      q.population1 = r.populationNames[i - 1];
      q.population2 = r.populationNames[j - 1];
      q.result.estimated = (i + j) % 5 != 0;
      q.result.status = q.result.estimated ? "estimated" : "below-interval";
      if (q.result.estimated) {
        q.result.F = 0.02 + 0.3 * std::fabs(std::sin(i * 0.7 + j * 0.3));
        q.result.theta = 1 / q.result.F - 1;
      }
      r.pairwise.push_back(q);
    }
  }
  const struct {
    const char* chrom;
    int windows;
  } chroms[] = {{"chr1", 40}, {"chr2", 30}};
  for (const auto& c : chroms) {
    for (int k = 0; k < c.windows; ++k) {
      WindowResult w;
      w.chrom = c.chrom;
      w.start = 1 + 250000 * static_cast<int64_t>(k);
      w.end = w.start + 249999;
      w.sites = 100 + k;
      w.result.estimated = k % 9 != 4;
      if (w.result.estimated) {
        w.result.F = 0.28 + 0.1 * std::sin(k / 4.0);
        w.result.theta = 1 / w.result.F - 1;
      }
      r.windows.push_back(w);
    }
  }
  return r;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every value of the attribute `name` in the document, in order.  (Plain
// scanning: std::regex does not build warning-free under the sanitizers.)
std::vector<std::string> attributeValues(const std::string& svg, const std::string& name) {
  std::vector<std::string> values;
  const std::string key = " " + name + "=\"";
  for (size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
    const size_t from = at + key.size();
    values.push_back(svg.substr(from, svg.find('"', from) - from));
  }
  return values;
}

// The height the opening tag gives the document.
int documentHeight(const std::string& svg) {
  return std::stoi(attributeValues(svg.substr(0, svg.find('>')), "height").at(0));
}

// Whether `word` stands in the text as a word of its own, in any case.
bool hasWord(const std::string& text, const std::string& word) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
    const bool before = at > 0 && letter(lower[at - 1]);
    const bool after = at + word.size() < lower.size() && letter(lower[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

const char* const kPanels[] = {"curve-panel", "per-locus-panel", "pairwise-panel",
                               "windows-panel"};

TEST(PlotSvg, DocumentShapeAndEscapedNames) {
  ResultRow r = sampleRow(4, 12);
  r.file = "a&b <c> \"d\" 'e'.nex";
  r.perLocus[0].name = "L<1>&";
  r.populationNames[0] = r.pairwise[0].population1 = "P&Q";
  const std::string svg = plotSvg({r}, {});
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(occurrences(svg, "<svg"), 1u);
  EXPECT_EQ(occurrences(svg, "<g "), occurrences(svg, "</g>"));
  EXPECT_EQ(occurrences(svg, "<text"), occurrences(svg, "</text>"));
  EXPECT_EQ(occurrences(svg, "<title>"), occurrences(svg, "</title>"));
  EXPECT_NE(svg.find(">a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;.nex</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("L&lt;1&gt;&amp;"), std::string::npos);
  EXPECT_NE(svg.find("P&amp;Q"), std::string::npos);
  // No bare ampersand: every & starts an entity.
  for (size_t at = svg.find('&'); at != std::string::npos; at = svg.find('&', at + 1)) {
    const std::string entity = svg.substr(at, svg.find(';', at) - at + 1);
    EXPECT_TRUE(entity == "&amp;" || entity == "&lt;" || entity == "&gt;" ||
                entity == "&quot;" || entity == "&apos;")
        << svg.substr(at, 12);
  }
  // Four panels need more than a screen.
  EXPECT_GT(documentHeight(svg), 1000);
}

TEST(PlotSvg, EachPanelExactlyWhenItsDataAre) {
  struct {
    const char* what;
    std::function<void(ResultRow&)> change;
    std::vector<bool> panels;  // curve, per-locus, pairwise, windows
  } cases[] = {
      {"everything", [](ResultRow&) {}, {true, true, true, true}},
      {"estimate only",
       [](ResultRow& r) {
         r.curve.clear();
         r.perLocus.clear();
         r.pairwise.clear();
         r.windows.clear();
       },
       {false, false, false, false}},
      {"one finite point of curve",
       [](ResultRow& r) {
         r.curve = {{1.0, 0.0}, {2.0, NAN}, {-1.0, 0.0}};
       },
       {false, true, true, true}},
      {"no per-locus", [](ResultRow& r) { r.perLocus.clear(); }, {true, false, true, true}},
      {"pairs without names",
       [](ResultRow& r) { r.populationNames.clear(); },
       {true, true, false, true}},
      {"no pairs", [](ResultRow& r) { r.pairwise.clear(); }, {true, true, false, true}},
      {"no windows", [](ResultRow& r) { r.windows.clear(); }, {true, true, true, false}},
      {"not estimated: the panels still show what there is",
       [](ResultRow& r) {
         r.estimated = false;
         r.status = "above-interval";
         r.curve.clear();
       },
       {false, true, true, true}},
  };
  for (const auto& k : cases) {
    ResultRow r = sampleRow(3, 5);
    k.change(r);
    const std::string svg = plotSvg({r}, {});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(occurrences(svg, std::string("class=\"") + kPanels[i] + "\""),
                k.panels[i] ? 1u : 0u)
          << k.what << ": " << kPanels[i];
  }
}

TEST(PlotSvg, OnlyFilesReadAreDrawn) {
  ResultRow unread;
  unread.file = "missing.nex";
  unread.status = "unreadable";
  ResultRow second = sampleRow(3, 5);
  second.file = "second.nex";
  const std::string both = plotSvg({sampleRow(3, 5), unread, second}, {});
  EXPECT_EQ(occurrences(both, "class=\"curve-panel\""), 2u);
  EXPECT_NE(both.find(">second.nex</text>"), std::string::npos);
  EXPECT_EQ(both.find("missing.nex"), std::string::npos);
  const std::string none = plotSvg({unread}, {});
  EXPECT_EQ(none.rfind("<svg ", 0), 0u);
  EXPECT_NE(none.find("No file was read."), std::string::npos);
}

// What the panels say in words: the estimate, the kind of interval, the
// log axis's decades, the loci and pairs not estimated, positions in Mb.
TEST(PlotSvg, LabelsAndNotes) {
  const ResultRow r = sampleRow(4, 14);
  ResultRow noBootstrap = r;
  noBootstrap.ciKnown = false;
  ResultRow unbounded = r;
  unbounded.ciHigh = INFINITY;
  struct {
    const char* what;
    const ResultRow& row;
    double level;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"bootstrap interval",
       r,
       0.95,
       {">theta = 2.5 (F = 0.285714)</text>", "95% bootstrap interval: 1.6 to 4.1",
        ">0.1</text>", ">1</text>", ">10</text>", ">100</text>",
        "2 loci not estimated", ">locus1</text>", ">2 Mb</text>", "not estimated",
        "pop4 \u2013 pop1: not estimated"},
       {"theta \u00b1 1.96 se:"}},
      {"another level", r, 0.9, {"90% bootstrap interval"}, {"95%"}},
      {"no bootstrap interval",
       noBootstrap,
       0.95,
       {"theta \u00b1 1.96 se: 1.324 to 3.676"},
       {"bootstrap interval"}},
      {"no upper end", unbounded, 0.95, {"bootstrap interval: 1.6 to \u221e"}, {}},
  };
  for (const auto& k : cases) {
    const std::string svg = plotSvg({k.row}, PlotOptions{k.level, false});
    for (const std::string& s : k.present)
      EXPECT_NE(svg.find(s), std::string::npos) << k.what << ": " << s;
    for (const std::string& s : k.absent)
      EXPECT_EQ(svg.find(s), std::string::npos) << k.what << ": " << s;
  }
}

// Thousands of loci and a hundred populations: no name per locus, names
// of populations thinned so that they stay a line of text apart.
TEST(PlotSvg, ManyLociAndPopulations) {
  const std::string svg = plotSvg({sampleRow(99, 3000)}, {});
  EXPECT_EQ(svg.find(">locus1</text>"), std::string::npos);
  EXPECT_NE(svg.find("locus1: theta = "), std::string::npos);  // the tooltip stays
  EXPECT_NE(svg.find("428 loci not estimated"), std::string::npos);
  EXPECT_NE(svg.find(">pop1</text>"), std::string::npos);
  // 98 rows and 98 columns of names: thinned, but many still shown.
  size_t names = 0;
  for (int i = 1; i <= 99; ++i)
    names += occurrences(svg, ">pop" + std::to_string(i) + "</text>");
  EXPECT_GT(names, 40u);
  EXPECT_LT(names, 98u);
}

// Every coordinate is a finite number, and no "nan" or "inf" is written,
// whatever the results hold.
TEST(PlotSvg, NothingNotFiniteIsWritten) {
  ResultRow r = sampleRow(3, 6);
  r.se = NAN;
  r.ciLow = -INFINITY;
  r.ciHigh = INFINITY;
  r.curve.push_back({INFINITY, 0});
  r.curve.push_back({5.0, -INFINITY});
  r.perLocus[0].theta = NAN;
  r.perLocus[1].se = INFINITY;
  r.perLocus[2].theta = 0;
  r.pairwise[0].result.F = NAN;
  r.windows[0].result.F = INFINITY;
  r.windows[1].start = r.windows[1].end = 7;
  ResultRow flat = sampleRow(2, 1);
  for (CurvePoint& c : flat.curve) c.logLikelihood = 0;
  flat.perLocus[0].se = 0;
  for (const ResultRow& row : {r, flat}) {
    const std::string svg = plotSvg({row}, {});
    size_t numbers = 0;
    for (const char* name : {"x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r", "width",
                             "height"}) {
      for (const std::string& v : attributeValues(svg, name)) {
        char* rest = nullptr;
        const double d = std::strtod(v.c_str(), &rest);
        EXPECT_TRUE(!v.empty() && *rest == '\0' && std::isfinite(d)) << name << "=" << v;
        ++numbers;
      }
    }
    EXPECT_GT(numbers, 500u);
    for (const std::string& v : attributeValues(svg, "points"))
      EXPECT_EQ(v.find_first_not_of("-0123456789., "), std::string::npos) << v;
    EXPECT_FALSE(hasWord(svg, "nan"));
    EXPECT_FALSE(hasWord(svg, "inf"));
  }
}

// Bytes that are not UTF-8 and control characters in names never reach
// the document as they are.
TEST(PlotSvg, NamesCleaned) {
  ResultRow r = sampleRow(2, 3);
  r.file = std::string("bad\xff\x01name\xc3\xa9.nex");
  r.perLocus[0].name = std::string("\xed\xa0\x80x");  // a surrogate
  const std::string svg = plotSvg({r}, {});
  EXPECT_NE(svg.find("bad\xEF\xBF\xBD name\xc3\xa9.nex"), std::string::npos);
  EXPECT_EQ(svg.find('\xff'), std::string::npos);
  EXPECT_EQ(svg.find('\x01'), std::string::npos);
  EXPECT_EQ(svg.find("\xed\xa0\x80"), std::string::npos);
}

// rsvg-convert, when installed, renders the picture of a row with every
// panel: it accepts the document and draws it at its stated size.
TEST(PlotSvg, RendersWithRsvgConvert) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string svg = plotSvg({sampleRow(6, 30)}, {});
  const std::string svgPath = writeTempFile(svg);
  const std::string pngPath = svgPath + ".png";
  const std::string command = "rsvg-convert -o '" + pngPath + "' '" + svgPath + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string png = readFileText(pngPath);
  std::remove(svgPath.c_str());
  std::remove(pngPath.c_str());
  ASSERT_GT(png.size(), 20000u);
  ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  auto be32 = [&](size_t at) {
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  EXPECT_EQ(be32(16), 900u);  // the header chunk: width, then height
  EXPECT_EQ(be32(20), static_cast<unsigned>(documentHeight(svg)));
}

}  // namespace
