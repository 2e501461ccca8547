// Console streams, word reading and the console's number and date formats.
#include "app/console.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "base/char_class.h"

Console standardConsole() { return Console{stdin, stdout, stderr}; }

void writeOut(Console& con, const char* text, size_t len) {
  std::fwrite(text, 1, len, con.out);
}
void writeOut(Console& con, const char* text) {
  writeOut(con, text, std::strlen(text));
}
void writeOut(Console& con, const std::string& text) {
  writeOut(con, text.data(), text.size());
}

void writeErr(Console& con, const char* text, size_t len) {
  // Flushing standard output first and standard error after keeps the two streams in program order
  // when they share one destination.
  std::fflush(con.out);
  std::fwrite(text, 1, len, con.err);
  std::fflush(con.err);
}
void writeErr(Console& con, const char* text) {
  writeErr(con, text, std::strlen(text));
}
void writeErr(Console& con, const std::string& text) {
  writeErr(con, text.data(), text.size());
}

// The next character of standard input, or EOF at its end or on an error.
// An input that the caller left non-blocking has nothing yet rather than
// nothing more: wait until it has.
static int nextChar(Console& con) {
  for (;;) {
    int c = std::getc(con.in);
    // Only a read error of EAGAIN or EWOULDBLOCK is retried. The end of input and every other
    // error return EOF at once.
    if (c != EOF || !std::ferror(con.in) || (errno != EAGAIN && errno != EWOULDBLOCK))
      return c;
    // Clears the error flag so the next getc and ferror see only new failures. An infinite poll
    // then blocks until input is readable, and is restarted when a signal interrupts it.
    std::clearerr(con.in);
    pollfd p{fileno(con.in), POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
  }
}

// Skips whitespace; returns the first character of the word or EOF.
static int startWord(Console& con) {
  // Flushed so that a prompt is visible before the program waits for input.
  std::fflush(con.out);
  int c;
  do {
    c = nextChar(con);
  } while (c != EOF && isBlank(c));
  return c;
}

bool readWord(Console& con, std::string& word, size_t limit) {
  word.clear();
  int c = startWord(con);
  while (c != EOF && !isBlank(c)) {
    // Keeps at most limit + 1 characters but still consumes the whole word. With limit 3, "abcdef"
    // leaves "abcd", and the caller sees a size above the limit.
    if (word.size() <= limit) word.push_back(static_cast<char>(c));
    c = nextChar(con);
  }
  // Pushes back the whitespace that ended the word, so the next read starts there.
  if (c != EOF) std::ungetc(c, con.in);
  return !word.empty();
}

WordMatch readWordMatching(Console& con, const char* expected) {
  int c = startWord(con);
  if (c == EOF) return WordMatch::NoInput;
  size_t n = std::strlen(expected);
  size_t i = 0;
  bool same = true;
  while (c != EOF && !isBlank(c)) {
    // A mismatch is only recorded and reading goes on, so the whole word is consumed. Because i
    // counts its length, "qui" fails the final check i == n.
    if (i >= n || static_cast<unsigned char>(expected[i]) != c) same = false;
    ++i;
    c = nextChar(con);
  }
  if (c != EOF) std::ungetc(c, con.in);
  return same && i == n ? WordMatch::Match : WordMatch::Other;
}

std::string formatDateLine(const std::tm* local) {
  std::tm t{};
  if (local) {
    t = *local;
  } else {
    // These fields stand for the start of 1970, a Thursday, with every time field zero.
    t.tm_year = 70;
    t.tm_mday = 1;
    t.tm_wday = 4;
  }
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                      "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  char line[64];
  // The modulo arithmetic wraps any tm_wday or tm_mon into its table: tm_mon -1 gives ((-1 % 12) +
  // 12) % 12 = 11, Dec. Widening tm_year to long long keeps adding 1900 from overflowing.
  std::snprintf(line, sizeof line, "%s %s %02d %02d:%02d:%02d %04lld\n",
                kDays[((t.tm_wday % 7) + 7) % 7],
                kMonths[((t.tm_mon % 12) + 12) % 12], t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec, static_cast<long long>(t.tm_year) + 1900);
  return line;
}
