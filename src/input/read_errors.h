// Every fault the data file readers can find, and the words that describe
// each, in one place.  A reader returns the fault with its place in the
// file; the caller decides where and how it is shown.
#pragma once

#include <cstdint>
#include <string>

// How messages name standard input, which a command line gives as "-".
inline constexpr char kStandardInputName[] = "(standard input)";

// The name messages give the file `path`: kStandardInputName for "-".
inline std::string shownFileName(const std::string& path) {
  return path == "-" ? kStandardInputName : path;
}

// The kind of file a fault names when it is the data file itself.
inline constexpr char kInputFile[] = "input file";

enum class FaultKind {
  CannotOpen,          // text: the file name; what: the kind of file; osError: why
  ReadFailed,          // text: the file name; what: the kind of file; osError: why
  NotNexus,            // text: the first token
  BlockType,           // text: the block token less its last character
  IncorrectInput,      // text: the token or key field
  IncorrectIndex,      // a: the locus index read
  TooFewLabels,
  TextTooLong,         // text: its first characters
  LabelTooLong,        // a: the population
  NumberTooLong,       // text: the number as written
  NumberOutOfRange,    // text: the number as written
  DimensionNotNumber,  // text: the key
  DimensionRange,      // text: the key, a: the value
  DimensionTwice,      // text: the key
  NoSeparator,
  IncorrectSeparator,  // text: the one character (may be NUL)
  ShortGenotype,       // text: the token, a: locus, b: population
  OutOfMemory,         // text: what did not fit
  TooShortForDimensions,  // text: the dimensions, a: the bytes of the file
  TooManyIndividuals,  // a: population, b: the most rows there may be
  MatrixEnds,          // a: population
  EndExpected,         // text: the token read
  PopulationCount,     // a: populations read, b: npops
  Described,           // text: the whole of the words (the readers of other formats)
};

struct ReadFault {
  FaultKind kind = FaultKind::CannotOpen;
  std::string text;
  int64_t a = 0, b = 0;
  int osError = 0;       // errno of a refused open or read
  // The kind of file not opened or read: the data file, or a file that
  // an option names ("population map").
  std::string what = kInputFile;
  bool placed = false;   // line and column are known
  uint64_t line = 0, column = 0;
  // What the command line adds after the words, in parentheses: a hint that
  // the dialogue, whose words are fixed, does not show.
  std::string hint;
};

struct ReadOutcome;

// The faults of a file that the system would not open, or would not read
// to its end: `file` as messages name it, `osError` the errno that says
// why, `what` the kind of file.  Every reader builds them here, so that
// they read "could not open population map \"map.txt\"" alike.
ReadOutcome openFault(const std::string& file, int osError, const char* what = kInputFile);
ReadOutcome readFault(const std::string& file, int osError, const char* what = kInputFile);

// The fault in words, as both faces of the program show it:
// "not a nexus format file!#NEXUS", "incorrect separator -".
std::string faultWords(const ReadFault& f);

// The fault as the command line shows it after its place: the words, then
// the hint in parentheses and the system's reason where there are any:
// "could not open input file \"x.gen\": No such file or directory".
std::string faultMessage(const ReadFault& f);

// Where the fault is, as every command shows it before the message:
// "FILE:LINE:COLUMN", "FILE:LINE" or "FILE", with `file` as messages name
// the file (shownFileName).
std::string faultPlace(const std::string& file, const ReadFault& f);

// The text the dialogue prints for the fault on standard error: the words
// after "\nError: " (after "Error: " alone for the separator fault), and a
// line feed after the could-not-open message.
std::string dialogueFaultText(const ReadFault& f);
