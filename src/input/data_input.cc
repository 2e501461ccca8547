// Buffered reading of the data file and its reading primitives.
#include "input/data_input.h"

#include <htslib/bgzf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void openInputBytes(DataInput& in, const unsigned char* data, size_t size) {
  in = DataInput{};
  in.p = in.origin = data;
  in.end = data + size;
  in.size = size;
  in.atEnd = true;
}

void openInputFile(DataInput& in, int fd, unsigned char* buffer, bool rereadable) {
  in = DataInput{};
  in.fd = fd;
  in.buf = buffer;
  in.p = in.end = in.origin = buffer;
  in.rereadable = rereadable;
  struct stat st;
  if (rereadable && ::fstat(fd, &st) == 0 && st.st_size > 0)
    in.size = static_cast<uint64_t>(st.st_size);
}

bool openCompressedInput(DataInput& in, int fd, unsigned char* buffer) {
  // BGZF closes the descriptor it is given: it gets a copy.
  const int copy = ::dup(fd);
  if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  BGZF* stream = bgzf_dopen(copy, "r");
  if (!stream) {
    ::close(copy);
    return false;
  }
  openInputFile(in, fd, buffer, false);
  in.compressed = stream;
  return true;
}

void closeCompressedInput(DataInput& in) {
  if (in.compressed) bgzf_close(static_cast<BGZF*>(in.compressed));
  in.compressed = nullptr;
}

bool startsGzipped(DataInput& in) {
  return ensureBytes(in, 2) && in.p[0] == 0x1f && in.p[1] == 0x8b;
}

namespace {

// Line feeds in [s, e), and the offset just after the last of them.
struct Feeds {
  uint64_t n = 0;
  const unsigned char* after = nullptr;
};
Feeds countFeeds(const unsigned char* s, const unsigned char* e) {
  Feeds f;
  while (const void* q = s < e ? std::memchr(s, '\n', static_cast<size_t>(e - s)) : nullptr) {
    ++f.n;
    s = static_cast<const unsigned char*>(q) + 1;
    f.after = s;
  }
  return f;
}

// Counts the line ends of the bytes at hand before q, which are about to
// leave the buffer, noting the place of the item being read if it is among
// them.
void countLeaving(DataInput& in, const unsigned char* q) {
  LineCount& c = in.count;
  const unsigned char* from = in.origin + (c.upto - in.base);
  const uint64_t item = in.itemAt;
  if (item >= c.upto && item < offsetOf(in, q)) {
    const unsigned char* at = in.origin + (item - in.base);
    Feeds f = countFeeds(from, at);
    c.lines += f.n;
    if (f.after) c.lineStart = offsetOf(in, f.after);
    c.itemKept = true;
    c.itemLine = c.lines + 1;
    c.itemColumn = item - c.lineStart + 1;
    from = at;
  }
  Feeds f = countFeeds(from, q);
  c.lines += f.n;
  if (f.after) c.lineStart = offsetOf(in, f.after);
  c.upto = offsetOf(in, q);
}

}  // namespace

SourcePlace placeOf(DataInput& in, uint64_t offset) {
  uint64_t lines = 0, lineStart = 0;
  if (in.rereadable) {
    // Read the file again from its start; this happens once, for a fault.
    unsigned char chunk[1 << 16];
    uint64_t at = 0;
    while (at < offset) {
      size_t want = offset - at < sizeof chunk ? static_cast<size_t>(offset - at) : sizeof chunk;
      ssize_t got = ::pread(in.fd, chunk, want, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      Feeds f = countFeeds(chunk, chunk + got);
      lines += f.n;
      if (f.after) lineStart = at + static_cast<uint64_t>(f.after - chunk);
      at += static_cast<uint64_t>(got);
    }
  } else if (in.fd < 0) {
    Feeds f = countFeeds(in.origin, in.origin + offset);
    lines = f.n;
    if (f.after) lineStart = static_cast<uint64_t>(f.after - in.origin);
  } else {
    const LineCount& c = in.count;
    if (offset < c.upto) {
      if (c.itemKept && offset == in.itemAt) return {c.itemLine, c.itemColumn};
      offset = c.upto;  // no longer at hand: the first place that is
    }
    const uint64_t endAt = offsetOf(in, in.end);
    if (offset > endAt) offset = endAt;
    Feeds f = countFeeds(in.origin + (c.upto - in.base), in.origin + (offset - in.base));
    lines = c.lines + f.n;
    lineStart = f.after ? offsetOf(in, f.after) : c.lineStart;
  }
  return {lines + 1, offset - lineStart + 1};
}

bool ensureBytes(DataInput& in, size_t n) {
  while (static_cast<size_t>(in.end - in.p) < n) {
    if (in.atEnd) return false;
    // Keep the unread bytes at the front and fill the rest of the buffer.
    size_t kept = static_cast<size_t>(in.end - in.p);
    if (!in.rereadable) countLeaving(in, in.p);
    in.base = offsetOf(in, in.p);
    if (kept > 0 && in.p != in.buf) std::memmove(in.buf, in.p, kept);
    in.p = in.buf;
    in.end = in.buf + kept;
    // A regular file is read at the offset of the bytes at hand, not through
    // the descriptor's own offset, so that several inputs can read parts of
    // one file at once and an input can move to any place (seekInput).
    ssize_t got;
    if (in.compressed) {
      got = bgzf_read(static_cast<BGZF*>(in.compressed), in.buf + kept, kInputBufferSize - kept);
      if (got < 0) errno = EIO;  // a damaged stream
    } else {
      do {
        got = in.rereadable ? ::pread(in.fd, in.buf + kept, kInputBufferSize - kept,
                                      static_cast<off_t>(offsetOf(in, in.end)))
                            : ::read(in.fd, in.buf + kept, kInputBufferSize - kept);
      } while (got < 0 && errno == EINTR);
    }
    if (got <= 0) {
      in.atEnd = true;
      if (got < 0) {
        in.ioError = true;
        in.osError = errno;
      }
      return static_cast<size_t>(in.end - in.p) >= n;
    }
    in.end += got;
  }
  return true;
}

void openInputAt(DataInput& in, const DataInput& source, unsigned char* buffer,
                 uint64_t offset) {
  if (source.fd < 0) {
    openInputBytes(in, source.origin, source.size);  // bytes start at offset 0
  } else {
    openInputFile(in, source.fd, buffer, true);
    in.size = source.size;
  }
  seekInput(in, offset);
}

void seekInput(DataInput& in, uint64_t offset) {
  in.failed = false;
  in.itemAt = offset;
  if (in.fd < 0) {
    in.p = in.origin + (offset - in.base);
    return;
  }
  in.base = offset;
  in.p = in.end = in.buf;
  in.atEnd = false;
}

void skipBlanks(DataInput& in) {
  for (;;) {
    while (in.p != in.end && isBlank(*in.p)) ++in.p;
    if (in.p != in.end || !ensureBytes(in, 1)) return;
  }
}

bool tokenIs(const Token& t, const char* word) {
  size_t n = std::strlen(word);
  return t.len == n && std::memcmp(t.text, word, n) == 0;
}

ReadStatus readTokenSlow(DataInput& in, Token& t) {
  if (in.failed) return ReadStatus::Nothing;
  skipBlanks(in);
  if (in.p == in.end) {
    in.failed = true;
    return ReadStatus::Nothing;
  }
  in.itemAt = offsetOf(in, in.p);
  size_t len = 0;
  unsigned char last = 0, beforeLast = 0;
  for (;;) {
    const unsigned char* s = in.p;
    while (s != in.end && !isBlank(*s)) ++s;
    size_t run = static_cast<size_t>(s - in.p);
    if (run > 0) {
      if (len < LABELSIZE - 1) {
        size_t keep = run < LABELSIZE - 1 - len ? run : LABELSIZE - 1 - len;
        std::memcpy(t.text + len, in.p, keep);
      }
      len += run;
      beforeLast = run > 1 ? s[-2] : last;
      last = s[-1];
      in.p = s;
      if (len > MAXTEXTLENGTH) return ReadStatus::TooLong;
    }
    if (in.p != in.end || !ensureBytes(in, 1)) break;
  }
  t.text[len < LABELSIZE - 1 ? len : LABELSIZE - 1] = '\0';
  t.len = len;
  t.last = last;
  t.beforeLast = beforeLast;
  return ReadStatus::Got;
}

bool readDelimitedText(DataInput& in, char delim, char* text) {
  text[0] = '\0';
  if (in.failed) return false;
  if (!ensureBytes(in, 1)) {
    in.failed = true;
    return false;
  }
  in.itemAt = offsetOf(in, in.p);
  size_t len = 0;
  while (len < LABELSIZE - 1) {
    int c = peekByte(in);
    if (c < 0) break;
    ++in.p;
    if (c == static_cast<unsigned char>(delim)) break;
    text[len++] = static_cast<char>(c);
  }
  text[len] = '\0';
  return true;
}

ReadStatus readLabelText(DataInput& in, char delim, char* text) {
  text[0] = '\0';
  if (in.failed) return ReadStatus::Nothing;
  if (ensureBytes(in, 1)) in.itemAt = offsetOf(in, in.p);
  size_t len = 0;
  for (;;) {
    int c = peekByte(in);
    if (c < 0) {
      in.failed = true;
      return ReadStatus::Nothing;
    }
    ++in.p;
    if (c == static_cast<unsigned char>(delim)) return ReadStatus::Got;
    if (len < LABELSIZE - 1) {
      text[len] = static_cast<char>(c);
      text[len + 1] = '\0';
    }
    if (++len > MAXTEXTLENGTH) return ReadStatus::TooLong;
  }
}

// Byte k ahead of the next unread one, or -1 past the end of the input.
static int peekAhead(DataInput& in, size_t k) {
  if (!ensureBytes(in, k + 1)) return -1;
  return in.p[k];
}

IntRead readInteger(DataInput& in) {
  IntRead r{IntStatus::AtEnd, 0, {}};
  if (in.failed) return r;
  skipBlanks(in);
  if (peekByte(in) < 0) {
    in.failed = true;
    return r;
  }
  in.itemAt = offsetOf(in, in.p);
  // Find where the digits start and which base they are in, looking ahead
  // without consuming, so that nothing is taken when there is no digit.
  size_t at = 0;
  int c = peekAhead(in, 0);
  if (c == '+' || c == '-') c = peekAhead(in, ++at);
  int base = 10;
  uint8_t digitClass = charclass::kDecimal;
  if (c == '0') {
    int x = peekAhead(in, at + 1);
    int h = peekAhead(in, at + 2);
    if ((x == 'x' || x == 'X') && h >= 0 &&
        (charclass::kTable.bits[h] & charclass::kHex)) {
      base = 16;
      digitClass = charclass::kHex;
      at += 2;
    } else {
      base = 8;
      digitClass = charclass::kOctal;
    }
  } else if (c < 0 || !(charclass::kTable.bits[c] & charclass::kDecimal)) {
    r.status = IntStatus::NoDigits;
    in.failed = true;
    return r;
  }
  bool negative = *in.p == '-';
  // Take the sign, the prefix and the digits, keeping the text as written.
  size_t len = 0;
  int64_t value = 0;
  for (size_t i = 0;; ++i) {
    int d = peekByte(in);
    if (i >= at && (d < 0 || !(charclass::kTable.bits[d] & digitClass))) break;
    if (len < LABELSIZE - 1) r.written[len] = static_cast<char>(d);
    ++len;
    ++in.p;
    if (len > 15) {
      // Refused as written: keep reading only as far as the quote shows.
      if (len == LABELSIZE - 1) break;
      continue;
    }
    if (i >= at) {
      int digit = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
      value = value * base + digit;  // at most 15 characters: no overflow
    }
  }
  r.written[len < LABELSIZE - 1 ? len : LABELSIZE - 1] = '\0';
  if (len > 15) {
    r.status = IntStatus::TooLong;
    return r;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) {
    r.status = IntStatus::OutOfRange;
    return r;
  }
  r.status = IntStatus::Got;
  r.value = static_cast<int32_t>(value);
  return r;
}

int readSingleCharSlow(DataInput& in) {
  if (in.failed) return -1;
  skipBlanks(in);
  if (in.p == in.end) {
    in.failed = true;
    return -1;
  }
  return *in.p++;
}

int readNextChar(DataInput& in) {
  if (in.failed) return -1;
  int c = peekByte(in);
  if (c < 0) {
    in.failed = true;
    return -1;
  }
  ++in.p;
  return c;
}
