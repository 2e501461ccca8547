// In-process console capture and small file helpers for the tests.
#include "test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/driver.h"
#include "input/nexus_reader.h"

// Flushes pending output first, then reads the whole stream from its start and puts the position
// back, so later writes still go to the end and a second call sees the text again.
static std::string slurp(FILE* f) {
  std::fflush(f);
  long pos = std::ftell(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fseek(f, pos, SEEK_SET);
  return s;
}

CapturedConsole::CapturedConsole(const std::string& input, bool combined)
    : combined_(combined) {
  con.in = std::tmpfile();
  con.out = std::tmpfile();
  // With `combined` the error stream is the very same FILE as the output one, so both write into
  // one file in the order written.
  con.err = combined ? con.out : std::tmpfile();
  if (!con.in || !con.out || !con.err) throw std::runtime_error("tmpfile");
  std::fwrite(input.data(), 1, input.size(), con.in);
  // Rewinding after the write lets the console read `input` from its first byte.
  std::rewind(con.in);
}

CapturedConsole::~CapturedConsole() {
  std::fclose(con.in);
  std::fclose(con.out);
  // When combined, `con.err` is `con.out`, already closed on the line before; closing it again
  // would be undefined.
  if (!combined_) std::fclose(con.err);
}

std::string CapturedConsole::out() { return slurp(con.out); }
std::string CapturedConsole::err() { return slurp(con.err); }
// Reads input onward from wherever the console stopped, consuming it, so a second call returns an
// empty string.
std::string CapturedConsole::unread() {
  std::string s;
  int c;
  while ((c = std::getc(con.in)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}


std::string writeTempFile(const std::string& contents) {
  // mkstemp overwrites the six X's in place, so `path` holds the real name afterwards; the file is
  // left for the caller to remove.
  char path[] = "/tmp/vurn_test_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n <= 0) throw std::runtime_error("write");
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return path;
}

std::string readFileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

ReadResult readDataText(const std::string& text, SampleData& rec) {
  CapturedConsole cc;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool ok = readBytesForDialogue(cc.con, "data.nex", bytes, text.size(), rec);
  return {ok, cc.out(), cc.err()};
}

ReadResult readDataNamed(const std::string& path, SampleData& rec) {
  CapturedConsole cc;
  bool ok = readDataForDialogue(cc.con, path.c_str(), rec);
  return {ok, cc.out(), cc.err()};
}

std::string readDataShown(const std::string& text, SampleData& rec) {
  // An empty input and one shared stream give the console's text in the order it was printed.
  CapturedConsole cc("", /*combined=*/true);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  readBytesForDialogue(cc.con, "data.nex", bytes, text.size(), rec);
  return cc.out();
}

ReadFault faultOf(const std::string& text) {
  Record rec;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  return readNexusBytes("data.nex", bytes, text.size(), *rec, nullptr).fault;
}
