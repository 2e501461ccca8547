// Converting a data file to a vurndata file.
#include "app/convert_command.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/command_line.h"
#include "app/output_file.h"
#include "estimate/analysis.h"
#include "input/data_review.h"
#include "input/nexus_writer.h"

namespace {

// Whether `out` is written through rather than made a file: standard output,
// a device or a FIFO.  Such an output gets no allele table beside it.
bool writtenThrough(const std::string& out) {
  // "-" is taken as written through without calling stat.
  if (out == "-") return true;
  struct stat st;
  // A path that does not exist yet fails stat, so it counts as a file to create and gets a table.
  return ::stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int refuse(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "vurn: %s: %s\n", path.c_str(), why.c_str());
  return kExitUnreadable;
}

}  // namespace

// Strips ".nex" only when the name is longer than the extension. "out.nex" gives
// "out.alleles.tsv", ".nex" gives ".nex.alleles.tsv", and "out.txt" gives "out.txt.alleles.tsv".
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
    // Guards the multiply-add: value * 10 + d fits in 64 bits exactly when value ≤ (UINT64_MAX -
    // d) / 10 in integer division.
    if (value > (UINT64_MAX - d) / 10) return false;
    value = value * 10 + d;
  }
  // Refuses empty text, a unit without digits, and more than one character after the digits: "",
  // "k" and "12kb" all fail.
  if (digits == 0 || text.size() > digits + 1) return false;
  int shift = 0;
  if (text.size() == digits + 1) {
    const char unit = text[digits];
    // k, M and G shift by 10, 20 and 30 bits, so "2M" becomes 2 << 20 = 2097152. Any other suffix
    // fails.
    shift = unit == 'k' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : -1;
    if (shift < 0) return false;
  }
  // The shift may not push bits past 64. With no suffix the shift is 0 and every parsed value
  // passes.
  if (value > (UINT64_MAX >> shift)) return false;
  *bytes = value << shift;
  return true;
}

void addConvertOptions(CLI::App& convert, uint64_t& maxSize) {
  convert
      .add_option_function<std::string>(
          "--max-size",
          [&maxSize](const std::string& text) {
            // Failure is thrown as a ValidationError, so the CLI library reports the option's
            // message.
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
  // Starts in KiB and divides up to EiB, index 5. For example, 1536 bytes prints as 1.5 KiB.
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
  // Both outputs are checked before the file is read: neither may be one of
  // the inputs, and each must be writable.
  InputFiles inputs;
  inputs.add(file);
  for (const char* index : {".tbi", ".csi"}) inputs.add(file + index);
  for (const std::string& f : options.vcf.files()) inputs.add(f);
  const bool through = writtenThrough(out);
  // A written-through output gets an empty table name, which the check loop and the writing steps
  // skip.
  const std::string tableName = through ? "" : alleleTableName(out);
  // Both paths are checked against the inputs before the data file is loaded.
  for (const std::string& path : {out, tableName}) {
    if (path.empty()) continue;
    const std::string why = checkOutputPath(path, inputs);
    if (!why.empty()) return refuse(path, why);
  }
  LoadedFile f = loadFile(file, options);
  for (const std::string& note : f.outcome.notes)
    std::fprintf(stderr, "vurn: %s: %s\n", f.place.c_str(), note.c_str());
  // Read notes are printed before the refusal, so they show even when loading fails.
  if (!f.outcome.ok) return refuse(f.place, f.message);
  printWarnings(f.place, dataWarnings(*f.rec, f.outcome.names, f.outcome.summary.missingGiven));
  // Refused before any file is opened.
  const uint64_t size =
      nexusSize(*f.rec, f.outcome.names, f.outcome.individuals, f.outcome.summary);
  // The projected size is compared before any output is opened, so a refusal creates no file.
  if (size > maxSize)
    return refuse(f.place, "cannot be converted: the vurndata file would take " +
                               sizeWords(size) + ", more than --max-size allows: " +
                               sizeWords(maxSize));
  // Each output appears whole or not at all.
  OutputStream nex, table;
  std::string why = nex.open(out);
  if (!why.empty()) return refuse(out, why);
  if (!tableName.empty()) {
    why = table.open(tableName);
    if (!why.empty()) return refuse(tableName, why);
  }
  // Builds a writer for one stream. For a null stream it discards the text, which drops the allele
  // table for written-through outputs.
  auto sink = [](OutputStream* to) {
    return [to](std::string_view text) {
      if (to != nullptr) to->write(text.data(), text.size());
    };
  };
  // Flushes what is buffered on standard output before the vurndata text goes there.
  if (out == "-") std::fflush(stdout);
  const std::string fault = writeNexus(*f.rec, f.outcome.names, f.outcome.individuals,
                                       f.outcome.summary, sink(&nex),
                                       sink(tableName.empty() ? nullptr : &table));
  // A fault returns before either commit.
  if (!fault.empty()) return refuse(f.place, "cannot be converted: " + fault);
  // The table is committed before the vurndata file. If the table's commit fails, the vurndata
  // file is never committed.
  if (!tableName.empty()) {
    why = table.commit();
    if (!why.empty()) return refuse(tableName, why);
  }
  why = nex.commit();
  if (!why.empty()) return refuse(out, why);
  return kExitRead;
}
