// Tests of the output writer: a regular file whole or not at all, links
// kept, FIFOs written through, inputs refused by identity.
#include "app/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder from mkdtemp, removed with everything in it afterwards, so
// entries() counts only what the test made.
class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the X's in place, so the template must be a writable array rather than a
    // literal.
    char tmpl[] = "/tmp/vurn_output_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The names in the folder: no temporary file may be left.
  size_t entries() const {
    // directory_iterator also lists hidden names, so a leftover ".name.XXXXXX" temporary file is
    // counted.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  fs::path dir_;
};

TEST_F(OutputFile, NewAndReplacedFilesAreWrittenWholeKeepingTheirMode) {
  EXPECT_EQ(writeOutputFile(at("new.tsv"), "a\tb\n"), "");
  EXPECT_EQ(read(at("new.tsv")), "a\tb\n");
  write(at("old.tsv"), "old text that is longer\n");
  ::chmod(at("old.tsv").c_str(), 0640);
  EXPECT_EQ(writeOutputFile(at("old.tsv"), "new\n"), "");
  EXPECT_EQ(read(at("old.tsv")), "new\n");
  struct stat st;
  ASSERT_EQ(::stat(at("old.tsv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Two entries: new.tsv and old.tsv, with no temporary file left.
  EXPECT_EQ(entries(), 2u);
}

TEST_F(OutputFile, ALinkIsKeptAndTheFileItNamesReplaced) {
  write(at("target.svg"), "old");
  // A relative link target, which writeOutputFile resolves against the link's own folder.
  fs::create_symlink("target.svg", at("link.svg"));
  EXPECT_EQ(writeOutputFile(at("link.svg"), "new"), "");
  EXPECT_TRUE(fs::is_symlink(at("link.svg")));
  EXPECT_EQ(read(at("target.svg")), "new");
}

TEST_F(OutputFile, AFifoIsWrittenThroughNotReplaced) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for writing blocks until a reader opens it, so the reader runs in its own
  // thread.
  std::thread reader([&] { got = read(at("pipe")); });
  EXPECT_EQ(writeOutputFile(at("pipe"), "through the pipe\n"), "");
  reader.join();
  EXPECT_EQ(got, "through the pipe\n");
  // Still a FIFO: it was written through, not renamed over.
  EXPECT_TRUE(fs::is_fifo(at("pipe")));
}

// A write that fails half way (here the file-size limit, as a full disk
// would) leaves the old file as it was and no temporary file behind.
TEST_F(OutputFile, AFailedWriteLeavesTheOldFileWhole) {
  write(at("keep.svg"), "the picture of yesterday");
  rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, write fails with EFBIG instead.
  void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
  // The soft limit of 1000 bytes is below the 5000 bytes written; the hard limit is unchanged, so
  // the old limits can be restored.
  rlimit small{1000, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string why = writeOutputFile(at("keep.svg"), std::string(5000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(why, "cannot write: File too large");
  EXPECT_EQ(read(at("keep.svg")), "the picture of yesterday");
  // Only keep.svg remains, because the stream's destructor removed the temporary file.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFile, ChecksBeforeTheWork) {
  write(at("data.gen"), "x");
  // The hard link shares data.gen's inode, so it is refused by identity, and the message names the
  // input's path.
  fs::create_hard_link(at("data.gen"), at("other.svg"));
  fs::create_symlink("data.gen", at("link.svg"));
  fs::create_directory(at("folder"));
  InputFiles inputs;
  inputs.add(at("data.gen"));
  inputs.add("-");
  inputs.add(at("missing.tbi"));
  EXPECT_EQ(checkOutputPath(at("data.gen"), inputs),
            "is one of the run's input files, which it would overwrite");
  EXPECT_EQ(checkOutputPath(at("other.svg"), inputs),
            "is the input file " + at("data.gen") + ", which it would overwrite");
  // Caught because stat follows the symbolic link to data.gen's inode.
  EXPECT_EQ(checkOutputPath(at("link.svg"), inputs),
            "is the input file " + at("data.gen") + ", which it would overwrite");
  EXPECT_EQ(checkOutputPath(at("folder"), inputs), "is a folder");
  EXPECT_EQ(checkOutputPath(at("nowhere/x.svg"), inputs),
            "cannot write in " + at("nowhere") + ": No such file or directory");
  // missing.tbi does not exist, so it is caught by equal names alone.
  EXPECT_EQ(checkOutputPath(at("missing.tbi"), inputs),
            "is one of the run's input files, which it would overwrite");
  EXPECT_EQ(checkOutputPath(at("fresh.svg"), inputs), "");
  EXPECT_EQ(checkOutputPath("-", inputs), "");
  EXPECT_EQ(checkOutputPath("", inputs), "give a file name");
}

}  // namespace
