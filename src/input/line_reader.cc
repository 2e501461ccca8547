// Reading a text file line by line through the input's buffer.
#include "input/line_reader.h"

#include <algorithm>
#include <cstring>

bool skipByteOrderMark(DataInput& in) {
  if (offsetOf(in, in.p) != 0 || !ensureBytes(in, kByteOrderMark.size())) return false;
  if (std::memcmp(in.p, kByteOrderMark.data(), kByteOrderMark.size()) != 0) return false;
  in.p += kByteOrderMark.size();
  return true;
}

LineReader::Status LineReader::next(std::string_view& line) {
  if (number_ == 0) skipByteOrderMark(in_);
  long_.clear();
  bool longLine = false;
  for (;;) {
    if (in_.p == in_.end && !ensureBytes(in_, 1)) {
      // The end of the input: a last line without its line feed, if any.
      if (!longLine) return Status::End;
      ++number_;
      line = long_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return Status::Line;
    }
    const size_t have = static_cast<size_t>(in_.end - in_.p);
    const void* feed = std::memchr(in_.p, '\n', have);
    if (feed) {
      const auto* f = static_cast<const unsigned char*>(feed);
      const size_t len = static_cast<size_t>(f - in_.p);
      ++number_;
      if (longLine) {
        if (long_.size() + len > kMaxLineLength) {
          in_.p += kMaxLineLength - std::min(kMaxLineLength, long_.size());
          line = long_;
          return Status::TooLong;
        }
        long_.append(reinterpret_cast<const char*>(in_.p), len);
        line = long_;
      } else {
        line = std::string_view(reinterpret_cast<const char*>(in_.p), len);
      }
      in_.p = f + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return Status::Line;
    }
    // No line feed at hand: keep what there is and read on.  While the line
    // still fits the buffer it stays there; past that it is copied.
    if (!longLine && have < kInputBufferSize && !in_.atEnd) {
      if (ensureBytes(in_, have + 1)) continue;
      if (in_.end == in_.p) return Status::End;  // only the end is left
      if (static_cast<size_t>(in_.end - in_.p) == have && in_.atEnd) {
        // The last line, without a line feed.
        ++number_;
        line = std::string_view(reinterpret_cast<const char*>(in_.p), have);
        in_.p = in_.end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return Status::Line;
      }
      continue;
    }
    longLine = true;
    if (long_.size() + have > kMaxLineLength) {
      // Reported as soon as the limit is reached, not at the line's end: an
      // endless input (a device, a pipe) has none.  Every reader stops at it.
      ++number_;
      const size_t take = kMaxLineLength - std::min(kMaxLineLength, long_.size());
      long_.append(reinterpret_cast<const char*>(in_.p), take);
      in_.p += take;
      line = long_;
      return Status::TooLong;
    }
    long_.append(reinterpret_cast<const char*>(in_.p), have);
    in_.p = in_.end;
  }
}

bool LineReader::nextFilled(std::string_view& line, std::string& why) {
  for (;;) {
    switch (next(line)) {
      case Status::TooLong:
        why = lineTooLongWords();
        return false;
      case Status::End:
        if (ioError()) why = kNotReadToEnd;
        return false;
      case Status::Line:
        if (!blankLine(line)) return true;
    }
  }
}

std::string lineTooLongWords() {
  return "the line is longer than " + std::to_string(kMaxLineLength) + " bytes";
}
