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
  // Character and block devices, FIFOs and sockets cannot be swapped for a renamed file without
  // losing what they are, so open and checkOutputPath write into them in place.
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
         S_ISBLK(st.st_mode);
}

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path) {
  // rfind finds the last slash, so "a/b/c.svg" gives "a/b"; a name just under the root, such as
  // "/x", gives "/" rather than an empty string.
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
  // At most 40 links are followed; a longer chain or a loop ends with the name reached so far.
  for (int hops = 0; hops < 40; ++hops) {
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char buf[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length n.
    const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
    if (n < 0) return at;
    const std::string to(buf, static_cast<size_t>(n));
    // A relative target is resolved against the folder of the link that holds it, not the working
    // directory: the link "out/a.svg" pointing to "b.svg" becomes "out/b.svg".
    at = !to.empty() && to[0] == '/' ? to : folderOf(at) + "/" + to;
  }
  return at;
}

// errno must still hold the failing call's error, so this is called straight after that call.
std::string systemReason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

void InputFiles::add(const std::string& path) { paths_.push_back(path); }

std::string InputFiles::same(const std::string& path) const {
  struct stat out;
  // When the output does not exist, only equal names can match, which still catches an input that
  // is missing.
  const bool outExists = ::stat(path.c_str(), &out) == 0;
  for (const std::string& in : paths_) {
    if (in == "-") continue;
    if (in == path) return in;
    struct stat st;
    // Same device and inode means the same file under another name; stat follows symbolic links,
    // so a link to an input is caught as well as a hard link.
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
    // Any stat failure other than a missing file, such as a folder on the path that cannot be
    // searched, is refused with the system's reason.
    return std::strerror(errno);
  }
  // The folder of the link chain's end is checked, because that is where open creates the
  // temporary file and renames it.
  const std::string folder = folderOf(linkTarget(path));
  if (::stat(folder.c_str(), &st) != 0) return "cannot write in " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot write in " + folder + ": Not a directory";
  // Creating and renaming a file in a folder needs both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write in " + folder + ": " + std::strerror(errno);
  return "";
}

std::string writeOutputFile(const std::string& path, const std::string& bytes) {
  OutputStream out;
  std::string why = out.open(path);
  if (!why.empty()) return why;
  out.write(bytes.data(), bytes.size());
  return out.commit();
}

OutputStream::~OutputStream() {
  // Standard output is never closed, since the process still owns it.
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  // temp_ is cleared only by a successful commit, so destruction before that removes the partial
  // temporary file and leaves the path as it was.
  if (replace_ && !temp_.empty()) ::unlink(temp_.c_str());
}

std::string OutputStream::open(const std::string& path) {
  if (path == "-") {
    fd_ = STDOUT_FILENO;
    return "";
  }
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return "cannot write: Is a directory";
  if (exists && writtenThrough(st)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ < 0 ? systemReason("cannot write") : "";
  }
  // A regular file, new or replaced whole: through a temporary file beside
  // the file itself (the end of a chain of links).
  target_ = linkTarget(path);
  const size_t slash = target_.rfind('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // For "out/t.svg" the temporary name is "out/.t.svg.XXXXXX": hidden, and in the same folder, so
  // the rename never crosses file systems; mkstemp fills in the X's.
  std::string temp = folderOf(target_) + "/." + base + ".XXXXXX";
  fd_ = ::mkstemp(&temp[0]);
  if (fd_ < 0) return systemReason("cannot write");
  // Set only once mkstemp has created the file, so the destructor unlinks nothing this object did
  // not create.
  replace_ = true;
  temp_ = temp;
  // The mode a new file gets from the umask, or the mode of the file
  // replaced.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // umask can be read only by setting it, so it is put back at once; a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp creates the file with mode 0600, so without this a replaced file would lose its
  // permissions.
  if (::fchmod(fd_, mode) != 0) return systemReason("cannot write");
  return "";
}

bool OutputStream::write(const char* data, size_t size) {
  // After a failure, every later write is refused, so error_ keeps the first error for commit.
  if (failed_ || fd_ < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    // A write interrupted by a signal before writing anything is retried; a short write resumes at
    // the first unwritten byte.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed_ = true;
      error_ = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string OutputStream::commit() {
  if (fd_ < 0) return "cannot write: not open";
  // The bytes are synced before the rename, so the name never points at data that is not on disk;
  // standard output and written-through files skip this.
  if (!failed_ && replace_ && ::fsync(fd_) != 0) {
    failed_ = true;
    error_ = errno;
  }
  if (fd_ != STDOUT_FILENO) {
    // close can report a delayed write error; it is recorded only when nothing failed before.
    if (::close(fd_) != 0 && !failed_) {
      failed_ = true;
      error_ = errno;
    }
    fd_ = -1;
  }
  // rename replaces the target in one step, so readers see either the old file or the whole new
  // one.
  if (!failed_ && replace_ && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    failed_ = true;
    error_ = errno;
  }
  if (!failed_) {
    temp_.clear();  // renamed: nothing to remove
    return "";
  }
  // errno is restored from the first failure, giving, for example, "cannot write: File too large".
  errno = error_;
  return systemReason("cannot write");
}
