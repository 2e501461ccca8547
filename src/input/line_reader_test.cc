// Tests of reading lines: line ends, lines across the buffer's end, lines
// longer than the buffer, and fields.
#include "input/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Every line of `text` read from a file, as strings.
std::vector<std::string> linesOf(const std::string& text) {
  const std::string path = writeTempFile(text);
  const int fd = ::open(path.c_str(), O_RDONLY);
  static unsigned char buffer[kInputBufferSize];
  DataInput in;
  openInputFile(in, fd, buffer, true);
  LineReader lines(in);
  std::vector<std::string> out;
  std::string_view line;
  while (lines.next(line) == LineReader::Status::Line) {
    out.emplace_back(line);
    EXPECT_EQ(lines.number(), out.size());
  }
  ::close(fd);
  std::remove(path.c_str());
  return out;
}

TEST(LineReader, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(linesOf("a\nb c\n"), (V{"a", "b c"}));
  EXPECT_EQ(linesOf("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(linesOf("a\n\nlast"), (V{"a", "", "last"}));
  EXPECT_EQ(linesOf(""), V{});
  EXPECT_EQ(linesOf("\n"), V{""});
}

TEST(LineReader, LinesAcrossAndBeyondTheBuffer) {
  const std::string before(kInputBufferSize - 3, 'x');
  const std::string longer(3 * kInputBufferSize + 17, 'y');
  const auto lines = linesOf(before + "\nacross the end\n" + longer + "\r\nz");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], before);
  EXPECT_EQ(lines[1], "across the end");
  EXPECT_EQ(lines[2], longer);
  EXPECT_EQ(lines[3], "z");
}

// An input without a line feed, ever: the limit is told when it is reached,
// not at a line end that never comes.
TEST(LineReader, EndlessLineIsToldAtTheLimit) {
  const int fd = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(fd, 0);
  static unsigned char buffer[kInputBufferSize];
  DataInput in;
  openInputFile(in, fd, buffer, false);
  LineReader lines(in);
  std::string_view line;
  EXPECT_EQ(lines.next(line), LineReader::Status::TooLong);
  EXPECT_EQ(line.size(), kMaxLineLength);
  EXPECT_EQ(lines.number(), 1u);
  ::close(fd);
}

TEST(LineReader, Fields) {
  const std::string_view line = "  ind1\t 0101  0202 ";
  size_t at = 0, start = 0;
  EXPECT_EQ(nextField(line, &at, &start), "ind1");
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(nextField(line, &at, &start), "0101");
  EXPECT_EQ(start, 8u);
  EXPECT_EQ(nextField(line, &at, &start), "0202");
  EXPECT_EQ(nextField(line, &at, &start), "");
}

}  // namespace
