// libFuzzer target: the program's two faces on arbitrary bytes taken as the
// data file.  The dialogue: reads the bytes into a fresh record, builds the
// tables, searches for theta, prints the result line and runs the quit
// prompt fed with a fixed reply.  The command line: reads and estimates the
// same bytes into a result row and writes it as TSV and JSON.  Besides the
// sanitizers, it checks what the user would see: one message when the file
// is refused, none when it is read, the prompt exactly twice for the reply
// "no quit", and a command-line row that agrees with the dialogue, fits on
// one TSV line of nine fields and reads back as JSON.  Bytes that show VCF
// are also read as a VCF on the command line's path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>
#include <string>

#include "estimate/analysis.h"
#include "app/console.h"
#include "app/driver.h"
#include "app/result_table.h"
#include "app/quit_prompt.h"
#include "input/nexus_reader.h"
#include "input/data_format.h"
#include "input/sample_data.h"

namespace {

char replyText[] = "no quit\n";
char errText[1 << 16];  // standard error of one run
const char kPrompt[] = "\ntype \"quit\" to close program>>  ";

Console& console() {
  static Console con = [] {
    Console c;
    c.in = fmemopen(replyText, sizeof replyText - 1, "r");
    c.out = std::fopen("/dev/null", "w");
    c.err = fmemopen(errText, sizeof errText, "w");
    if (!c.in || !c.out || !c.err) std::abort();
    return c;
  }();
  return con;
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_vurn: %s\n", what);
  std::abort();
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Console& con = console();
  std::rewind(con.in);
  std::rewind(con.err);
  std::memset(errText, 0, sizeof errText);

  SampleDataPtr rec = makeSampleData();
  if (!rec) fault("no record");
  bool read = readBytesForDialogue(con, "fuzz.nex", data, size, *rec);
  long afterRead = std::ftell(con.err);
  if (read && afterRead != 0) fault("a message for a file that was read");
  if (!read && !(startsWith(errText, "\nError: ") ||
                 startsWith(errText, "Error: incorrect separator ")))
    fault("a refused file without its message");

  long afterSearch = afterRead;
  if (read) {
    reportEstimate(con, *rec);
    afterSearch = std::ftell(con.err);
    if (afterSearch != 0 && errText[0] != '\n')
      fault("a search message without its line feed");
  }
  rec.reset();

  // The command line's path on the same bytes.
  ReadOptions nexus;
  nexus.format = DataFormat::Nexus;
  const ResultRow row = analyseBytes("fuzz.nex", data, size, nexus);
  if ((row.status == "unreadable") == read) fault("the two faces disagree on reading");
  if (row.estimated != (read && afterSearch == afterRead))
    fault("the two faces disagree on the estimate");
  const std::string tsv = tsvRow(estimatesTable({row}, {}), 0);
  size_t tabs = 0, feeds = 0;
  for (char c : tsv) {
    tabs += c == '\t';
    feeds += c == '\n';
  }
  if (tabs != 8 || feeds != 1 || tsv.back() != '\n') fault("a TSV row that is not one row");
  const auto parsed = nlohmann::json::parse(jsonTable(estimatesTable({row}, {})), nullptr, false);
  if (parsed.is_discarded() || parsed.size() != 1) fault("JSON that does not read back");

  // Bytes that show VCF go through the command line's path as a VCF too
  // (sites-only counts from INFO AC_/AN_, with any counts written there).
  if (showsVcf(data, size)) {
    ReadOptions vcf;
    vcf.format = DataFormat::Vcf;
    const std::string vcfRow =
        tsvRow(estimatesTable({analyseBytes("fuzz.vcf", data, size, vcf)}, {}), 0);
    size_t vcfTabs = 0;
    for (char c : vcfRow) vcfTabs += c == '\t';
    if (vcfTabs != 8 || vcfRow.back() != '\n') fault("a VCF's TSV row that is not one row");
  }

  runQuitPrompt(con);
  long afterQuit = std::ftell(con.err);
  const long promptLen = sizeof kPrompt - 1;
  if (afterQuit - afterSearch != 2 * promptLen ||
      std::memcmp(errText + afterSearch, kPrompt, promptLen) != 0 ||
      std::memcmp(errText + afterSearch + promptLen, kPrompt, promptLen) != 0)
    fault("the quit prompt did not run twice for the reply \"no quit\"");
  return 0;
}
