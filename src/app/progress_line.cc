// The progress line on standard error.
#include "app/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace {
// Quiet for the first second; then a redraw at most every tenth of one.
constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
}  // namespace

ProgressLine::ProgressLine(std::string file)
    : file_(std::move(file)), terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::advanced(const char* what, int64_t done, int64_t total) {
  if (!terminal_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietFor || (shown_ && now - last_ < kRedrawEvery)) return;
  last_ = now;
  shown_ = true;
  const int percent = total > 0 ? static_cast<int>(100 * done / total) : 0;
  std::fflush(stdout);
  // Carriage return, the text, then erase to the end of the line.
  std::fprintf(stderr, "\rvurn: %s: %s %lld of %lld (%d%%)\x1b[K", file_.c_str(), what,
               static_cast<long long>(done), static_cast<long long>(total), percent);
  std::fflush(stderr);
}

void ProgressLine::finish() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}
