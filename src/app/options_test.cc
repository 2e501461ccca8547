// Tests of the command line's option parsing: what each command line asks
// for, and the words of every usage error, before any file is read.
#include "app/options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The program's name goes first, as parseCommandLine reads argv[0] as the name rather than an
// argument.
ParsedCommandLine parse(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"vurn"};
  argv.insert(argv.end(), args.begin(), args.end());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

using Kind = ParsedCommandLine::Kind;

// Sizes are given with a suffix here and spelled out in the long form, so both must parse to the
// same numbers.
TEST(Options, ShortAndLongNamesAskTheSame) {
  const ParsedCommandLine s =
      parse({"-l", "-p", "-j", "-b", "50", "--seed", "9", "-w", "100k:50k", "-O", "j", "-o",
             "res", "x.vcf"});
  const ParsedCommandLine l =
      parse({"--per-locus", "--pairwise", "--jackknife", "--bootstrap", "50", "--seed", "9",
             "--window", "100000:50000", "--output-type", "json", "--output-prefix", "res",
             "x.vcf"});
  // Both parses must agree field by field, and a failed parse reports its usage text.
  for (const ParsedCommandLine* p : {&s, &l}) {
    ASSERT_EQ(p->kind, Kind::Estimate) << p->text;
    const EstimateRequest& r = p->estimate;
    EXPECT_TRUE(r.asked.perLocus && r.asked.pairwise && r.asked.jackknife);
    EXPECT_EQ(r.asked.bootstrap, 50);
    EXPECT_EQ(r.asked.seed, 9u);
    EXPECT_EQ(r.asked.windowSize, 100000);
    EXPECT_EQ(r.asked.windowStep, 50000);
    EXPECT_EQ(r.type, OutputFormat::Json);
    EXPECT_EQ(r.outputPrefix, "res");
    EXPECT_EQ(r.files, std::vector<std::string>{"x.vcf"});
  }
}

TEST(Options, OutputTypeByDefaultAndByEveryName) {
  struct Case {
    std::initializer_list<const char*> args;
    OutputFormat type;
  };
  // One -o without -O switches to TSV; "--json -O j" checks that repeating a format is not a
  // conflict.
  const Case cases[] = {
      {{"x.nex"}, OutputFormat::Text},
      {{"-o", "r", "x.nex"}, OutputFormat::Tsv},  // files: TSV unless asked
      {{"-o", "r", "-O", "t", "x.nex"}, OutputFormat::Text},
      {{"-O", "s", "x.nex"}, OutputFormat::Tsv},
      {{"--output", "tsv", "x.nex"}, OutputFormat::Tsv},
      {{"--tsv", "x.nex"}, OutputFormat::Tsv},
      {{"--json", "-O", "j", "x.nex"}, OutputFormat::Json},
      {{"--output", "text", "x.nex"}, OutputFormat::Text},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine p = parse(c.args);
    ASSERT_EQ(p.kind, Kind::Estimate) << p.text;
    // A failing case is labelled by its first argument.
    EXPECT_EQ(p.estimate.type, c.type) << *c.args.begin();
  }
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::initializer_list<const char*> args;
    const char* words;
  };
  // Each text must match exactly; "--seed -1" comes with -b so the check reaches the value rather
  // than stopping at "has no effect".
  const Case cases[] = {
      {{"--seed", "3", "x.nex"}, "--seed: has no effect without --bootstrap"},
      {{"--level", "0.9", "x.nex"}, "--level: has no effect without --bootstrap"},
      {{"--plot-order", "cluster", "x.nex"}, "--plot-order: has no effect without --plot"},
      {{"-O", "s", "--per-locus", "x.nex"},
       "--per-locus: TSV on standard output holds one table, the estimates; give -o PREFIX to "
       "write each table to its own file"},
      {{"--tsv", "-w", "10", "x.vcf"},
       "--window: TSV on standard output holds one table, the estimates; give -o PREFIX to "
       "write each table to its own file"},
      {{"-O", "x", "x.nex"}, "-O x: give t (text), s (tsv) or j (json)"},
      {{"--tsv", "--json", "x.nex"}, "-O, --output, --tsv and --json name different formats"},
      {{"--plot", "-", "x.nex"},
       "--plot -: standard output holds the tables; give -o PREFIX to write them to files"},
      {{"-w", "1.5M", "x.vcf"},
       "--window 1.5M: give SIZE or SIZE:STEP, positive whole numbers of positions (k, M, G: "
       "thousands, millions, billions)"},
      {{"-b", "10", "--seed", "-1", "x.nex"},
       "--seed -1: give a whole number from 0 to 18446744073709551615"},
      {{"-o", "", "x.nex"}, "-o: give a prefix or a folder for the tables"},
      {{"-l"}, "FILE is required"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine p = parse(c.args);
    EXPECT_EQ(p.kind, Kind::UsageError) << c.words;
    EXPECT_EQ(p.text, c.words);
  }
}

TEST(Options, Sizes) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // These are the limits: the 64-bit maximum is accepted and one more is refused by the digit
  // loop, "9223372036854776k" fails only on the scaled check, and a zero fails with or without a
  // suffix.
  const Case cases[] = {
      {"1", true, 1},          {"250", true, 250},       {"1k", true, 1000},
      {"5K", true, 5000},      {"1M", true, 1000000},    {"2g", true, 2000000000},
      {"9223372036854775807", true, 9223372036854775807}, {"9223372036854775808", false, 0},
      {"9223372036854776k", false, 0}, {"0", false, 0},  {"0k", false, 0},
      {"", false, 0},          {"k", false, 0},          {"1.5k", false, 0},
      {"-1", false, 0},        {"1kb", false, 0},        {" 1", false, 0},
  };
  for (const Case& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(parseSize(c.text, v), c.ok) << c.text;
    // Only an accepted size is compared, since a refusal promises nothing about the value.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// These cover the three ways a path is formed: a dot after a prefix that is no folder, and a
// slash-ended prefix taken as a folder without looking at the disk.
TEST(Options, TablePathsAndTheTablesOfARequest) {
  EXPECT_EQ(tablePath("out/run1", "per_locus", OutputFormat::Tsv), "out/run1.per_locus.tsv");
  EXPECT_EQ(tablePath("dir/", "estimates", OutputFormat::Json), "dir/estimates.json");
  EXPECT_EQ(tablePath("no_such_folder/r", "notes", OutputFormat::Text), "no_such_folder/r.notes.txt");
  EstimateRequest r;
  EXPECT_EQ(tablesOf(r), (std::vector<std::string>{"estimates", "notes"}));
  r.asked.windowSize = 10;
  r.asked.pairwise = true;
  // Pairwise and windows are set in the reverse of their listed order, yet come out in the fixed
  // order.
  EXPECT_EQ(tablesOf(r), (std::vector<std::string>{"estimates", "pairwise", "windows", "notes"}));
}

TEST(Options, CommandsBesideTheEstimate) {
  const ParsedCommandLine c = parse({"convert", "g.gen", "-o", "g.nex"});
  ASSERT_EQ(c.kind, Kind::Convert);
  EXPECT_EQ(c.convert.out, "g.nex");
  const ParsedCommandLine i = parse({"inspect", "--counts", "a.gen", "b.gen"});
  ASSERT_EQ(i.kind, Kind::Inspect);
  EXPECT_TRUE(i.inspect.counts);
  EXPECT_EQ(i.inspect.files.size(), 2u);
  // The version text carries its trailing newline, and help needs no FILE.
  EXPECT_EQ(parse({"--version"}).text, "vurn 2.0\n");
  EXPECT_EQ(parse({"--help"}).kind, Kind::Help);
}

}  // namespace
