// Helpers for in-process tests: a console whose streams are temporary files.
#pragma once

#include <string>

#include "app/console.h"
#include "input/locus_sink.h"
#include "input/read_errors.h"
#include "input/sample_data.h"

// A console reading `input` and capturing what is written.  With `combined`
// standard output and standard error share one stream, so the capture shows
// their interleaving.
class CapturedConsole {
 public:
  explicit CapturedConsole(const std::string& input = "", bool combined = false);
  ~CapturedConsole();
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  Console con;
  std::string out();       // everything written to standard output
  std::string err();       // everything written to standard error
  std::string unread();    // what standard input still holds

 private:
  bool combined_;
};

// A record fresh from makeSampleData, for a test to fill.
struct Record : SampleDataPtr {
  Record() : SampleDataPtr(makeSampleData()) {}
};

// What reading a data file from text printed, and whether it was accepted.
struct ReadResult {
  bool ok;
  std::string out;
  std::string err;
};

// Reads `text` as the data file data.nex into `rec`, as the dialogue does.
ReadResult readDataText(const std::string& text, SampleData& rec);

// Reads the named file into `rec`, as the dialogue does.
ReadResult readDataNamed(const std::string& path, SampleData& rec);

// Reads `text` as the dialogue does, both streams in one: what a console
// shows, in order.
std::string readDataShown(const std::string& text, SampleData& rec);

// The fault that reading `text` finds, with its place.
ReadFault faultOf(const std::string& text);

// Writes `contents` to a new temporary file and returns its path.
std::string writeTempFile(const std::string& contents);

// Reads a whole file; used for the example data files.
std::string readFileText(const std::string& path);

// A sink that writes every call it receives as a line of text: a locus as
// "locus NAME at CHROM:POS", then a line per allele with its counts.
class LocusTextSink : public LocusSink {
 public:
  void population(int32_t number, const std::string& name) override {
    text += "population " + std::to_string(number) + " " + name + "\n";
  }
  void chromosome(int32_t number, const std::string& name, int64_t length) override {
    text += "chromosome " + std::to_string(number) + " " + name + " " + std::to_string(length) +
            "\n";
  }
  std::string locus(const LocusView& l) override {
    text += "locus " + std::string(l.name) + " at " + std::to_string(l.chrom) + ":" +
            std::to_string(l.pos) + "\n";
    for (int32_t a = 0; a < l.alleles; ++a) {
      text += "  " + std::string(l.alleleNames[a]);
      for (int32_t p = 0; p < l.populations; ++p)
        text += " " + std::to_string(l.counts[static_cast<size_t>(a) * l.populations + p]);
      text += "\n";
    }
    return {};
  }
  std::string text;
};
