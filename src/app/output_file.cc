// Checking and writing the program's output files.
#include "app/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Whether `st` describes something written through rather than replaced.
bool writtenThrough(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
         S_ISBLK(st.st_mode);
}

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a chain of symbolic links ends at; `path` itself when it is no
// link or the chain cannot be followed.
std::string linkTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
    if (n < 0) return at;
    const std::string to(buf, static_cast<size_t>(n));
    at = !to.empty() && to[0] == '/' ? to : folderOf(at) + "/" + to;
  }
  return at;
}

std::string systemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Writes all of `bytes` to `fd`.
bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void InputFiles::add(const std::string& path) { paths_.push_back(path); }

std::string InputFiles::same(const std::string& path) const {
  struct stat out;
  const bool outExists = ::stat(path.c_str(), &out) == 0;
  for (const std::string& in : paths_) {
    if (in == "-") continue;
    if (in == path) return in;
    struct stat st;
    if (outExists && ::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev &&
        st.st_ino == out.st_ino)
      return in;
  }
  return "";
}

std::string checkOutputPath(const std::string& path, const InputFiles& inputs) {
  if (path.empty()) return "give a file name";
  if (path == "-") return "";
  const std::string input = inputs.same(path);
  if (!input.empty())
    return input == path ? "is one of the run's input files, which it would overwrite"
                         : "is the input file " + input + ", which it would overwrite";
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (writtenThrough(st)) return "";
  } else if (errno != ENOENT) {
    return std::strerror(errno);
  }
  const std::string folder = folderOf(linkTarget(path));
  if (::stat(folder.c_str(), &st) != 0) return "cannot write in " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot write in " + folder + ": Not a directory";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write in " + folder + ": " + std::strerror(errno);
  return "";
}

std::string writeOutputFile(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    if (!writeAll(STDOUT_FILENO, bytes)) return systemReason("cannot write");
    return "";
  }
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return "cannot write: Is a directory";
  if (exists && writtenThrough(st)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return systemReason("cannot write");
    const bool ok = writeAll(fd, bytes);
    const int error = errno;
    if (::close(fd) != 0 || !ok) {
      errno = ok ? errno : error;
      return systemReason("cannot write");
    }
    return "";
  }
  // A regular file, new or replaced whole: through a temporary file beside
  // the file itself (the end of a chain of links).
  const std::string target = linkTarget(path);
  const std::string folder = folderOf(target);
  const size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "/." + base + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return systemReason("cannot write");
  // The mode a new file gets from the umask, or the mode of the file
  // replaced.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = error;
    return systemReason("cannot write");
  }
  return "";
}
