// The run sequence of the dialogue.
#include "app/driver.h"

#include <climits>
#include <memory>
#include <string>

#include "estimate/estimate.h"
#include "input/nexus_reader.h"
#include "input/sample_data.h"

namespace {

// The longest file name the system accepts; no file has a longer one.
constexpr size_t kMaxFileName = PATH_MAX - 1;

// The progress lines, printed as the header is accepted.
class DialogueProgress : public ReadProgress {
 public:
  DialogueProgress(Console& con, const char* fileName) : con_(con), fileName_(fileName) {}
  void headerAccepted() override {
    writeOut(con_, std::string("Opening NEXUS data file ") + fileName_);
  }
  void blockAccepted() override { writeOut(con_, "\nReading VURN 2.0 data format"); }

 private:
  Console& con_;
  const char* fileName_;
};

// The summary of a matrix that was read; each piece begins with a line feed.
std::string summaryText(const MatrixSummary& m) {
  std::string s = "\nData matrix has " + std::to_string(m.npops) + " populations, " +
                  std::to_string(m.nloci) + " loci, and " +
                  std::to_string(m.individuals) + " individuals";
  if (m.missingGiven) {
    s += "\nMissing data represented by the symbol ";
    s.push_back(static_cast<char>(m.missingSymbol));
  }
  if (m.separatorGiven) {
    s += "\nDifferent genes at one locus separated by the symbol ";
    s.push_back(static_cast<char>(m.separatorSymbol));
  }
  s += m.ploidy == Ploidy::Haploid ? "\nAll loci haploid." : "\nAll loci diploid.";
  return s;
}

bool showOutcome(Console& con, const ReadOutcome& r) {
  if (!r.ok) {
    writeErr(con, dialogueFaultText(r.fault));
    return false;
  }
  writeOut(con, summaryText(r.summary));
  return true;
}

}  // namespace

bool readDataForDialogue(Console& con, const char* fileName, SampleData& rec) {
  DialogueProgress progress(con, fileName);
  return showOutcome(con, readNexusFile(fileName, rec, &progress));
}

bool readBytesForDialogue(Console& con, const char* fileName,
                          const unsigned char* data, size_t size, SampleData& rec) {
  DialogueProgress progress(con, fileName);
  return showOutcome(con, readNexusBytes(fileName, data, size, rec, &progress));
}

void reportEstimate(Console& con, const SampleData& d) {
  const ThetaEstimate e = estimateTheta(d);
  switch (e.status) {
    case EstimateStatus::Estimated:
      // theta widens exactly to double: its digits are the single-precision
      // value's.
      writeOut(con, "\nEstimate of theta: " + formatNumber(e.theta));
      writeOut(con, " standard error: " + formatNumber(e.se));
      return;
    case EstimateStatus::AboveInterval:
    case EstimateStatus::BelowInterval:
    case EstimateStatus::Uninformative:
      writeErr(con, "\nEstimate of theta is not within interval 0.00001 to 10000");
      return;
    case EstimateStatus::TooManyBisections:
      writeErr(con, "\nToo many bisections");
      return;
    case EstimateStatus::OutOfMemory:
      writeErr(con, "\nError: not enough memory to estimate theta");
      return;
  }
}

void runAnalysis(Console& con, const std::tm* now) {
  writeOut(con, "VURN\nRelease 2.0 for Windows 95/NT (23/08/98) \n");
  writeOut(con, formatDateLine(now));
  writeOut(con, "Enter name of input file: ");
  std::string fileName;  // used whole, up to the longest path there can be
  if (!readWord(con, fileName, kMaxFileName)) {
    writeErr(con, "\nError: no input file name given");
    return;
  }
  if (fileName.size() > kMaxFileName) {
    writeErr(con, "\nError: file name longer than " +
                      std::to_string(kMaxFileName) + " characters");
    return;
  }
  // No file name holds a NUL byte: cut there, the name would be another.
  if (fileName.find('\0') != std::string::npos) {
    writeErr(con, "\nError: file name holds a NUL byte");
    return;
  }
  SampleDataPtr record = makeSampleData();
  if (!record) {
    writeOut(con, "\nMemory allocation error. Try adjusting MAX* values.");
    return;
  }
  if (!readDataForDialogue(con, fileName.c_str(), *record)) return;
  reportEstimate(con, *record);
}
