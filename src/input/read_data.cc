// Choosing the reader for a data file.
#include "input/read_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <htslib/hfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

#include "input/count_builder.h"
#include "input/count_table_reader.h"
#include "input/nexus_reader.h"
#include "input/data_input.h"
#include "input/fstat_reader.h"
#include "input/genepop_reader.h"
#include "input/line_reader.h"
#include "input/population_map.h"

namespace {

// Bytes looked at to tell a format.
constexpr size_t kDetectBytes = size_t{64} << 10;

unsigned char buffer[kInputBufferSize];

// Reads `in` (set up over the file, nothing consumed yet) with the reader
// of the named or detected format.  VCF is read by htslib from the name.
// With a sink, VCF and count tables hand their loci to it as they are read
// (streamed); every other format fills `rec`.
ReadOutcome dispatch(DataInput& in, const char* name, const ReadOptions& o,
                     SampleData& rec, LocusSink* sink) {
  DataFormat f = o.format;
  // Every text format, NEXUS too, may start with a byte-order mark.
  if (f != DataFormat::Vcf) skipByteOrderMark(in);
  if (f == DataFormat::Auto) {
    ensureBytes(in, kDetectBytes);
    const size_t have = static_cast<size_t>(in.end - in.p);
    std::string why;
    f = detectDataFormat(in.p, have, in.atEnd, &why);
    if (f == DataFormat::Auto) return faultAt(0, 0, why);
  }
  // An option for VCF files given with another is a mistake, not a choice
  // to ignore: the sites or samples it names would be read all the same.
  if (f != DataFormat::Vcf)
    if (const std::string given = o.vcf.firstGiven(); !given.empty())
      return faultAt(0, 0, given + " applies to VCF and BCF files only, and this is a " +
                               dataFormatName(f) + " file");
  // A population map is for formats that name their individuals.
  PopulationMap map;
  const bool mapped = !o.vcf.popmap.empty();
  if (mapped) {
    if (f != DataFormat::Genepop && f != DataFormat::Structure)
      return faultAt(0, 0, std::string("--popmap places individuals by name, and a ") + dataFormatName(f) +
                               " file does not name its individuals");
    if (auto fault = readPopulationMap(o.vcf.popmap, map)) return *fault;
  }
  switch (f) {
    case DataFormat::Auto:
    case DataFormat::Nexus: {
      ReadOutcome r = readNexus(in, name, rec, nullptr);
      // The dialogue's words for it ("not a nexus format file!WORD") are
      // fixed; here the format was named on the command line.
      if (!r.ok && r.fault.kind == FaultKind::NotNexus) {
        const std::string first = r.fault.text;
        r.fault.kind = FaultKind::Described;
        r.fault.text = "the file does not begin with #NEXUS, as a NEXUS file does (its first "
                       "word is \"" + first + "\"): leave out --format nexus to tell the "
                       "format from the content";
      }
      return r;
    }
    case DataFormat::Genepop:
      return readGenepop(in, rec, mapped ? &map : nullptr, o.vcf.forceSamples);
    case DataFormat::Fstat:
      return readFstat(in, rec);
    case DataFormat::Structure:
      return readStructure(in, o.structure, rec, mapped ? &map : nullptr, o.vcf.forceSamples);
    case DataFormat::Counts:
      return sink ? readCountTable(in, *sink) : readCountTable(in, rec);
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

// The VCF reader's overloads as objects that templates can take.
struct {
  template <typename To>
  ReadOutcome operator()(const char* name, const VcfOptions& v, To& to) const {
    return readVcf(name, v, to);
  }
} readVcfPath;
struct {
  template <typename To>
  ReadOutcome operator()(int fd, const char* name, const VcfOptions& v, To& to) const {
    return readVcfFd(fd, name, v, to);
  }
} readVcfFromFd;
struct {
  template <typename To>
  ReadOutcome operator()(hFILE* hf, const char* name, const VcfOptions& v, To& to) const {
    return readVcfHfile(hf, name, v, to);
  }
} readVcfFromHfile;
struct {
  template <typename To>
  ReadOutcome operator()(const unsigned char* data, size_t size, const VcfOptions& v,
                         To& to) const {
    return readVcfBytes(data, size, v, to);
  }
} readVcfFromBytes;

// A VCF or BCF read into the record, or streamed to the sink.
template <typename Source, typename... Args>
ReadOutcome vcfTo(SampleData& rec, LocusSink* sink, Source read, Args... args) {
  return guarded([&] { return sink ? read(args..., *sink) : read(args..., rec); });
}

ReadOutcome readAny(const std::string& file, const ReadOptions& o, SampleData& rec,
                    LocusSink* sink) {
  const bool isStdin = file == "-";
  const std::string shown = shownFileName(file);  // as faults name it
  // Standard input holds one file: a second "-" would find its end (or,
  // for a VCF, a descriptor htslib had closed).
  static std::atomic<bool> stdinTaken{false};
  if (isStdin && stdinTaken.exchange(true))
    return faultAt(0, 0, "standard input can be read only once");
  if (o.format == DataFormat::Vcf)
    return vcfTo(rec, sink, readVcfPath, file.c_str(), o.vcf);
  int fd = STDIN_FILENO;
  struct stat st {};
  if (!isStdin) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return openFault(file, errno);
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return openFault(file, error);
    }
  }
  const bool regular = !isStdin && S_ISREG(st.st_mode);
  DataInput in;
  openInputFile(in, fd, buffer, regular);
  ReadOutcome r;
  if (regular && startsGzipped(in)) {
    // A gzipped (or bgzipped) file: a VCF or BCF one is read by htslib
    // itself, any other format through htslib's BGZF, told from the text.
    if (!openCompressedInput(in, fd, buffer)) {
      ::close(fd);
      return faultAt(0, 0, "the gzipped file could not be opened");
    }
    if (o.format == DataFormat::Auto) {
      ensureBytes(in, kDetectBytes);
      if (showsVcf(in.p, static_cast<size_t>(in.end - in.p))) {
        closeCompressedInput(in);
        // The decompressing stream moved the shared offset: htslib reads
        // from the start.
        if (::lseek(fd, 0, SEEK_SET) != 0) {
          const int error = errno;
          ::close(fd);
          return openFault(file, error);
        }
        return vcfTo(rec, sink, readVcfFromFd, fd, file.c_str(), o.vcf);
      }
    }
  } else if (o.format == DataFormat::Auto) {
    // The file is opened once: a pipe, a FIFO or standard input cannot be
    // opened again to be read from its start.
    if (regular) {
      // Read without moving the descriptor (pread): htslib reads it next.
      ensureBytes(in, kDetectBytes);
      if (showsVcf(in.p, static_cast<size_t>(in.end - in.p)))
        return vcfTo(rec, sink, readVcfFromFd, fd, file.c_str(), o.vcf);
    } else {
      // A pipe is looked at through htslib's stream over it; for any other
      // format the bytes that stream took go first into the input.
      const int copy = ::dup(fd);
      hFILE* hf = copy < 0 ? nullptr : hdopen(copy, "r");
      if (!hf) {
        const int error = errno;
        if (copy >= 0) ::close(copy);
        if (!isStdin) ::close(fd);
        return openFault(file, error);
      }
      unsigned char mark[kVcfMarkBytes];
      const ssize_t got = hpeek(hf, mark, sizeof mark);
      if (got > 0 && showsVcf(mark, static_cast<size_t>(got))) {
        if (!isStdin) ::close(fd);
        return vcfTo(rec, sink, readVcfFromHfile, hf, static_cast<const char*>(nullptr), o.vcf);
      }
      // hFILE's buffer is declared in hfile.h; what it holds was peeked.
      const size_t held = static_cast<size_t>(hf->end - hf->begin);
      const ssize_t moved = held > 0 ? hread(hf, buffer, held) : 0;
      hclose_abruptly(hf);
      if (got < 0 || moved < 0) {
        const int error = errno;
        if (!isStdin) ::close(fd);
        return readFault(shown, error);
      }
      in.end = buffer + moved;
    }
  }
  r = guarded([&] { return dispatch(in, shown.c_str(), o, rec, sink); });
  closeCompressedInput(in);
  if (in.ioError && !r.ok && r.fault.kind != FaultKind::CannotOpen)
    r.fault = readFault(shown, in.osError).fault;
  if (!isStdin) ::close(fd);
  return r;
}

ReadOutcome readBytesAny(const unsigned char* data, size_t size, const ReadOptions& o,
                         SampleData& rec, LocusSink* sink) {
  DataFormat f = o.format;
  if (f == DataFormat::Auto) {
    std::string why;
    f = detectDataFormat(data, std::min(size, kDetectBytes), size <= kDetectBytes, &why);
    if (f == DataFormat::Auto) return faultAt(0, 0, why);
  }
  if (f == DataFormat::Vcf) return vcfTo(rec, sink, readVcfFromBytes, data, size, o.vcf);
  DataInput in;
  openInputBytes(in, data, size);
  ReadOptions forced = o;
  forced.format = f;
  return guarded([&] { return dispatch(in, "data", forced, rec, sink); });
}

}  // namespace

ReadOutcome readData(const std::string& file, const ReadOptions& o, SampleData& rec) {
  return readAny(file, o, rec, nullptr);
}

ReadOutcome readDataStreaming(const std::string& file, const ReadOptions& o, SampleData& rec,
                              LocusSink& sink) {
  return readAny(file, o, rec, &sink);
}

ReadOutcome readDataFromBytes(const unsigned char* data, size_t size, const ReadOptions& o,
                              SampleData& rec) {
  return readBytesAny(data, size, o, rec, nullptr);
}

ReadOutcome readDataFromBytesStreaming(const unsigned char* data, size_t size,
                                       const ReadOptions& o, SampleData& rec, LocusSink& sink) {
  return readBytesAny(data, size, o, rec, &sink);
}
