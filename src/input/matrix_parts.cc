// Reading a large genotype matrix on several cores.
//
// The matrix is cut at guessed places: from an offset, the end of the next
// line's last token is taken for the place where a row (or, after a comma,
// a population's label) starts.  Each part after the first is read on a
// core of its own from its guessed place into a record of its own, with
// allele numbers of its own, up to the first place at or beyond the next
// part's start.  The first core reads from the matrix's start; on reaching a
// part's start it checks that it stands exactly there, before the kind of
// item the part assumed.  Only then is the part's reading the very reading
// one core would have done, and its counts, labels and rows are added (its
// allele numbers renumbered in order of first appearance) and reading goes
// on from where the part stopped.  A part whose guess was wrong (rows that
// span lines, labels holding line ends), or that met a fault, is read again
// by the first core: every fault is found and worded by the same reading
// from start to end, and a file that cannot be cut is read as before.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include <unistd.h>

#include "base/cores.h"
#include "input/matrix_walk.h"

namespace {

// A part is worth a thread when reading it (several milliseconds) takes far
// longer than starting a thread and adding its counts (well under one for a
// record of 99 populations and 99 loci).
constexpr uint64_t kMinPartBytes = uint64_t{8} << 20;
// The farthest past a guessed offset that a line end is looked for: a
// matrix whose rows are longer (250,000 diploid loci) is read on one core.
constexpr uint64_t kLookBytes = uint64_t{1} << 20;
// The most parts: the first core adds the parts one after another, and
// more cores than this gain little against the disk.
constexpr unsigned kMaxParts = 8;

std::vector<uint64_t> testGuesses;
uint64_t partsAdded = 0;

struct Part {
  MatrixPlace start;         // the guessed place, where its reading begins
  uint64_t stopAt = kNoStop;  // the next part's start
  DataInput source;          // the whole input, as it stood before any part
  int32_t npops = 0, nloci = 0;
  // What its reading left, once its thread has ended:
  WalkEnd end = WalkEnd::Fault;
  WalkState w;
  uint64_t stoppedAt = 0;  // the place where it stopped
  uint64_t itemAt = 0;     // the start of its last item
  Token token;             // its last token
  SampleDataPtr rec;  // populations p counted in row p + 1
  std::unique_ptr<uint8_t[][256]> numbers;
  std::vector<int64_t> individuals;
  std::thread thread;
  std::atomic<bool> cancel{false};  // set when its reading is not wanted
};

// Reads the part on the calling thread; a part that cannot be read (memory)
// ends as a fault, and is read again by the first core.
void readPart(Part& part, const FormatSettings& format) noexcept {
  try {
    part.rec = makeSampleData();
    if (!part.rec || !setDimensions(*part.rec, part.npops + 1, part.nloci)) return;
    part.numbers.reset(new (std::nothrow) uint8_t[part.nloci + 1][256]());
    std::unique_ptr<int32_t*[]> rows(new (std::nothrow) int32_t*[part.nloci + 1]());
    std::unique_ptr<unsigned char[]> buffer;
    if (part.source.fd >= 0) buffer.reset(new (std::nothrow) unsigned char[kInputBufferSize]);
    if (!part.numbers || !rows || (part.source.fd >= 0 && !buffer)) return;
    clearAlleleNumbers(part.numbers.get(), part.nloci, format);
    part.individuals.assign(static_cast<size_t>(part.npops) + 1, 0);
    ReadOutcome outcome;
    ReaderState r;
    openInputAt(r.in, part.source, buffer.get(), part.start.offset);
    r.rec = part.rec.get();
    r.outcome = &outcome;
    r.placeFaults = false;
    MatrixState m{r, format, *part.rec, part.npops, 1, part.individuals.data(),
                  part.numbers.get(), rows.get()};
    part.w.next = part.start.next;
    part.end = walkMatrix(m, part.w, part.stopAt, &part.cancel);
    if (r.in.ioError) part.end = WalkEnd::Fault;
    part.stoppedAt = offsetOf(r.in, r.in.p);
    part.itemAt = r.in.itemAt;
    part.token = r.token;
  } catch (...) {
    part.end = WalkEnd::Fault;
  }
}

// Bytes of `in` from `offset` into `to` (at most `n`); 0 at the end.
size_t bytesAt(const DataInput& in, uint64_t offset, unsigned char* to, size_t n) {
  if (in.fd < 0) {
    if (offset >= in.size) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, in.size - offset));
    std::memcpy(to, in.origin + offset, n);
    return n;
  }
  for (;;) {
    const ssize_t got = ::pread(in.fd, to, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

// The first place in [from, limit) that looks like the start of a row or a
// label: just after the last token of a line, unless that token ends with
// the matrix's closing ';'.  What follows a token ending with ',' is taken
// for a population's label, anything else for a row.
bool guessPlace(const DataInput& in, uint64_t from, uint64_t limit, MatrixPlace& at) {
  limit = std::min(limit, from + kLookBytes);
  unsigned char chunk[1 << 14];
  uint64_t last = kNoStop;  // the last byte that is no blank
  unsigned char lastByte = 0;
  for (uint64_t offset = from; offset < limit;) {
    const size_t got = bytesAt(in, offset, chunk,
                               static_cast<size_t>(std::min<uint64_t>(sizeof chunk, limit - offset)));
    if (got == 0) return false;
    for (size_t i = 0; i < got; ++i) {
      const unsigned char c = chunk[i];
      if (c == '\n' && last != kNoStop && lastByte != ';') {
        at.offset = last + 1;
        at.next = lastByte == ',' ? MatrixNext::Label : MatrixNext::Row;
        return true;
      }
      if (!isBlank(c)) {
        last = offset + i;
        lastByte = c;
      }
    }
    offset += got;
  }
  return false;
}

// The parts after the first for the matrix whose first label `m.r.in`
// stands before: none for a small matrix, a source that cannot be read at
// any offset (a pipe), one core, or a record whose copies would take much
// memory against the bytes they save reading.
std::vector<std::unique_ptr<Part>> planParts(const MatrixState& m) {
  std::vector<std::unique_ptr<Part>> parts;
  const DataInput& in = m.r.in;
  if ((in.fd >= 0 && !in.rereadable) || in.size == 0) return parts;
  const uint64_t from = offsetOf(in, in.p);
  if (from >= in.size) return parts;
  std::vector<uint64_t> guesses = testGuesses;
  if (guesses.empty()) {
    const uint64_t bytes = in.size - from;
    const uint64_t n = std::min<uint64_t>(
        {usableCores(), kMaxParts, bytes / kMinPartBytes});
    if (n < 2) return parts;
    // A part's record has the layout of the whole record.
    const uint64_t recordBytes = (uint64_t(m.npops) + 2) * uint64_t(m.d.nloci + 1) *
                                 uint64_t(kFirstAlleleRoom) * sizeof(int32_t);
    if (recordBytes > bytes / n / 4) return parts;
    for (uint64_t i = 1; i < n; ++i) guesses.push_back(from + bytes / n * i);
  }
  for (size_t i = 0; i < guesses.size(); ++i) {
    const uint64_t guess = std::max(guesses[i], from);
    const uint64_t limit = i + 1 < guesses.size() ? guesses[i + 1] : in.size;
    MatrixPlace at;
    if (guess >= limit || !guessPlace(in, guess, limit, at)) continue;
    if (!parts.empty() && at.offset <= parts.back()->start.offset) continue;
    auto part = std::make_unique<Part>();
    part->start = at;
    part->source = in;
    part->npops = m.npops;
    part->nloci = m.d.nloci;
    if (!parts.empty()) parts.back()->stopAt = at.offset;
    parts.push_back(std::move(part));
  }
  return parts;
}

// Adds a part's reading to the record read so far, which stands at the
// part's start: its allele numbers take the record's numbers, the new ones
// the next free numbers in the order the part first met them, which is
// their order of first appearance in the whole matrix.  Returns false, with
// nothing counted, when the rows would pass the matrix's limit or memory
// cannot hold the new allele numbers: the first core then reads the part.
bool addPart(MatrixState& m, WalkState& w, const Part& part) {
  if (part.w.total > maxMatrixRows(m.f) - w.total) return false;
  SampleData& d = m.d;
  const SampleData& pd = *part.rec;
  // The part's allele characters by their numbers there, and their numbers
  // in the record: allocated before anything changes.
  std::unique_ptr<unsigned char[]> charTable(
      new (std::nothrow) unsigned char[static_cast<size_t>(d.nloci + 1) * 256]());
  std::unique_ptr<int[]> numberTable(new (std::nothrow) int[256]());
  if (!charTable || !numberTable) return false;
  unsigned char* chars = charTable.get();
  int* number = numberTable.get();
  auto charOf = [&](int l, int k) -> unsigned char& { return chars[size_t(l) * 256 + size_t(k)]; };
  for (int l = 1; l <= d.nloci; ++l) {
    int added = 0;
    for (int c = 0; c < 256; ++c)
      if (const int k = part.numbers[l][c]; k != 0 && k != kUnseen) {
        charOf(l, k) = static_cast<unsigned char>(c);
        added += m.alleleNumber[l][c] == kUnseen;
      }
    if (!makeAlleleRoom(d, l, d.nAlleles[l] + added)) return false;
  }
  const int64_t base = w.npopsRead;  // the part's population 0 is this one
  for (int l = 1; l <= d.nloci; ++l) {
    const int n = pd.nAlleles[l];
    for (int k = 1; k <= n; ++k) {
      const unsigned char c = charOf(l, k);
      if (m.alleleNumber[l][c] == kUnseen) {
        m.alleleNumber[l][c] = static_cast<uint8_t>(++d.nAlleles[l]);
      }
      number[size_t(k)] = m.alleleNumber[l][c];
    }
    for (int b = 0; b <= pd.npops; ++b) {
      const int row = b == 0 ? 0 : rowOf(m, base + b - 1);
      const int32_t* from = pd.count[b][l];
      int32_t* to = d.count[row][l];
      for (int k = 1; k <= n; ++k) to[number[size_t(k)]] += from[k];
    }
  }
  const int64_t read = std::min<int64_t>(part.w.npopsRead, m.npops);
  for (int64_t p = 0; p <= read; ++p) {
    const int64_t whole = base + p;
    if (whole < 1 || whole > m.npops) continue;
    m.individuals[whole] += part.individuals[size_t(p)];
    if (p >= 1) std::memcpy(d.popLabel[whole], pd.popLabel[p + 1], LABELSIZE);
  }
  w.npopsRead += part.w.npopsRead;
  w.total += part.w.total;
  w.next = part.w.next;
  return true;
}

// Ends every part's thread, however reading ends.
struct PartThreads {
  std::vector<std::unique_ptr<Part>>& parts;
  ~PartThreads() {
    for (auto& part : parts)
      if (part) part->cancel.store(true, std::memory_order_relaxed);
    for (auto& part : parts)
      if (part && part->thread.joinable()) part->thread.join();
  }
};

}  // namespace

WalkEnd readMatrixRows(MatrixState& m, WalkState& w) {
  std::vector<std::unique_ptr<Part>> parts = planParts(m);
  if (parts.empty()) return walkMatrix(m, w, kNoStop, nullptr);
  PartThreads threads{parts};
  for (auto& part : parts) {
    try {
      part->thread = std::thread(readPart, std::ref(*part), std::cref(m.f));
    } catch (...) {
      part->end = WalkEnd::Fault;  // no thread: read on this core
    }
  }
  for (size_t i = 0;; ++i) {
    const uint64_t stop = i < parts.size() ? parts[i]->start.offset : kNoStop;
    const WalkEnd e = walkMatrix(m, w, stop, nullptr);
    if (e != WalkEnd::Stopped) return e;
    Part& part = *parts[i];
    const MatrixPlace here{offsetOf(m.r.in, m.r.in.p), w.next};
    // A part that guessed wrong is not waited for.
    if (!(here == part.start)) part.cancel.store(true, std::memory_order_relaxed);
    if (part.thread.joinable()) part.thread.join();
    const bool read = part.end == WalkEnd::Stopped || part.end == WalkEnd::MatrixEnded;
    if (here == part.start && read && addPart(m, w, part)) {
      ++partsAdded;
      seekInput(m.r.in, part.stoppedAt);
      m.r.in.itemAt = part.itemAt;
      m.r.token = part.token;
      if (part.end == WalkEnd::MatrixEnded) return WalkEnd::MatrixEnded;
    }
    parts[i].reset();  // its memory is no longer needed
  }
}

void setMatrixPartsForTests(std::vector<uint64_t> guesses) { testGuesses = std::move(guesses); }
uint64_t matrixPartsAddedForTests() { return partsAdded; }
