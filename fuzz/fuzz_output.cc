// libFuzzer target for the output writer: the first bytes set up what the
// path to write already is (nothing, a file, a link to a file, a dangling
// link, a folder, a name in a missing folder, another name of an input),
// whether the write is cut short by the file-size limit (as a full disk
// would), and the rest is the text written.  Whatever happens, the path
// holds either the whole new text or exactly what it held before, a link
// stays a link, an input is never written, and no temporary file is left.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/output_file.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz_output: %s\n", what.c_str());
  std::abort();
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int state = data[0] % 7;
  // 0: no limit; otherwise the file-size limit in bytes, 16 at a time.
  const rlim_t cut = static_cast<rlim_t>(data[1] % 32) * 16;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  char tmpl[] = "/tmp/fuzz_output_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 0;
  const fs::path dir = tmpl;
  const fs::path target = dir / "out.tsv";
  const fs::path other = dir / "old.tsv";
  const std::string old = "what the file held before\n";
  InputFiles inputs;
  inputs.add((dir / "data.gen").string());
  writeFile(dir / "data.gen", "the data\n");
  fs::path path = target;
  switch (state) {
    case 0: break;
    case 1: writeFile(target, old); break;
    case 2:
      writeFile(other, old);
      fs::create_symlink("old.tsv", target);
      break;
    case 3: fs::create_symlink("nowhere.tsv", target); break;
    case 4: fs::create_directory(target); break;
    case 5: path = dir / "missing" / "out.tsv"; break;
    case 6: fs::create_hard_link(dir / "data.gen", target); break;
  }
  const std::string checked = checkOutputPath(path.string(), inputs);
  if (state == 6 && checked.empty()) fault("an input passed the check");
  if ((state == 4 || state == 5) && checked.empty()) fault("a folder or missing folder passed");
  std::string why = "not written";
  if (checked.empty()) {
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    if (cut > 0) {
      rlimit small{cut, saved.rlim_max};
      setrlimit(RLIMIT_FSIZE, &small);
    }
    why = writeOutputFile(path.string(), text);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    if (cut > 0 && text.size() > cut && why.empty()) fault("a cut write was reported whole");
  }
  // The file the path ends at: the link's target for a link.
  const fs::path written = state == 2 ? other : state == 3 ? dir / "nowhere.tsv" : target;
  if (why.empty()) {
    if (readFile(written) != text) fault("the written file differs from the text");
  } else if (state == 1 || state == 2) {
    if (readFile(written) != old) fault("a failed write changed the old file");
  } else if (state != 4 && state != 6 && fs::exists(written)) {
    fault("a failed write left a file");
  }
  if ((state == 2 || state == 3) && !fs::is_symlink(target)) fault("a link was replaced");
  if (readFile(dir / "data.gen") != "the data\n") fault("an input was written");
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') fault("a temporary file was left");
  fs::remove_all(dir);
  return 0;
}
