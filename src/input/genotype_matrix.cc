// The genotype matrix: one block per population, one row per individual, one
// genotype per locus.  Codes every allele character into an allele number of
// its locus, in order of first appearance, and adds up the copies.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "input/matrix_walk.h"

namespace {

// Points rows[] at the record's row `row`.
void setRows(MatrixState& m, int row) {
  m.row = row;
  for (int l = 1; l <= m.d.nloci; ++l) m.rows[l] = m.d.count[row][l];
}

// Gives character c its number at locus l, the next free one: it was not
// seen there before.  Returns 0 (after recording the fault) when memory
// cannot hold another allele number there.
int newAllele(MatrixState& m, int l, unsigned char c) {
  const int j = m.d.nAlleles[l] + 1;
  if (!makeAlleleRoom(m.d, l, j))
    return fail(m.r, FaultKind::OutOfMemory, "allele " + std::to_string(j) +
                                                 " at locus " + std::to_string(l));
  m.rows[l] = m.d.count[m.row][l];
  m.d.nAlleles[l] = j;
  m.alleleNumber[l][c] = static_cast<uint8_t>(j);
  return j;
}

// The file ended inside population p: the fault is at its end.
bool endsInside(MatrixState& m, int64_t p) {
  return failAt(m.r, offsetOf(m.r.in, m.r.in.end), FaultKind::MatrixEnds, "", p);
}

// Counts one copy of allele character c at locus l.
inline bool codeAllele(MatrixState& m, int l, unsigned char c) {
  int j = m.alleleNumber[l][c];
  if (j == kUnseen && (j = newAllele(m, l, c)) == 0) return false;
  ++m.rows[l][j];  // the missing symbol's copies go to the unused element 0
  return true;
}

// The single-character alleles of loci 1 to nloci - 1 of a haploid row.
// This is the reader's hot loop: it works on local copies of the buffer
// pointers so that they stay in registers.
bool readHaploidAlleles(MatrixState& m, int64_t p) {
  DataInput& in = m.r.in;
  const int nloci = m.d.nloci;
  int32_t* const* counts = m.rows;
  const uint8_t(*numbers)[256] = m.alleleNumber;
  const unsigned char* s = in.p;
  const unsigned char* end = in.end;
  while (s != end && isBlank(*s)) ++s;
  // Alleles are most often written together: when the next nloci - 1 bytes
  // are at hand and hold no blank, they are the row's alleles in locus order.
  if (end - s >= nloci - 1) {
    // Blanks are ' ' and '\t' to '\r'; tested by arithmetic so that the
    // compiler can check many bytes at once.
    unsigned blanks = 0;
    for (int i = 0; i < nloci - 1; ++i)
      blanks |= (s[i] == ' ') | (static_cast<unsigned char>(s[i] - '\t') < 5);
    if (!blanks) {
      // Indices unsigned and pointers stepped: no widening or address
      // arithmetic per allele beyond the two loads and the increment.
      const unsigned char* q = s;
      int32_t* const* row = counts + 1;
      const uint8_t(*number)[256] = numbers + 1;
      for (int l = 1; l < nloci; ++l, ++q, ++row, ++number) {
        const unsigned c = *q;
        size_t j = (*number)[c];
        if (j == kUnseen) {
          const int k = newAllele(m, l, static_cast<unsigned char>(c));
          if (k == 0) return false;
          j = static_cast<size_t>(k);
        }
        ++(*row)[j];
      }
      in.p = s + (nloci - 1);
      return true;
    }
  }
  for (int l = 1; l < nloci; ++l) {
    while (s != end && isBlank(*s)) ++s;
    // Every failed read in the matrix ends it, so the input has not failed
    // here and a byte at hand is the allele.
    int c;
    if (s != end) {
      c = *s++;
    } else {
      in.p = s;
      c = readSingleChar(in);  // refills the buffer
      if (c < 0) return endsInside(m, p);
      s = in.p;
      end = in.end;
    }
    int j = numbers[l][c];
    if (j == kUnseen && (j = newAllele(m, l, static_cast<unsigned char>(c))) == 0)
      return false;
    ++counts[l][j];
  }
  in.p = s;
  return true;
}

// Reads a token of the matrix; the end of the file there is an error.
bool matrixToken(MatrixState& m, int64_t p) {
  ReadStatus s = readToken(m.r.in, m.r.token);
  if (s == ReadStatus::TooLong)
    return fail(m.r, FaultKind::TextTooLong, m.r.token.text);
  if (s == ReadStatus::Nothing) return endsInside(m, p);
  return true;
}

// A diploid genotype token: first allele, separator, second allele.  With
// `isLast` the token's last character is the mark and is no allele.
bool codeDiploid(MatrixState& m, int64_t p, int l, bool isLast) {
  const Token& t = m.r.token;
  if (t.len >= 2 && tokenChar(t, 1) != m.f.separatorSymbol)
    return fail(m.r, FaultKind::IncorrectSeparator,
                std::string(1, static_cast<char>(tokenChar(t, 1))));
  if (t.len < 3 || (isLast && t.len == 3 && (t.last == ',' || t.last == ';')))
    return fail(m.r, FaultKind::ShortGenotype, t.text, l, p);
  return codeAllele(m, l, tokenChar(t, 0)) && codeAllele(m, l, tokenChar(t, 2));
}

// The genotypes of loci 1 to nloci - 1 of a diploid row.  The usual layout,
// three-character tokens such as "A/B" each followed by one blank, is coded
// where it stands in the buffer; any other token goes through the token
// buffer.
bool readDiploidGenotypes(MatrixState& m, int64_t p) {
  DataInput& in = m.r.in;
  const int nloci = m.d.nloci;
  const unsigned char sep = m.f.separatorSymbol;
  const unsigned char* s = in.p;
  while (s != in.end && isBlank(*s)) ++s;
  in.p = s;
  const int width = 4 * (nloci - 1);
  if (in.end - s >= width) {
    // Blanks are ' ' and '\t' to '\r'; tested by arithmetic so that the
    // compiler can check many bytes at once.
    auto blank = [](unsigned char c) {
      return (c == ' ') | (static_cast<unsigned char>(c - '\t') < 5);
    };
    unsigned bad = 0;
    for (int i = 0; i < width; i += 4)
      bad |= blank(s[i]) | (s[i + 1] != sep) | blank(s[i + 2]) | !blank(s[i + 3]);
    if (!bad) {
      for (int l = 1; l < nloci; ++l, s += 4)
        if (!codeAllele(m, l, s[0]) || !codeAllele(m, l, s[2])) return false;
      in.p = s;
      return true;
    }
  }
  for (int l = 1; l < nloci; ++l) {
    s = in.p;
    while (s != in.end && isBlank(*s)) ++s;
    in.p = s;
    if (in.end - s >= 4 && s[1] == sep && isBlank(s[3]) && !isBlank(s[0]) &&
        !isBlank(s[2])) {
      in.p = s + 3;
      if (!codeAllele(m, l, s[0]) || !codeAllele(m, l, s[2])) return false;
    } else if (!matrixToken(m, p) || !codeDiploid(m, p, l, false)) {
      return false;
    }
  }
  return true;
}

// One individual row after its label: a genotype per locus.  Sets the
// end-of-population and end-of-matrix flags from the last token's mark.
bool readRow(MatrixState& m, int64_t p, bool& endPop, bool& endMatrix) {
  const int nloci = m.d.nloci;
  const bool diploid = m.f.ploidy == Ploidy::Diploid;
  if (diploid && !m.f.separatorGiven) {
    // Refused where the separator is first needed: the first genotype.
    skipBlanks(m.r.in);
    if (peekByte(m.r.in) < 0) return endsInside(m, p);
    return failAt(m.r, offsetOf(m.r.in, m.r.in.p), FaultKind::NoSeparator);
  }
  if (!(diploid ? readDiploidGenotypes(m, p) : readHaploidAlleles(m, p)))
    return false;
  if (!matrixToken(m, p)) return false;
  const Token& t = m.r.token;
  if (t.last == ',') endPop = true;
  if (t.last == ';') endPop = endMatrix = true;
  if (diploid) return codeDiploid(m, p, nloci, true);
  return codeAllele(m, nloci, tokenChar(t, 0));
}

}  // namespace

void clearAlleleNumbers(uint8_t (*numbers)[256], int nloci, const FormatSettings& f) {
  for (int l = 1; l <= nloci; ++l) {
    std::memset(numbers[l], kUnseen, 256);
    if (f.missingGiven) numbers[l][f.missingSymbol] = 0;
  }
}

int64_t maxMatrixRows(const FormatSettings& f) {
  // More rows than this would let a sample size, the copies of one
  // population at one locus, pass the 32-bit range.
  return f.ploidy == Ploidy::Diploid ? INT32_MAX / 2 : INT32_MAX;
}

WalkEnd walkMatrix(MatrixState& m, WalkState& w, uint64_t stopAt,
                   const std::atomic<bool>* cancel) {
  ReaderState& r = m.r;
  const int64_t maxRows = maxMatrixRows(m.f);
  if (w.next == MatrixNext::Row) setRows(m, rowOf(m, w.npopsRead));
  // How often a part asks whether it is still wanted: a flag read every
  // row would cost little, every 1024th costs nothing.
  constexpr unsigned kCancelEvery = 1024;
  for (unsigned tick = 0;; ++tick) {
    if (offsetOf(r.in, r.in.p) >= stopAt) return WalkEnd::Stopped;
    if (cancel && tick % kCancelEvery == 0 && cancel->load(std::memory_order_relaxed))
      return WalkEnd::Cancelled;
    if (w.next == MatrixNext::Label) {
      const int64_t p = w.npopsRead + 1;
      // A later label starts right after the previous population's comma,
      // so it holds the rest of that line, its line end and any indentation.
      char label[LABELSIZE] = {};  // whole: the record keeps all its bytes
      ReadStatus s = readLabelText(r.in, ':', label);
      if (s == ReadStatus::TooLong) {
        fail(r, FaultKind::LabelTooLong, "", p);
        return WalkEnd::Fault;
      }
      if (s == ReadStatus::Nothing) {
        failAt(r, offsetOf(r.in, r.in.end), FaultKind::MatrixEnds, "", p);
        return WalkEnd::Fault;
      }
      w.npopsRead = p;
      // Populations beyond the declared number are read all the same, to
      // find the first fault of the file, and counted in row 0, which
      // belongs to no population: the file is refused once the matrix is
      // read.
      const int row = rowOf(m, p);
      if (row != 0) std::memcpy(m.d.popLabel[row], label, LABELSIZE);
      setRows(m, row);
      w.next = MatrixNext::Row;
      continue;
    }
    const int64_t p = w.npopsRead;
    if (w.total == maxRows) {
      fail(r, FaultKind::TooManyIndividuals, "", p, maxRows);
      return WalkEnd::Fault;
    }
    ++w.total;  // every row counts, even one whose alleles are all missing
    if (p <= m.npops) ++m.individuals[p];
    if (!matrixToken(m, p)) return WalkEnd::Fault;  // the individual label
    bool endPop = false, endMatrix = false;
    if (!readRow(m, p, endPop, endMatrix)) return WalkEnd::Fault;
    if (endMatrix) return WalkEnd::MatrixEnded;
    if (endPop) w.next = MatrixNext::Label;
  }
}

bool readGenotypeMatrix(ReaderState& r, const FormatSettings& format) {
  SampleData& d = *r.rec;
  if (readToken(r.in, r.token) == ReadStatus::TooLong)
    return fail(r, FaultKind::TextTooLong, r.token.text);
  const uint64_t keywordAt = r.in.itemAt;
  // The first population's label starts at the first non-blank character.
  skipBlanks(r.in);
  if (!tokenIs(r.token, "matrix"))
    return failAt(r, keywordAt, FaultKind::IncorrectInput, r.token.text);

  // The reader's own tables, sized by the loci: a few hundred bytes each.
  std::unique_ptr<uint8_t[][256]> numbers(new (std::nothrow) uint8_t[d.nloci + 1][256]());
  std::unique_ptr<int32_t*[]> rows(new (std::nothrow) int32_t*[d.nloci + 1]());
  if (!numbers || !rows)
    return fail(r, FaultKind::OutOfMemory, "the allele numbers of " +
                                               std::to_string(d.nloci) + " loci");
  r.outcome->individuals.assign(static_cast<size_t>(d.npops) + 1, 0);
  for (int l = 1; l <= d.nloci; ++l) d.nAlleles[l] = 0;
  clearAlleleNumbers(numbers.get(), d.nloci, format);
  MatrixState m{r, format, d, d.npops, 0, r.outcome->individuals.data(),
                numbers.get(), rows.get()};
  WalkState w;
  const WalkEnd end = readMatrixRows(m, w);
  // The missing symbol's copies, counted in element 0 of each row.
  for (int p = 0; p <= d.npops; ++p)
    for (int l = 1; l <= d.nloci; ++l) d.count[p][l][0] = 0;
  if (end != WalkEnd::MatrixEnded) return false;
  const int64_t npopsRead = w.npopsRead;
  if (readToken(r.in, r.token) == ReadStatus::TooLong)
    return fail(r, FaultKind::TextTooLong, r.token.text);
  if (!tokenIs(r.token, "end;"))
    return fail(r, FaultKind::EndExpected, r.token.text);
  if (npopsRead != d.npops)
    return fail(r, FaultKind::PopulationCount, "", npopsRead, d.npops);
  // The names: labels as kept, and each allele number's character.
  DataNames& names = r.outcome->names;
  // A population's name is its label without the line end and indentation
  // that a later label starts with, or blanks before its colon.
  for (int p = 1; p <= d.npops; ++p) {
    std::string_view label = d.popLabel[p];
    while (!label.empty() && isBlank(static_cast<unsigned char>(label.front()))) label.remove_prefix(1);
    while (!label.empty() && isBlank(static_cast<unsigned char>(label.back()))) label.remove_suffix(1);
    names.populations.emplace_back(label);
  }
  for (int l = 1; l <= d.nloci; ++l) {
    names.loci.emplace_back(d.locusLabel[l]);
    std::vector<std::string> alleles(static_cast<size_t>(d.nAlleles[l]) + 1);
    for (int c = 0; c < 256; ++c)
      if (const int j = numbers[l][c]; j != 0 && j != kUnseen) alleles[static_cast<size_t>(j)] = std::string(1, static_cast<char>(c));
    names.alleles.push_back(std::move(alleles));
  }
  MatrixSummary& sum = r.outcome->summary;
  sum.npops = d.npops;
  sum.nloci = d.nloci;
  sum.individuals = w.total;
  sum.ploidy = format.ploidy;
  sum.missingGiven = format.missingGiven;
  sum.missingSymbol = format.missingSymbol;
  sum.separatorGiven = format.separatorGiven;
  sum.separatorSymbol = format.separatorSymbol;
  return true;
}
