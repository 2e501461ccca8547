// Lines of a text file, for the readers of line-based formats (Genepop,
// FSTAT, STRUCTURE, count tables).  A line is handed out as a view into the
// input's buffer where it lies whole there, and copied only when it runs
// past the buffer's end; a line ends at a line feed, and a carriage return
// before it is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/data_input.h"
#include "input/text_fields.h"

// The longest line accepted: a row of a hundred thousand loci fits many
// times over, and no file can make the reader hold more than this.
constexpr size_t kMaxLineLength = size_t{64} << 20;

// A UTF-8 byte-order mark, which some editors write at the start of a text
// file: it is no part of the file's first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether the bytes at hand start with a byte-order mark (at the start of
// the input), which it then skips.
bool skipByteOrderMark(DataInput& in);

class LineReader {
 public:
  explicit LineReader(DataInput& in) : in_(in) {}

  enum class Status { Line, End, TooLong };

  // The next line, without its line end (the first without a byte-order
  // mark before it).  End: no more lines.  TooLong: a
  // line of more than kMaxLineLength bytes, told as soon as that many are
  // read without a line feed (its first bytes are in `line`); the rest of
  // the line is left unread, so a reader stops there.
  Status next(std::string_view& line);

  // The next line that holds a field, passing over lines of blanks alone
  // (blankLine).  False at the end of the input, with `why` empty, or at a
  // line too long or an end the system cut short, with the fault's words in
  // `why` (its place: column 1 of line number()).
  bool nextFilled(std::string_view& line, std::string& why);

  // Number (from 1) of the line last handed out.
  uint64_t number() const { return number_; }

  // Whether the operating system refused a read (the input then ends early).
  bool ioError() const { return in_.ioError; }
  int osError() const { return in_.osError; }

 private:
  DataInput& in_;
  std::string long_;  // a line that runs past the buffer
  uint64_t number_ = 0;
};

// The words of the fault for a line longer than kMaxLineLength, the same in
// every reader.
std::string lineTooLongWords();

// The words of the fault for a file whose reading the system refused before
// its end, the same in every reader (the caller of readData names the file
// and why in its place).
inline constexpr char kNotReadToEnd[] = "the file could not be read to its end";
