// Tests of the console's date line and word reading.
#include "app/console.h"

#include <gtest/gtest.h>


#include "test_support.h"

namespace {

// tm_year counts from 1900 and tm_mon from 0, so 98 and 7 print as 1998 and Aug. Single-digit
// fields are padded to two digits.
TEST(DateLine, FixedTimeZeroPadded) {
  std::tm t{};
  t.tm_year = 98;
  t.tm_mon = 7;
  t.tm_mday = 23;
  t.tm_wday = 0;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(formatDateLine(&t), "Sun Aug 23 09:05:07 1998\n");
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 1;
  t.tm_wday = 2;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 0;
  EXPECT_EQ(formatDateLine(&t), "Tue Dec 01 23:59:00 2026\n");
}

// Every kind of whitespace before the word is skipped. Only the first space after the word is
// read, and it is pushed back, so both spaces remain.
TEST(ReadWord, SkipsWhitespaceAndLeavesTheRest) {
  CapturedConsole c("\n\n \t\v\f\r  data.nex  quit\n");
  std::string w;
  ASSERT_TRUE(readWord(c.con, w));
  EXPECT_EQ(w, "data.nex");
  EXPECT_EQ(c.unread(), "  quit\n");
}

// A word that ends at the end of input still counts. Input of only blanks, or none at all, returns
// false with the word empty.
TEST(ReadWord, WordAtTheEndOfInputAndNoWord) {
  std::string w;
  CapturedConsole last("name");
  ASSERT_TRUE(readWord(last.con, w));
  EXPECT_EQ(w, "name");
  CapturedConsole blanks(" \n\t\n");
  EXPECT_FALSE(readWord(blanks.con, w));
  EXPECT_EQ(w, "");
  CapturedConsole empty("");
  EXPECT_FALSE(readWord(empty.con, w));
}

// On combined streams, "prompt: " appears before "after" only because readWord flushed standard
// output.
TEST(ReadWord, FlushesStandardOutputFirst) {
  CapturedConsole c("x", /*combined=*/true);
  writeOut(c.con, "prompt: ");
  std::string w;
  readWord(c.con, w);
  writeErr(c.con, "after");
  EXPECT_EQ(c.out(), "prompt: after");
}

// The comparison is exact and case-sensitive over the whole word. Prefixes, longer words and case
// variants give Other; input with no word gives NoInput.
TEST(ReadWordMatching, ComparesTheWholeWord) {
  struct {
    const char* input;
    WordMatch match;
  } cases[] = {
      {"quit", WordMatch::Match},     {"  \n\tquit\n", WordMatch::Match},
      {"Quit", WordMatch::Other},     {"QUIT", WordMatch::Other},
      {"quit.", WordMatch::Other},    {"quitting", WordMatch::Other},
      {"quitquit", WordMatch::Other}, {"qui", WordMatch::Other},
      {"", WordMatch::NoInput},       {" \n\n ", WordMatch::NoInput},
  };
  for (const auto& k : cases) {
    CapturedConsole c(k.input);
    EXPECT_EQ(readWordMatching(c.con, "quit"), k.match) << k.input;
  }
}

// A word of 100000 characters is consumed as one Other reply, so the next call sees "quit".
TEST(ReadWordMatching, LongWordIsOneReply) {
  std::string longWord(100000, 'q');
  CapturedConsole c(longWord + " quit");
  EXPECT_EQ(readWordMatching(c.con, "quit"), WordMatch::Other);
  EXPECT_EQ(readWordMatching(c.con, "quit"), WordMatch::Match);
}

// Each error write flushes the output before it, so the combined text interleaves in call order.
TEST(Streams, ErrorWritesKeepProgramOrder) {
  CapturedConsole c("", /*combined=*/true);
  writeOut(c.con, "one");
  writeErr(c.con, "two");
  writeOut(c.con, "three");
  writeErr(c.con, "four");
  EXPECT_EQ(c.out(), "onetwothreefour");
}

}  // namespace
