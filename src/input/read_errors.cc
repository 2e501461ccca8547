// The words of the data file readers' faults.
#include "input/read_errors.h"

#include <cstring>

#include "input/data_input.h"
#include "input/read_outcome.h"

std::string faultWords(const ReadFault& f) {
  const std::string& t = f.text;
  const std::string na = std::to_string(f.a);
  const std::string nb = std::to_string(f.b);
  switch (f.kind) {
    case FaultKind::CannotOpen:
      return "could not open " + f.what + " \"" + t + "\"";
    case FaultKind::ReadFailed:
      return "could not read " + f.what + " \"" + t + "\"";
    case FaultKind::NotNexus:
      return "not a nexus format file!" + t;
    case FaultKind::BlockType:
      return "block type " + t + " cannot be used with this program";
    case FaultKind::IncorrectInput:
      return "incorrect input at " + t;
    case FaultKind::IncorrectIndex:
      return "incorrect input at " + na;
    case FaultKind::TooFewLabels:
      return "too few labels for loci.";
    case FaultKind::TextTooLong:
      return "text longer than " + std::to_string(MAXTEXTLENGTH) +
             " characters, starting " + t;
    case FaultKind::LabelTooLong:
      return "label of population " + na + " longer than " +
             std::to_string(MAXTEXTLENGTH) + " characters";
    case FaultKind::NumberTooLong:
      return "number longer than 15 characters at " + t;
    case FaultKind::NumberOutOfRange:
      return "number out of range at " + t;
    case FaultKind::DimensionNotNumber:
      return t + " must be a whole number, at least 1";
    case FaultKind::DimensionRange:
      return t + " must be at least 1, not " + na;
    case FaultKind::DimensionTwice:
      return t + " given twice in the dimensions command";
    case FaultKind::NoSeparator:
      return "diploid data need a separator symbol in the format command";
    case FaultKind::IncorrectSeparator:
      return "incorrect separator " + t;
    case FaultKind::ShortGenotype:
      return "incomplete diploid genotype " + t + " at locus " + na +
             " in population " + nb;
    case FaultKind::TooShortForDimensions:
      return "a file of " + na + " bytes cannot hold " + t;
    case FaultKind::OutOfMemory:
      return "not enough memory for " + t;
    case FaultKind::TooManyIndividuals:
      return "more than " + nb + " individuals in the matrix, at population " + na;
    case FaultKind::MatrixEnds:
      return "the file ends inside the matrix, in population " + na +
             ", before its closing ;";
    case FaultKind::EndExpected:
      return "end of file expected at " + t;
    case FaultKind::Described:
      return t;
    case FaultKind::PopulationCount:
      return "Number of populations in matrix: " + na + " does not match npops=" + nb;
  }
  return "";
}

std::string faultMessage(const ReadFault& f) {
  std::string s = faultWords(f);
  if (!f.hint.empty()) s += " (" + f.hint + ")";
  if (f.osError != 0) s += std::string(": ") + std::strerror(f.osError);
  return s;
}

std::string faultPlace(const std::string& file, const ReadFault& f) {
  std::string s = file;
  if (f.placed) {
    s += ":" + std::to_string(f.line);
    if (f.column > 0) s += ":" + std::to_string(f.column);
  }
  return s;
}

std::string dialogueFaultText(const ReadFault& f) {
  // The separator message alone has no line feed in front.
  std::string s = f.kind == FaultKind::IncorrectSeparator ? "Error: " : "\nError: ";
  s += faultWords(f);
  if (f.kind == FaultKind::CannotOpen) s += "\n";
  return s;
}

ReadOutcome faultAt(uint64_t line, uint64_t column, std::string words) {
  ReadOutcome r;
  r.fault.kind = FaultKind::Described;
  r.fault.text = std::move(words);
  r.fault.placed = line > 0;
  r.fault.line = line;
  r.fault.column = column;
  return r;
}

namespace {

ReadOutcome fileFault(FaultKind kind, const std::string& file, int osError, const char* what) {
  ReadOutcome r;
  r.fault.kind = kind;
  r.fault.text = file;
  r.fault.what = what;
  r.fault.osError = osError;
  return r;
}

}  // namespace

ReadOutcome openFault(const std::string& file, int osError, const char* what) {
  return fileFault(FaultKind::CannotOpen, file, osError, what);
}

ReadOutcome readFault(const std::string& file, int osError, const char* what) {
  return fileFault(FaultKind::ReadFailed, file, osError, what);
}
