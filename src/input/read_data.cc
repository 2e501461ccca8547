// Choosing the reader for a data file.
#include "input/read_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "input/count_builder.h"
#include "input/count_table_reader.h"
#include "input/data_file.h"
#include "input/data_input.h"
#include "input/fstat_reader.h"
#include "input/genepop_reader.h"
#include "input/line_reader.h"

namespace {

// Bytes looked at to tell a format.
constexpr size_t kDetectBytes = size_t{64} << 10;

unsigned char buffer[kInputBufferSize];

// Reads `in` (set up over the file, nothing consumed yet) with the reader
// of the named or detected format.  VCF is read by htslib from the name.
ReadOutcome dispatch(DataInput& in, const char* name, bool isStdin, const ReadOptions& o,
                     SampleData& rec) {
  DataFormat f = o.format;
  // Every text format, NEXUS too, may start with a byte-order mark.
  if (f != DataFormat::Vcf) skipByteOrderMark(in);
  if (f == DataFormat::Auto) {
    ensureBytes(in, kDetectBytes);
    const size_t have = static_cast<size_t>(in.end - in.p);
    std::string why;
    f = detectDataFormat(in.p, have, in.atEnd, &why);
    if (f == DataFormat::Auto) return faultAt(0, 0, why);
    if (f == DataFormat::Vcf && isStdin)
      return faultAt(0, 0, "standard input holds a VCF or BCF file: give --format vcf to read it");
  }
  switch (f) {
    case DataFormat::Auto:
    case DataFormat::Nexus:
      return readNexus(in, name, rec, nullptr);
    case DataFormat::Genepop:
      return readGenepop(in, rec);
    case DataFormat::Fstat:
      return readFstat(in, rec);
    case DataFormat::Structure:
      return readStructure(in, o.structure, rec);
    case DataFormat::Counts:
      return readCountTable(in, rec);
    case DataFormat::Vcf:
      break;
  }
  return ReadOutcome{};  // not reached: VCF is read by name
}

// Runs a reader; a file whose names or counts the memory cannot hold (the
// readers' tables grow with the populations, loci and alleles) is refused
// instead of ending the program.
template <typename Read>
ReadOutcome guarded(Read read) {
  try {
    return read();
  } catch (const CountsTooSparse& t) {
    return faultAt(0, 0, countsTooSparseWords(t));
  } catch (const std::bad_alloc&) {
    ReadOutcome r;
    r.fault.kind = FaultKind::OutOfMemory;
    r.fault.text = "the populations, loci and alleles of this file";
    return r;
  }
}

ReadOutcome cannotOpen(const std::string& file, int error) {
  ReadOutcome r;
  r.fault.kind = FaultKind::CannotOpen;
  r.fault.text = file;
  r.fault.osError = error;
  return r;
}

}  // namespace

ReadOutcome readData(const std::string& file, const ReadOptions& o, SampleData& rec) {
  const bool isStdin = file == "-";
  if (o.format == DataFormat::Vcf)
    return guarded([&] { return readVcf(file.c_str(), o.vcf, rec); });
  int fd = STDIN_FILENO;
  struct stat st {};
  if (!isStdin) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return cannotOpen(file, errno);
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return cannotOpen(file, error);
    }
  }
  DataInput in;
  const bool regular = !isStdin && S_ISREG(st.st_mode);
  openInputFile(in, fd, buffer, regular);
  // A gzipped (or bgzipped) file of a text format is read through htslib's
  // BGZF, its format told from the text; a VCF or BCF one by htslib itself.
  if (regular && startsGzipped(in) && !openCompressedInput(in, fd, buffer)) {
    ::close(fd);
    return faultAt(0, 0, "the gzipped file could not be opened");
  }
  ReadOutcome r;
  if (o.format == DataFormat::Auto) {
    ensureBytes(in, kDetectBytes);
    std::string why;
    const DataFormat f = detectDataFormat(in.p, static_cast<size_t>(in.end - in.p), in.atEnd, &why);
    if (f == DataFormat::Vcf && !isStdin) {
      closeCompressedInput(in);
      ::close(fd);
      return guarded([&] { return readVcf(file.c_str(), o.vcf, rec); });
    }
  }
  r = guarded([&] { return dispatch(in, isStdin ? "-" : file.c_str(), isStdin, o, rec); });
  closeCompressedInput(in);
  if (in.ioError && !r.ok && r.fault.kind != FaultKind::CannotOpen) {
    r.fault = ReadFault{};
    r.fault.kind = FaultKind::ReadFailed;
    r.fault.text = file;
    r.fault.osError = in.osError;
  }
  if (!isStdin) ::close(fd);
  return r;
}

ReadOutcome readDataFromBytes(const unsigned char* data, size_t size, const ReadOptions& o,
                              SampleData& rec) {
  DataFormat f = o.format;
  if (f == DataFormat::Auto) {
    std::string why;
    f = detectDataFormat(data, std::min(size, kDetectBytes), size <= kDetectBytes, &why);
    if (f == DataFormat::Auto) return faultAt(0, 0, why);
  }
  if (f == DataFormat::Vcf) return guarded([&] { return readVcfBytes(data, size, o.vcf, rec); });
  DataInput in;
  openInputBytes(in, data, size);
  ReadOptions forced = o;
  forced.format = f;
  return guarded([&] { return dispatch(in, "data", false, forced, rec); });
}
