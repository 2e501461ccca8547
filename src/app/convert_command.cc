// Converting a data file to a vurndata file.
#include "app/convert_command.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "estimate/analysis.h"
#include "app/command_line.h"
#include "input/nexus_writer.h"

std::string alleleTableName(const std::string& out) {
  const std::string ext = ".nex";
  std::string stem = out;
  if (stem.size() > ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0)
    stem.resize(stem.size() - ext.size());
  return stem + ".alleles.tsv";
}

bool parseByteSize(const std::string& text, uint64_t* bytes) {
  size_t digits = 0;
  uint64_t value = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    const uint64_t d = static_cast<uint64_t>(text[digits] - '0');
    if (value > (UINT64_MAX - d) / 10) return false;
    value = value * 10 + d;
  }
  if (digits == 0 || text.size() > digits + 1) return false;
  int shift = 0;
  if (text.size() == digits + 1) {
    const char unit = text[digits];
    shift = unit == 'k' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : -1;
    if (shift < 0) return false;
  }
  if (value > (UINT64_MAX >> shift)) return false;
  *bytes = value << shift;
  return true;
}

void addConvertOptions(CLI::App& convert, uint64_t& maxSize) {
  convert
      .add_option_function<std::string>(
          "--max-size",
          [&maxSize](const std::string& text) {
            if (!parseByteSize(text, &maxSize))
              throw CLI::ValidationError("--max-size " + text +
                                         ": give a number of bytes, with k, M or G for KiB, MiB "
                                         "or GiB");
          },
          "Refuse to write a vurndata file of more than SIZE bytes (k, M, G: KiB, MiB, GiB; "
          "default 1G)")
      ->type_name("SIZE");
}

namespace {

// A size in bytes, and as a person reads it past a KiB: "31101143732 bytes
// (29.0 GiB)".
std::string sizeWords(uint64_t bytes) {
  std::string words = std::to_string(bytes) + " bytes";
  if (bytes < 1024) return words;
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 5) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, " (%.1f %s)", value, units[unit]);
  return words + text;
}

}  // namespace

int runConvert(const std::string& file, const std::string& out, const ReadOptions& options,
               uint64_t maxSize) {
  LoadedFile f = loadFile(file, options);
  for (const std::string& note : f.outcome.notes)
    std::fprintf(stderr, "vurn: %s: %s\n", f.place.c_str(), note.c_str());
  if (!f.outcome.ok) {
    std::fprintf(stderr, "vurn: %s: %s\n", f.place.c_str(), f.message.c_str());
    return kExitUnreadable;
  }
  // Refused before any file is opened.
  const uint64_t size =
      nexusSize(*f.rec, f.outcome.names, f.outcome.individuals, f.outcome.summary);
  if (size > maxSize) {
    std::fprintf(stderr,
                 "vurn: %s: cannot be converted: the vurndata file would take %s, more than "
                 "--max-size allows: %s\n",
                 f.place.c_str(), sizeWords(size).c_str(), sizeWords(maxSize).c_str());
    return kExitUnreadable;
  }
  const bool toStdout = out == "-";
  const std::string tableName = toStdout ? "" : alleleTableName(out);
  // Written to temporary names and renamed when whole, so that a refused or
  // failed conversion leaves no half-written file behind.
  const std::string outTmp = out + ".tmp", tableTmp = tableName + ".tmp";
  FILE* nex = toStdout ? stdout : std::fopen(outTmp.c_str(), "wb");
  if (!nex) {
    std::fprintf(stderr, "vurn: %s: %s\n", out.c_str(), std::strerror(errno));
    return kExitUnreadable;
  }
  FILE* table = toStdout ? nullptr : std::fopen(tableTmp.c_str(), "wb");
  if (!toStdout && !table) {
    std::fprintf(stderr, "vurn: %s: %s\n", tableName.c_str(), std::strerror(errno));
    std::fclose(nex);
    std::remove(outTmp.c_str());
    return kExitUnreadable;
  }
  bool failed = false;
  auto sink = [&](FILE* to) {
    return [&failed, to](std::string_view text) {
      if (to && std::fwrite(text.data(), 1, text.size(), to) != text.size()) failed = true;
    };
  };
  const std::string why = writeNexus(*f.rec, f.outcome.names, f.outcome.individuals,
                                     f.outcome.summary, sink(nex), sink(table));
  if (toStdout) {
    failed = failed || std::fflush(stdout) != 0;
  } else {
    failed = std::fclose(nex) != 0 || failed;
    failed = std::fclose(table) != 0 || failed;
  }
  if (!why.empty() || failed) {
    if (!why.empty())
      std::fprintf(stderr, "vurn: %s: cannot be converted: %s\n", f.place.c_str(), why.c_str());
    else
      std::fprintf(stderr, "vurn: %s: %s\n", out.c_str(), std::strerror(errno));
    if (!toStdout) {
      std::remove(outTmp.c_str());
      std::remove(tableTmp.c_str());
    }
    return kExitUnreadable;
  }
  if (!toStdout && (std::rename(outTmp.c_str(), out.c_str()) != 0 ||
                    std::rename(tableTmp.c_str(), tableName.c_str()) != 0)) {
    std::fprintf(stderr, "vurn: %s: %s\n", out.c_str(), std::strerror(errno));
    return kExitUnreadable;
  }
  return kExitRead;
}
