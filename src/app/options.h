// The command line's options: what each command was asked to do, parsed
// and checked before any file is read.  Nothing here reads a data file or
// writes anything; runCommandLine runs what this returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/plot.h"
#include "app/result_table.h"
#include "estimate/analysis.h"
#include "input/read_data.h"

// The main command: estimate theta of each file.
struct EstimateRequest {
  std::vector<std::string> files;
  ReadOptions read;
  StatisticsAsked asked;
  OutputFormat type = OutputFormat::Text;
  // -o: where the tables go; empty or "-" for standard output.
  std::string outputPrefix;
  std::string plotFile;      // --plot; empty: no picture; "-": SVG on standard output
  PictureType pictureType = PictureType::Svg;  // from the picture's name
  bool plotClustered = false;  // --plot-order cluster
};

struct ConvertRequest {
  std::string file, out;
  ReadOptions read;
  uint64_t maxSize = 0;  // --max-size; set by parseCommandLine
};

// vurn summarize: a summary file of FILE.
struct SummarizeRequest {
  std::string file, out;
  ReadOptions read;
  int64_t blockSize = 1000000;  // --block
};

struct InspectRequest {
  std::vector<std::string> files;
  ReadOptions read;
  bool counts = false;
};

struct ParsedCommandLine {
  enum class Kind { Estimate, Convert, Inspect, Summarize, Help, Version, UsageError } kind =
      Kind::UsageError;
  std::string text;  // the help or version text, or what is wrong (usage error)
  EstimateRequest estimate;
  ConvertRequest convert;
  InspectRequest inspect;
  SummarizeRequest summarize;
};

// Parses the program's arguments (argv[0] is the program's name).
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// Reads a size: a whole number of at least 1, optionally followed by k, M or
// G (thousands, millions, billions; either case), within 64 bits.  False
// for anything else.
bool parseSize(const std::string& text, int64_t& value);

// The file that holds table `name` ("estimates", "per_locus", ...) of a run
// writing to `prefix`: PREFIX.NAME.EXT, or PREFIX/NAME.EXT when `prefix` is
// a folder (it ends with '/' or names an existing folder).  EXT is txt, tsv
// or json by `type`.
std::string tablePath(const std::string& prefix, const std::string& name, OutputFormat type);

// The names of the tables a request writes, in order: estimates, then
// per_locus, pairwise and windows when asked, then notes.
std::vector<std::string> tablesOf(const EstimateRequest& request);
