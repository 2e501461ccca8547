// The NEXUS reader: opening the file, and the header of its vurndata block
// (header word, block name, dimensions, format command and locus labels)
// before the genotype matrix.  A strict single-pass reader: the words come
// in one fixed order and the first deviation is reported.
#include "input/nexus_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "input/nexus_reader_state.h"

namespace {

// Reads a token into the token buffer; a failed read keeps its old text.
// Returns false (after the message) only for a token too long to accept.
bool nextToken(ReaderState& r) {
  if (readToken(r.in, r.token) == ReadStatus::TooLong)
    return fail(r, FaultKind::TextTooLong, r.token.text);
  return true;
}

// Reads a token and refuses anything but `keyword` as incorrect input.
bool expectKeyword(ReaderState& r, const char* keyword) {
  if (!nextToken(r)) return false;
  if (!tokenIs(r.token, keyword))
    return fail(r, FaultKind::IncorrectInput, r.token.text);
  return true;
}

// Removes a token's last character, keeping at most `keep` characters of
// its text.  The shortened token is what the buffer holds from then on, so
// its last character is the one before: a later read that finds nothing
// leaves it to be tested.
void dropLastChar(Token& t, size_t keep) {
  if (t.len == 0) return;
  t.len -= 1;
  if (t.len == 0)
    t.last = 0;
  else if (t.len < LABELSIZE)
    t.last = static_cast<unsigned char>(t.text[t.len - 1]);
  else
    t.last = t.beforeLast;
  size_t n = t.len < keep ? t.len : keep;
  t.text[n] = '\0';
}

// A key field: blanks skipped, then the text up to "=".  It goes into the
// token buffer like a token, so when the file ends just after a command the
// next keyword test quotes the last key read.  A failed read leaves it empty.
void readKeyField(ReaderState& r) {
  skipBlanks(r.in);
  Token& t = r.token;
  readDelimitedText(r.in, '=', t.text);
  t.len = std::strlen(t.text);
  t.last = t.len > 0 ? static_cast<unsigned char>(t.text[t.len - 1]) : 0;
}

// Refuses an integer that is too long or out of the 32-bit range.
bool checkInteger(ReaderState& r, const IntRead& n) {
  if (n.status == IntStatus::TooLong)
    return fail(r, FaultKind::NumberTooLong, n.written);
  if (n.status == IntStatus::OutOfRange)
    return fail(r, FaultKind::NumberOutOfRange, n.written);
  return true;
}

// When `n` was read as octal and a decimal digit 8 or 9 follows it, which
// octal stops before ("08" is 0, then 8): words that say so.
std::string octalHint(DataInput& in, const IntRead& n) {
  const std::string written = n.written;
  const size_t first = written.find_first_not_of("+-");
  if (first == std::string::npos || written[first] != '0' || written.size() > first + 1 + 14 ||
      (first + 1 < written.size() && (written[first + 1] == 'x' || written[first + 1] == 'X')))
    return "";
  ensureBytes(in, 16);
  std::string rest;
  for (const unsigned char* q = in.p; q != in.end && *q >= '0' && *q <= '9' && rest.size() < 15;
       ++q)
    rest += static_cast<char>(*q);
  if (rest.empty() || (rest[0] != '8' && rest[0] != '9')) return "";
  return "a number that starts with 0 is octal: " + written + rest + " is read as " +
         std::to_string(n.value) + ", then " + rest + "; write it without the leading 0";
}

// The dimensions command after its keyword: npops and nloci, each once, in
// either order, each at least 1; then the one closing character.  Lays out
// the record for them.
bool readDimensions(ReaderState& r) {
  int32_t npops = 0, nloci = 0;
  bool seenPops = false, seenLoci = false;
  for (int i = 0; i < 2; ++i) {
    readKeyField(r);
    const char* key = r.token.text;
    bool pops = std::strcmp(key, "npops") == 0;
    if (!pops && std::strcmp(key, "nloci") != 0)
      return fail(r, FaultKind::IncorrectInput, key);
    bool& seen = pops ? seenPops : seenLoci;
    if (seen) return fail(r, FaultKind::DimensionTwice, key);
    seen = true;
    IntRead n = readInteger(r.in);
    if (!checkInteger(r, n)) return false;
    if (n.status != IntStatus::Got)
      return fail(r, FaultKind::DimensionNotNumber, key);
    if (n.value < 1) {
      const std::string hint = octalHint(r.in, n);
      fail(r, FaultKind::DimensionRange, key, n.value);
      r.outcome->fault.hint = hint;
      return false;
    }
    (pops ? npops : nloci) = n.value;
  }
  // Files within the fixed record's room keep its room for alleles; larger
  // ones start smaller and grow a locus when it needs to.
  const bool small = npops < kFirstPopRoom && nloci < kFirstLocusRoom;
  // Beyond that room, dimensions that the rest of a file of known size
  // cannot hold are refused before memory is laid out for them: a locus
  // takes at least 3 bytes among the labels ("1a,") and each population a
  // row of at least one byte per locus.
  if (!small && r.in.size > 0) {
    const double need = 3.0 * nloci + static_cast<double>(npops) * nloci;
    if (need > static_cast<double>(r.in.size))
      return fail(r, FaultKind::TooShortForDimensions,
                  std::to_string(npops) + " populations and " + std::to_string(nloci) + " loci",
                  static_cast<int64_t>(r.in.size));
  }
  if (!setDimensions(*r.rec, npops, nloci, small ? kFirstAlleleRoom : 8))
    return fail(r, FaultKind::OutOfMemory,
                std::to_string(npops) + " populations and " + std::to_string(nloci) +
                    " loci");
  readNextChar(r.in);  // the ";" that closes the command, whatever it is
  return true;
}

// The format command after its keyword: the ploidy word and the key=value
// pairs up to the one whose value ends with ";".
bool readFormat(ReaderState& r, FormatSettings& f) {
  if (!nextToken(r)) return false;
  if (tokenIs(r.token, "haploid")) {
    f.ploidy = Ploidy::Haploid;
  } else if (tokenIs(r.token, "diploid")) {
    f.ploidy = Ploidy::Diploid;
  } else {
    return fail(r, FaultKind::IncorrectInput, r.token.text);
  }
  Token value;  // separate from the token buffer, which keeps the key
  for (bool last = false; !last;) {
    readKeyField(r);
    const char* key = r.token.text;
    bool missing = std::strcmp(key, "missing") == 0;
    bool separator = std::strcmp(key, "separator") == 0;
    if (!missing && !separator && std::strcmp(key, "datapoint") != 0)
      return fail(r, FaultKind::IncorrectInput, key);
    if (readToken(r.in, value) == ReadStatus::TooLong)
      return fail(r, FaultKind::TextTooLong, value.text);
    if (value.len > 0 && value.last == ';') {
      last = true;
      dropLastChar(value, LABELSIZE - 1);
    }
    unsigned char symbol = tokenChar(value, 0);
    if (missing) {
      f.missingSymbol = symbol;
      f.missingGiven = true;
    } else if (separator) {
      f.separatorSymbol = symbol;
      f.separatorGiven = true;
    }
  }
  // A diploid command without a separator is refused at the first genotype,
  // where the separator is first needed: a fault later in the header (a ";"
  // that ended the command early) has its own message first.
  return true;
}

// The locus-label command after its keyword: "1 label, 2 label, ... n label;".
bool readLocusLabels(ReaderState& r) {
  SampleData& d = *r.rec;
  int32_t index = 0;  // quoted when the file ends before the first index
  for (int l = 1; l <= d.nloci; ++l) {
    IntRead n = readInteger(r.in);
    if (!checkInteger(r, n)) return false;
    if (n.status == IntStatus::Got || n.status == IntStatus::NoDigits)
      index = n.value;
    const uint64_t indexAt = r.in.itemAt;
    if (!nextToken(r)) return false;
    if (index != l) return failAt(r, indexAt, FaultKind::IncorrectIndex, "", index);
    if (r.token.last == ';' && l < d.nloci)
      return fail(r, FaultKind::TooFewLabels);
    // The label is the token less its last character, normally its "," or
    // ";"; the token buffer holds the shortened text from now on.
    dropLastChar(r.token, LABELSIZE - 2);
    // Only the text: the token buffer's bytes past its end are not kept.
    std::memset(d.locusLabel[l], 0, LABELSIZE);
    std::memcpy(d.locusLabel[l], r.token.text, std::strlen(r.token.text));
  }
  return true;
}

bool readDataBlock(ReaderState& r, ReadProgress* progress) {
  // A first word of any length that is not the header word means the file
  // is no NEXUS file, binary data and NUL bytes included.
  if (readToken(r.in, r.token) == ReadStatus::TooLong ||
      !tokenIs(r.token, "#nexus"))
    return fail(r, FaultKind::NotNexus, r.token.text);
  if (progress) progress->headerAccepted();

  if (!expectKeyword(r, "begin")) return false;
  if (!nextToken(r)) return false;
  if (!tokenIs(r.token, "vurndata;")) {
    dropLastChar(r.token, LABELSIZE - 1);
    return fail(r, FaultKind::BlockType, r.token.text);
  }
  if (progress) progress->blockAccepted();

  FormatSettings format;
  if (!expectKeyword(r, "dimensions") || !readDimensions(r)) return false;
  if (!expectKeyword(r, "format") || !readFormat(r, format)) return false;
  if (!expectKeyword(r, "locusallelelabels") || !readLocusLabels(r))
    return false;
  return readGenotypeMatrix(r, format);
}

}  // namespace

bool failAt(ReaderState& r, uint64_t offset, FaultKind kind, const std::string& text,
            int64_t a, int64_t b) {
  ReadFault& f = r.outcome->fault;
  r.outcome->ok = false;
  if (r.in.ioError) {
    f = readFault(r.fileName, r.in.osError).fault;
    return false;
  }
  f = ReadFault{};
  f.kind = kind;
  f.text = text;
  f.a = a;
  f.b = b;
  if (r.placeFaults) {
    SourcePlace at = placeOf(r.in, offset);
    f.placed = true;
    f.line = at.line;
    f.column = at.column;
  }
  return false;
}

namespace {

// Reads the block from `in`, set up over the source.
ReadOutcome readFrom(ReaderState& r, const char* fileName, SampleData& rec,
                     ReadProgress* progress) {
  ReadOutcome outcome;
  r.rec = &rec;
  r.fileName = fileName;
  r.outcome = &outcome;
  outcome.ok = readDataBlock(r, progress);
  return outcome;
}

// One buffer for reading files, outside the heap; files are read one at a
// time.
unsigned char fileBuffer[kInputBufferSize];

}  // namespace

ReadOutcome readNexus(DataInput& in, const char* fileName, SampleData& rec,
                      ReadProgress* progress) {
  ReaderState r;
  r.in = in;
  ReadOutcome outcome = readFrom(r, fileName, rec, progress);
  in = r.in;
  return outcome;
}

ReadOutcome readNexusBytes(const char* fileName, const unsigned char* data,
                          size_t size, SampleData& rec, ReadProgress* progress) {
  ReaderState r;
  openInputBytes(r.in, data, size);
  return readFrom(r, fileName, rec, progress);
}

ReadOutcome readNexusDescriptor(int fd, const char* fileName, SampleData& rec,
                               ReadProgress* progress) {
  ReaderState r;
  openInputFile(r.in, fd, fileBuffer, false);
  return readFrom(r, fileName, rec, progress);
}

ReadOutcome readNexusFile(const char* fileName, SampleData& rec, ReadProgress* progress) {
  int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
  int error = errno;
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    fd = -1;
  } else if (fd >= 0 && S_ISDIR(st.st_mode)) {
    error = EISDIR;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return openFault(fileName, error);
  ReaderState r;
  openInputFile(r.in, fd, fileBuffer, S_ISREG(st.st_mode));
  ReadOutcome outcome = readFrom(r, fileName, rec, progress);
  ::close(fd);
  return outcome;
}
