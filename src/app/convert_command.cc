// Converting a data file to a vurndata file.
#include "app/convert_command.h"

#include <cerrno>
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

int runConvert(const std::string& file, const std::string& out, const ReadOptions& options) {
  LoadedFile f = loadFile(file, options);
  for (const std::string& note : f.outcome.notes)
    std::fprintf(stderr, "vurn: %s: %s\n", f.place.c_str(), note.c_str());
  if (!f.outcome.ok) {
    std::fprintf(stderr, "vurn: %s: %s\n", f.place.c_str(), f.message.c_str());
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
