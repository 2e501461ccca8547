// Tests of the picture: the document's shape, which panels it draws for
// which results, what each panel says and marks, names escaped and
// cleaned, no number that is not finite, the same bytes for the same
// rows, the picture types, and renderings as PNG and PDF.
#include "app/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/svg_writer.h"
#include "estimate/estimate.h"
#include "estimate/intervals.h"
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
  r.F = correlationF(r.theta);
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
      p.F = correlationF(p.theta);
    }
    r.perLocus.push_back(p);
  }
  for (int i = 1; i <= pops; ++i) r.populationNames.push_back("pop" + std::to_string(i));
  for (int i = 1; i <= pops; ++i) {
    for (int j = i + 1; j <= pops; ++j) {
      PairResult q;
      q.population1 = r.populationNames[i - 1];
      q.population2 = r.populationNames[j - 1];
      // Every fifth pair above the interval, and a few below it or
      // uninformative.
      q.result.estimated = (i + j) % 5 != 0 && (i + j) % 11 != 0 && (i + j) % 7 != 0;
      q.result.status = (i + j) % 5 == 0    ? "above-interval"
                        : (i + j) % 11 == 0 ? "below-interval"
                        : (i + j) % 7 == 0  ? "uninformative"
                                            : "estimated";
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
        w.result.se = 0.3 * w.result.theta;
      }
      r.windows.push_back(w);
    }
  }
  // chr1 10 Mb long by the header, chr2 without a length.
  r.chromosomes = {"chr1", "chr2"};
  r.chromosomeLengths = {10000000, 0};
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

// What the panels say in words: the estimate, the kinds of interval, the
// log axis's decades, the loci and pairs not estimated, the genome.
TEST(PlotSvg, LabelsAndNotes) {
  const ResultRow r = sampleRow(4, 14);
  ResultRow noBootstrap = r;
  noBootstrap.ciKnown = false;
  ResultRow unbounded = r;
  unbounded.ciHigh = INFINITY;
  const ThetaInterval normal = logThetaInterval(2.5, 0.6, 0.95);
  const std::string normalText = "95% interval from the se, on log theta: " +
                                 svg::num(normal.low) + " to " + svg::num(normal.high);
  struct {
    const char* what;
    const ResultRow& row;
    double level;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"bootstrap interval",
       r,
       0.95,
       {">theta = 2.5 (F = 0.285714)</text>", "95% bootstrap interval: 1.6 to 4.1", normalText,
        ">1</text>", ">10</text>", "2 loci not estimated: 2 above-interval", ">locus1</text>",
        "95% interval on log theta", ">chr1</text>", ">chr2</text>",
        "chromosomes end to end", "1 chromosome without a length in the file",
        "pop4 \u2013 pop1: F &lt; 0.0001 (theta above 10000)",
        "log-likelihood \u2212 its maximum"},
       {"1.96 se", "(cut at the axis)"}},
      {"another level", r, 0.9, {"90% bootstrap interval", "90% interval from the se"}, {"95%"}},
      {"no bootstrap interval", noBootstrap, 0.95, {normalText}, {"bootstrap interval"}},
      {"no upper end",
       unbounded,
       0.95,
       {"bootstrap interval: 1.6 to \u221e (cut at the axis)"},
       {}},
  };
  for (const auto& k : cases) {
    const std::string svg = plotSvg({k.row}, PlotOptions{k.level, false});
    for (const std::string& s : k.present)
      EXPECT_NE(svg.find(s), std::string::npos) << k.what << ": " << s;
    for (const std::string& s : k.absent)
      EXPECT_EQ(svg.find(s), std::string::npos) << k.what << ": " << s;
  }
}

// The title names the file, not the folders it is in.
TEST(PlotSvg, TitleIsTheBaseName) {
  struct {
    const char* file;
    const char* title;
  } cases[] = {{"/data/project/run 3/eHGDP.gen", "eHGDP.gen"},
               {"relative/dir/x.vcf.gz", "x.vcf.gz"},
               {"plain.nex", "plain.nex"},
               {"-", "(standard input)"},
               {"folder/", "folder"}};
  for (const auto& k : cases) {
    ResultRow r = sampleRow(2, 2);
    r.file = k.file;
    const std::string svg = plotSvg({r}, {});
    EXPECT_NE(svg.find(std::string(" font-weight=\"bold\">") + k.title + "</text>"),
              std::string::npos)
        << k.file;
    const std::string file = k.file;
    if (file.find('/') != std::string::npos && file.find('/') + 1 < file.size()) {
      EXPECT_EQ(svg.find(file), std::string::npos) << file;
    }
  }
}

// Only the part of the document between `from` and the next "</g>" of the
// same depth: one panel.
std::string panel(const std::string& svg, const std::string& name) {
  const size_t at = svg.find("class=\"" + name + "\"");
  if (at == std::string::npos) return std::string();
  size_t depth = 0, i = svg.find('>', at) + 1;
  while (i < svg.size()) {
    if (svg.compare(i, 3, "<g ") == 0) ++depth;
    if (svg.compare(i, 4, "</g>") == 0) {
      if (depth == 0) return svg.substr(at, i - at);
      --depth;
    }
    ++i;
  }
  return svg.substr(at);
}

// The curve is drawn relative to its greatest value: a constant added to
// every point changes nothing.
TEST(PlotSvg, CurveRelativeToItsMaximum) {
  const ResultRow r = sampleRow(2, 2);
  ResultRow shifted = r;
  for (CurvePoint& c : shifted.curve) c.logLikelihood -= 300000;
  EXPECT_EQ(plotSvg({r}, {}), plotSvg({shifted}, {}));
  // The axis ends near the curve's least value, not at -300000.
  EXPECT_EQ(panel(plotSvg({shifted}, {}), "curve-panel").find("300000"), std::string::npos);
}

// Pairs beyond the search interval are drawn with the F they stand for and
// a mark; numbers are in every cell or in none.
TEST(PlotSvg, PairsBeyondTheIntervalAreMarked) {
  // 6 populations: cells wide enough for numbers.
  const ResultRow few = sampleRow(6, 3);
  size_t above = 0, below = 0, missing = 0;
  for (const PairResult& q : few.pairwise) {
    above += q.result.status == "above-interval";
    below += q.result.status == "below-interval";
    missing += q.result.status == "uninformative";
  }
  ASSERT_GT(above, 0u);
  ASSERT_GT(below, 0u);
  ASSERT_GT(missing, 0u);
  const std::string part = panel(plotSvg({few}, {}), "pairwise-panel");
  ASSERT_FALSE(part.empty());
  EXPECT_NE(part.find("theta above 10000: " + std::to_string(above) + " pair"),
            std::string::npos);
  EXPECT_NE(part.find("theta below 0.00001: " + std::to_string(below) + " pair"),
            std::string::npos);
  EXPECT_NE(part.find(">not estimated</text>"), std::string::npos);
  EXPECT_EQ(occurrences(part, ">&lt;0.0001</text>"), above);
  EXPECT_EQ(occurrences(part, ">&gt;0.99999</text>"), below);
  // A text in every cell: the cells are the <rect>s with a tooltip.
  const size_t cells = occurrences(part, "</title></rect>");
  EXPECT_EQ(cells, few.pairwise.size());
  size_t numbers = 0;
  for (size_t at = part.find("</title></rect>\n<text"); at != std::string::npos;
       at = part.find("</title></rect>\n<text", at + 1))
    ++numbers;
  EXPECT_EQ(numbers, cells);
  // Above-interval cells have the colour of F = 0, below-interval ones
  // that of the top of the scale.
  EXPECT_NE(part.find("fill=\"" + svg::rampColour(0) + "\""), std::string::npos);
  EXPECT_NE(part.find("fill=\"" + svg::rampColour(1) + "\""), std::string::npos);

  // 60 populations: no numbers, a dot in each above-interval cell and a
  // cross in each below-interval one.
  const ResultRow many = sampleRow(60, 3);
  above = below = 0;
  for (const PairResult& q : many.pairwise) {
    above += q.result.status == "above-interval";
    below += q.result.status == "below-interval";
  }
  const std::string big = panel(plotSvg({many}, {}), "pairwise-panel");
  // (The last cell is followed by the first name.)
  EXPECT_EQ(occurrences(big, "</title></rect>\n<text"), 1u);
  EXPECT_EQ(occurrences(big, "</title></rect>\n<circle"), above);
  EXPECT_EQ(occurrences(big, "</title></rect>\n<line"), below);
}

// Names of up to 160 populations all shown, a line of text apart: the
// cells and the page grow; beyond, every k-th name.
TEST(PlotSvg, PopulationNamesStayReadable) {
  for (int pops : {40, 100, 160}) {
    const std::string svg = plotSvg({sampleRow(pops, 3)}, {});
    const std::string part = panel(svg, "pairwise-panel");
    for (int i = 1; i <= pops; ++i) {
      const size_t shown = occurrences(part, ">pop" + std::to_string(i) + "</text>");
      EXPECT_EQ(shown, i == 1 || i == pops ? 1u : 2u) << pops << " pop" << i;
    }
    // Row names at least 13 pixels apart.
    std::vector<double> ys;
    for (size_t at = part.find("text-anchor=\"end\">pop"); at != std::string::npos;
         at = part.find("text-anchor=\"end\">pop", at + 1)) {
      const size_t y = part.rfind(" y=\"", at);
      ys.push_back(std::stod(part.substr(y + 4)));
    }
    ASSERT_EQ(ys.size(), static_cast<size_t>(pops - 1));
    for (size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i] - ys[i - 1], 12.99) << pops;
    if (pops > 60) {
      const std::string head = svg.substr(0, svg.find('>'));
      EXPECT_GT(std::stod(attributeValues(head, "width").at(0)), 900) << pops;
    }
  }
  const std::string thinned = panel(plotSvg({sampleRow(300, 3)}, {}), "pairwise-panel");
  size_t names = 0;
  for (int i = 1; i <= 300; ++i) names += occurrences(thinned, ">pop" + std::to_string(i) + "</text>");
  EXPECT_GT(names, 100u);
  EXPECT_LT(names, 598u);
}

// The clustering order puts similar populations together, the same every
// time.
TEST(PlotSvg, ClusteringOrder) {
  ResultRow r;
  r.file = "four.gen";
  r.read = true;
  r.populations = 4;
  r.populationNames = {"A", "B", "C", "D"};
  // A and C alike, B and D alike.
  const double f[4][4] = {{0, 0.3, 0.01, 0.32}, {0.3, 0, 0.31, 0.02},
                          {0.01, 0.31, 0, 0.29}, {0.32, 0.02, 0.29, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      PairResult q;
      q.population1 = r.populationNames[i];
      q.population2 = r.populationNames[j];
      q.result.estimated = true;
      q.result.F = f[i][j];
      q.result.theta = 1 / f[i][j] - 1;
      q.result.status = "estimated";
      r.pairwise.push_back(q);
    }
  const std::string fileOrder = plotSvg({r}, PlotOptions{0.95, false});
  const std::string clustered = plotSvg({r}, PlotOptions{0.95, true});
  EXPECT_EQ(clustered, plotSvg({r}, PlotOptions{0.95, true}));
  EXPECT_NE(clustered.find("ordered by average-linkage clustering on F"), std::string::npos);
  EXPECT_EQ(fileOrder.find("clustering"), std::string::npos);
  // The row names, top to bottom.
  auto rows = [](const std::string& svg) {
    std::string order;
    const std::string part = panel(svg, "pairwise-panel");
    for (size_t at = part.find("text-anchor=\"end\""); at != std::string::npos;
         at = part.find("text-anchor=\"end\"", at + 1)) {
      const size_t close = part.find('>', at);
      if (part.substr(at, close - at).find("rotate") != std::string::npos) continue;
      order += part.substr(close + 1, 1);
    }
    return order;
  };
  EXPECT_EQ(rows(fileOrder), "BCD");
  EXPECT_EQ(rows(clustered), "CBD");  // A C | B D
}

// Per-locus intervals are taken on log theta, so never reach zero; those
// the axis cuts are marked and counted.
TEST(PlotSvg, LociIntervalsCutAreMarked) {
  ResultRow r = sampleRow(2, 6);
  r.perLocus[0].se = 50 * r.perLocus[0].theta;  // reaches far both ways
  const std::string part = panel(plotSvg({r}, {}), "per-locus-panel");
  EXPECT_NE(part.find("1 interval cut at the axis"), std::string::npos);
  // The mark in the legend and one at each cut end.
  EXPECT_EQ(occurrences(part, "<polygon"), 3u);
  const std::string uncut = panel(plotSvg({sampleRow(2, 6)}, {}), "per-locus-panel");
  EXPECT_EQ(uncut.find("cut at the axis"), std::string::npos);
  EXPECT_EQ(occurrences(uncut, "<polygon"), 0u);
}

// Windows: one genome axis, chromosomes laid end to end with their
// lengths; a window past its chromosome's end is cut there; the band of
// each window's interval; an axis of F fitted to the data.
TEST(PlotSvg, WindowsAlongTheGenome) {
  ResultRow r = sampleRow(2, 2);
  const std::string part = panel(plotSvg({r}, {}), "windows-panel");
  // chr1: 10 Mb by the header; chr2: its last window's end, 7.5 Mb.
  EXPECT_NE(part.find("chromosomes end to end, 17.5 Mb in all"), std::string::npos);
  EXPECT_NE(part.find("F per window"), std::string::npos);
  EXPECT_NE(part.find("95% interval from each window&apos;s se, on log theta"), std::string::npos);
  EXPECT_GE(occurrences(part, "<polygon"), 2u);
  EXPECT_NE(part.find("clip-path=\"url(#clip"), std::string::npos);
  // One track: a single axis title.
  EXPECT_EQ(occurrences(part, "chromosomes end to end"), 1u);
  // The F axis fits the data (0.18 to 0.38, the whole 0.29): it does not
  // start at 0.
  EXPECT_EQ(part.find(">0</text>"), std::string::npos);
  // No coordinate past the plot's right edge but the legend's.
  for (const std::string& v : attributeValues(part, "cx")) EXPECT_LE(std::stod(v), 870.01);
  // A length in the header shorter than the windows: they stop at its end.
  ResultRow shortChrom = r;
  shortChrom.chromosomeLengths = {5000000, 7500000};
  const std::string cut = panel(plotSvg({shortChrom}, {}), "windows-panel");
  EXPECT_NE(cut.find("12.5 Mb in all"), std::string::npos);
  EXPECT_EQ(cut.find("without a length"), std::string::npos);
  // One chromosome: positions along it.
  ResultRow one = r;
  one.windows.resize(40);
  one.chromosomes = {"chr1"};
  one.chromosomeLengths = {10000000};
  const std::string single = panel(plotSvg({one}, {}), "windows-panel");
  EXPECT_NE(single.find("position on chr1"), std::string::npos);
  EXPECT_NE(single.find(">2 Mb</text>"), std::string::npos);
}

// The chromosomes' lengths come from the VCF header's ##contig lines, 0
// where a line gives none; the picture lays them end to end.
TEST(PlotSvg, ContigLengthsFromTheHeader) {
  StatisticsAsked asked;
  asked.windowSize = 5000;
  asked.windowStep = 5000;
  ReadOptions options;
  options.vcf.popmap = VURN_SOURCE_DIR "/tests/data/vcf/genome.popmap";
  const ResultRow r = analyseFile(VURN_SOURCE_DIR "/tests/data/vcf/genome.vcf", options, asked);
  ASSERT_TRUE(r.read) << r.message;
  EXPECT_EQ(r.chromosomes, (std::vector<std::string>{"chr1", "chr2"}));
  EXPECT_EQ(r.chromosomeLengths, (std::vector<int64_t>{60000, 40000}));
  ASSERT_FALSE(r.windows.empty());
  const std::string part = panel(plotSvg({r}, {}), "windows-panel");
  EXPECT_NE(part.find("chromosomes end to end, 100 kb in all"), std::string::npos);
  EXPECT_EQ(part.find("without a length"), std::string::npos);
  options.vcf.popmap = VURN_SOURCE_DIR "/tests/data/vcf/windows.popmap";
  const ResultRow none = analyseFile(VURN_SOURCE_DIR "/tests/data/vcf/windows.vcf", options, asked);
  ASSERT_TRUE(none.read) << none.message;
  EXPECT_EQ(none.chromosomes, (std::vector<std::string>{"chr2", "chr1"}));
  EXPECT_EQ(none.chromosomeLengths, (std::vector<int64_t>{0, 0}));
}

// Thousands of loci: no name per locus, the tooltips stay.
TEST(PlotSvg, ManyLoci) {
  const std::string svg = plotSvg({sampleRow(9, 3000)}, {});
  EXPECT_EQ(svg.find(">locus1</text>"), std::string::npos);
  EXPECT_NE(svg.find("locus1: theta = "), std::string::npos);
  EXPECT_NE(svg.find("428 loci not estimated: 428 above-interval"), std::string::npos);
}

// The same rows and options give the same bytes.
TEST(PlotSvg, SameRowsSameBytes) {
  const std::vector<ResultRow> rows = {sampleRow(12, 50), sampleRow(5, 5)};
  for (bool cluster : {false, true})
    EXPECT_EQ(plotSvg(rows, PlotOptions{0.9, cluster}), plotSvg(rows, PlotOptions{0.9, cluster}));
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

// The extension names the type, in any case; anything else is refused
// with a sentence naming the three.
TEST(PictureType, FromTheName) {
  struct {
    const char* path;
    bool ok;
    PictureType type;
  } cases[] = {
      {"out.svg", true, PictureType::Svg},     {"OUT.SVG", true, PictureType::Svg},
      {"a/b.c/out.Pdf", true, PictureType::Pdf}, {"x.png", true, PictureType::Png},
      {"x.tar.PNG", true, PictureType::Png},   {".svg", true, PictureType::Svg},
      {"out", false, PictureType::Svg},        {"out.jpg", false, PictureType::Svg},
      {"out.svgz", false, PictureType::Svg},   {"dir.svg/out", false, PictureType::Svg},
      {"out.", false, PictureType::Svg},       {"", false, PictureType::Svg},
      {"out.svg ", false, PictureType::Svg},
  };
  for (const auto& k : cases) {
    PictureType type = PictureType::Svg;
    std::string why;
    EXPECT_EQ(pictureTypeFor(k.path, type, why), k.ok) << k.path;
    if (k.ok) {
      EXPECT_EQ(type, k.type) << k.path;
      EXPECT_TRUE(why.empty());
    } else {
      EXPECT_NE(why.find(".svg, .pdf or .png"), std::string::npos) << k.path;
    }
  }
}

uint32_t bigEndian32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// SVG as plotSvg writes it; PNG twice the pixels; PDF a document of the
// picture's size in points.
TEST(PictureType, RenderedBytes) {
  const std::vector<ResultRow> rows = {sampleRow(6, 30)};
  const std::string svgText = plotSvg(rows, {});
  std::string bytes, why;
  ASSERT_TRUE(renderPicture(rows, {}, PictureType::Svg, bytes, why)) << why;
  EXPECT_EQ(bytes, svgText);

  ASSERT_TRUE(renderPicture(rows, {}, PictureType::Png, bytes, why)) << why;
  ASSERT_GT(bytes.size(), 20000u);
  ASSERT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(bigEndian32(bytes, 16), 1800u);
  EXPECT_EQ(bigEndian32(bytes, 20), 2u * static_cast<unsigned>(documentHeight(svgText)));
  std::string again;
  ASSERT_TRUE(renderPicture(rows, {}, PictureType::Png, again, why));
  EXPECT_EQ(again, bytes);

  ASSERT_TRUE(renderPicture(rows, {}, PictureType::Pdf, bytes, why)) << why;
  EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  EXPECT_NE(bytes.find("/MediaBox [ 0 0 675 " + svg::num(0.75 * documentHeight(svgText))),
            std::string::npos);
  EXPECT_GT(bytes.size(), 5000u);
  // No file read: a picture all the same.
  ASSERT_TRUE(renderPicture({}, {}, PictureType::Png, bytes, why)) << why;
  EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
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
  EXPECT_EQ(bigEndian32(png, 16), 900u);  // the header chunk: width, then height
  EXPECT_EQ(bigEndian32(png, 20), static_cast<unsigned>(documentHeight(svg)));
}

// eHGDP of R's adegenet (79 populations, 678 loci), when R and adegenet
// are installed: 1717 pairs of populations lie above the interval, and are
// drawn and counted as such; no pair is left grey; every name is shown.
// With VURN_PLOT_DIR set, the pictures are left there to look at.
// The row of one of adegenet's data sets, written as a count table by R and
// estimated with pairs, per-locus estimates and the curve; skips the test
// when R or adegenet is missing.
#define ADEGENET_ROW(dataset, r)                                                              \
  if (std::system("Rscript -e 'suppressMessages(library(adegenet))' >/dev/null 2>&1") != 0) \
    GTEST_SKIP() << "R with adegenet is not installed";                                      \
  ResultRow r = adegenetRow(dataset);                                                         \
  ASSERT_TRUE(r.estimated) << r.status

ResultRow adegenetRow(const char* dataset) {
  const std::string table = writeTempFile("");
  const std::string command = std::string("Rscript '" VURN_SOURCE_DIR
                                          "/tools/adegenet_counts.R' ") +
                              dataset + " '" + table + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  StatisticsAsked asked;
  asked.pairwise = true;
  asked.perLocus = true;
  asked.curve = true;
  ResultRow r = analyseFile(table, ReadOptions{}, asked);
  std::remove(table.c_str());
  return r;
}

TEST(PlotSvg, EHGDP) {
  ADEGENET_ROW("eHGDP", r);
  r.file = "/somewhere/eHGDP.tsv";
  ASSERT_EQ(r.populationNames.size(), 79u);
  for (bool cluster : {false, true}) {
    const PlotOptions options{0.95, cluster};
    const std::string svg = plotSvg({r}, options);
    const std::string part = panel(svg, "pairwise-panel");
    EXPECT_NE(part.find("theta above 10000: 1717 pairs"), std::string::npos);
    EXPECT_EQ(part.find("not estimated"), std::string::npos);
    EXPECT_EQ(part.find(std::string("fill=\"#bdbdbd\"")), std::string::npos);
    for (const char* name : {"Orcadian", "Ache", "Karitiana", "BantuSouthWest"})
      EXPECT_NE(part.find(std::string(">") + name + "</text>"), std::string::npos) << name;
    EXPECT_NE(svg.find(">eHGDP.tsv</text>"), std::string::npos);
    if (const char* dir = std::getenv("VURN_PLOT_DIR")) {
      std::string png, why;
      ASSERT_TRUE(renderPicture({r}, options, PictureType::Png, png, why)) << why;
      const std::string base = std::string(dir) + "/ehgdp" + (cluster ? "_cluster" : "");
      for (const auto& f : {std::make_pair(base + ".svg", svg), std::make_pair(base + ".png", png)}) {
        FILE* out = std::fopen(f.first.c_str(), "wb");
        ASSERT_NE(out, nullptr) << f.first;
        std::fwrite(f.second.data(), 1, f.second.size(), out);
        std::fclose(out);
      }
    }
  }
}

}  // namespace

namespace {

// nancycats of R's adegenet (17 populations, 9 loci), when R and adegenet
// are installed: every pair's number is in its cell, the 18 pairs above the
// interval marked as such, the title the file's own name.
TEST(PlotSvg, Nancycats) {
  ADEGENET_ROW("nancycats", r);
  r.file = "/data/cats/nancycats.tsv";
  ASSERT_EQ(r.populationNames.size(), 17u);
  const std::string svg = plotSvg({r}, PlotOptions{});
  const std::string part = panel(svg, "pairwise-panel");
  EXPECT_NE(part.find("theta above 10000: 18 pairs"), std::string::npos);
  EXPECT_EQ(occurrences(part, "&lt;0.0001</text>"), 18u);
  EXPECT_NE(part.find(">0.064</text>"), std::string::npos);
  EXPECT_NE(svg.find(">nancycats.tsv</text>"), std::string::npos);
  EXPECT_NE(panel(svg, "per-locus-panel").find(">fca37</text>"), std::string::npos);
}

}  // namespace
