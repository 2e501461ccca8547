// The data file as a stream of bytes read through one large buffer, and the
// reading primitives of the data file's lexical rules: blanks, tokens,
// delimited texts, integers and single characters.
//
// A read that finds nothing fails and sets `failed`; once failed, the input
// stays failed and every later read finds nothing too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/char_class.h"
#include "input/sample_data.h"

// The longest token or population label the reader accepts, so that no file
// can make it read without bound.
constexpr size_t MAXTEXTLENGTH = 65536;

// Buffer size for reading a file.
constexpr size_t kInputBufferSize = size_t{1} << 20;

// Line ends counted as bytes leave the buffer, for a source that cannot be
// read again to find a place (a pipe).
struct LineCount {
  uint64_t upto = 0;       // bytes counted
  uint64_t lines = 0;      // line feeds among them
  uint64_t lineStart = 0;  // offset of the first byte after the last of them
  // The place of the item being read, when its start left the buffer.
  bool itemKept = false;
  uint64_t itemLine = 0, itemColumn = 0;
};

struct DataInput {
  const unsigned char* p = nullptr;    // next unread byte
  const unsigned char* end = nullptr;  // end of the bytes at hand
  int fd = -1;                         // source file, or -1 for bytes in memory
  void* compressed = nullptr;          // the file's gzip stream (an htslib BGZF), if any
  unsigned char* buf = nullptr;        // kInputBufferSize bytes for a file
  const unsigned char* origin = nullptr;  // the buffer, or the bytes in memory
  uint64_t base = 0;      // offset in the source of origin[0]
  uint64_t itemAt = 0;    // offset of the start of the last item read
  bool rereadable = false;  // a regular file: places are found by reading again
  uint64_t size = 0;        // bytes of the whole source, 0 when not known
  LineCount count;          // otherwise, line ends counted as the bytes go
  bool atEnd = false;                  // the source has no more bytes
  bool failed = false;                 // a read found nothing
  bool ioError = false;                // the operating system refused a read
  int osError = 0;                     // and why
};

// Offset in the source of the byte at q, a pointer into the bytes at hand.
inline uint64_t offsetOf(const DataInput& in, const unsigned char* q) {
  return in.base + static_cast<uint64_t>(q - in.origin);
}

// Line and column (both from 1, the column in bytes) of the byte at
// `offset`.  For a source read through a pipe, a place whose bytes have left
// the buffer is known only for the last item read; any other such place
// gives the first place still known.
struct SourcePlace {
  uint64_t line = 0, column = 0;
};
SourcePlace placeOf(DataInput& in, uint64_t offset);

// Sets up `in` over bytes already in memory.
void openInputBytes(DataInput& in, const unsigned char* data, size_t size);
// Sets up `in` over an open file descriptor, reading through `buffer` of
// kInputBufferSize bytes.  `rereadable`: the descriptor is a regular file
// that can be read again at any offset to find a place.
void openInputFile(DataInput& in, int fd, unsigned char* buffer, bool rereadable);

// Sets up `in` over the gzipped (or bgzipped) file open on `fd`, reading
// its text through htslib's BGZF into `buffer` of kInputBufferSize bytes;
// places are found by counting lines, as for a pipe.  False when htslib
// cannot open it.  Release it with closeCompressedInput (fd stays open).
bool openCompressedInput(DataInput& in, int fd, unsigned char* buffer);
void closeCompressedInput(DataInput& in);

// Whether the bytes at hand start as a gzip stream does.
bool startsGzipped(DataInput& in);

// Sets up `in` to read `source`, a regular file or bytes in memory, from
// `offset` on, independently of `source` (through `buffer` of
// kInputBufferSize bytes for a file).
void openInputAt(DataInput& in, const DataInput& source, unsigned char* buffer,
                 uint64_t offset);

// Moves `in`, a regular file or bytes in memory, to read next the byte at
// `offset` (at most the size of the source), as if nothing had failed.
void seekInput(DataInput& in, uint64_t offset);

// Makes at least `n` unread bytes available (n <= kInputBufferSize), keeping
// the unread ones; returns false when the source ends first.
bool ensureBytes(DataInput& in, size_t n);

// The next byte without consuming it, or -1 at the end of the input.
inline int peekByte(DataInput& in) {
  if (in.p == in.end && !ensureBytes(in, 1)) return -1;
  return *in.p;
}

// Consumes blanks up to the next other byte or the end of the input.
void skipBlanks(DataInput& in);

enum class ReadStatus { Got, Nothing, TooLong };

// A token: the characters up to the next blank.  Tokens of any length up to
// MAXTEXTLENGTH are read whole; `text` keeps the first LABELSIZE - 1 bytes.
struct Token {
  char text[LABELSIZE] = {};
  size_t len = 0;          // length of the whole token
  unsigned char last = 0;  // its last character
  // The character before the last; set only for a token longer than its
  // stored text, the one case where `text` cannot give it.
  unsigned char beforeLast = 0;
};

// Byte i (0, 1 or 2) of the token, or 0 beyond its end, as a terminated
// text would give it.
inline unsigned char tokenChar(const Token& t, size_t i) {
  return i < t.len ? static_cast<unsigned char>(t.text[i]) : 0;
}
// Whether the whole token equals `word` (a word shorter than LABELSIZE).
bool tokenIs(const Token& t, const char* word);

// Skips blanks and reads a token.  Nothing: the end of the input came first;
// `t` keeps its previous text.  TooLong: more than MAXTEXTLENGTH characters.
ReadStatus readTokenSlow(DataInput& in, Token& t);
inline ReadStatus readToken(DataInput& in, Token& t) {
  // Most tokens are short and lie whole in the buffer, ended by a blank.
  if (!in.failed) {
    const unsigned char* p = in.p;
    while (p != in.end && isBlank(*p)) ++p;
    const unsigned char* s = p;
    while (s != in.end && !isBlank(*s)) ++s;
    size_t len = static_cast<size_t>(s - p);
    if (s != in.end && len > 0 && len < LABELSIZE) {
      in.itemAt = offsetOf(in, p);
      // A short token is copied as one fixed block of 16 bytes (a single
      // move, not a call); the bytes after its end are overwritten below
      // or never read.
      if (len < 16 && in.end - p >= 16)
        std::memcpy(t.text, p, 16);
      else
        std::memcpy(t.text, p, len);
      t.text[len] = '\0';
      t.len = len;
      t.last = s[-1];
      in.p = s;
      return ReadStatus::Got;
    }
    in.p = p;
  }
  return readTokenSlow(in, t);
}

// Reads up to and including `delim`, at most LABELSIZE - 1 characters, into
// `text` (NUL-terminated), without skipping blanks.  If that many are taken
// without meeting the delimiter, the rest stays unread.  Returns false (with
// an empty text) when the input ends before the first character.
bool readDelimitedText(DataInput& in, char delim, char* text);

// Reads a text of any length up to and including `delim`, keeping its first
// LABELSIZE - 1 characters in `text`.  Nothing: the input ended before the
// delimiter.  TooLong: more than MAXTEXTLENGTH characters before it.
ReadStatus readLabelText(DataInput& in, char delim, char* text);

enum class IntStatus { Got, NoDigits, AtEnd, TooLong, OutOfRange };

struct IntRead {
  IntStatus status;
  int32_t value;             // set when Got, 0 when NoDigits
  char written[LABELSIZE];   // the number as written (first 39 characters)
};

// Skips blanks and reads an integer: optional sign, then "0x"/"0X" for
// hexadecimal, a leading "0" for octal, decimal otherwise.  Reading stops
// before the first character that cannot continue the number.  A number of
// more than 15 characters (sign and prefix included) is TooLong; one outside
// the 32-bit signed range OutOfRange.  NoDigits leaves the characters looked
// at unread; NoDigits and AtEnd fail the input.
IntRead readInteger(DataInput& in);

// Skips blanks and takes one byte; -1 (and the input failed) at the end.
int readSingleCharSlow(DataInput& in);
inline int readSingleChar(DataInput& in) {
  const unsigned char* p = in.p;
  while (p != in.end && isBlank(*p)) ++p;
  if (p != in.end && !in.failed) {
    in.p = p + 1;
    return *p;
  }
  in.p = p;
  return readSingleCharSlow(in);
}

// Takes the very next byte; -1 (and the input failed) at the end.
int readNextChar(DataInput& in);
