// The one way the program writes a file: tables, pictures and converted
// data all go through here.
//
// A path is checked before any work starts: it must not be one of the run's
// inputs (compared by file identity, so another name of the same file is
// caught too), its folder must exist, and it must not be a folder.  Writing
// then follows what the path is:
//   - "-" is standard output;
//   - a device, a FIFO or a socket (or a link to one) is written through,
//     never replaced;
//   - anything else becomes a regular file written whole or not at all: the
//     bytes go to a temporary file in the same folder, are flushed and
//     synced, and the temporary file is renamed over the path (over the
//     file a symbolic link points to, which keeps the link).  On any failure
//     the temporary file is removed and the path keeps what it held.
#pragma once

#include <string>
#include <vector>

// The names of files a run reads, for checking outputs against them.
class InputFiles {
 public:
  // Adds a file read by the run; "-" (standard input) and names of files
  // that do not exist are kept for messages only.
  void add(const std::string& path);
  // The input that `path` is, by identity (device and inode) or by name;
  // empty when it is none of them.
  std::string same(const std::string& path) const;

 private:
  std::vector<std::string> paths_;
};

// Checks that `path` can be written later; on failure returns a sentence
// without the path ("is one of the run's input files, ...", "no such
// folder", "is a folder").
std::string checkOutputPath(const std::string& path, const InputFiles& inputs);

// Writes `bytes` to `path` as described above; on failure returns why, with
// the system's reason ("cannot write: No space left on device").
std::string writeOutputFile(const std::string& path, const std::string& bytes);

// The same in pieces, for outputs too large to hold: open, write any number
// of times, then commit (the file appears whole) or let it go (destroyed
// before commit: the temporary file is removed, the path untouched).
class OutputStream {
 public:
  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream();
  // Empty on success, else why ("cannot write: ...").
  std::string open(const std::string& path);
  // False once any write has failed; the reason comes from commit.
  bool write(const char* data, size_t size);
  std::string commit();

 private:
  int fd_ = -1;
  bool replace_ = false;  // through a temporary file renamed at commit
  bool failed_ = false;
  int error_ = 0;
  std::string temp_, target_;
};
