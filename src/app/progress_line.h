// Progress of long work on standard error: one line rewritten in place,
// shown only when standard error is a terminal and only once the work has
// taken more than a second, so that pipelines, logs and quick runs see
// nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "estimate/work_progress.h"

class ProgressLine : public WorkProgress {
 public:
  // Progress of the work on `file`.
  explicit ProgressLine(std::string file);
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void advanced(const char* what, int64_t done, int64_t total) override;
  // Clears the line, if one was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  std::string file_;
  bool terminal_;
  bool shown_ = false;
  Clock::time_point start_, last_;
};
