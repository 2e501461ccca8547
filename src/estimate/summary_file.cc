// Writing, reading and merging summary files.
#include "estimate/summary_file.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

const char kMagic[8] = {'V', 'U', 'R', 'N', 'S', 'U', 'M', '\n'};
// The fixed header is 8 bytes of magic, 4 of version and 8 of payload length, 20 in all; the
// 4-byte CRC follows the payload.
constexpr size_t kHeaderBytes = 8 + 4 + 8;

// Appends numbers and texts to a string.
struct Writer {
  std::string out;
  // Writes the low `bytes` bytes of v, lowest first: fixed(0x0102, 2) appends 02 01.
  void fixed(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  // Seven bits per byte, lowest first, with the top bit set on every byte but the last: 300
  // becomes AC 02.
  void varint(uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<char>(v));
  }
  void signedVarint(int64_t v) {
    // Zigzag: v >> 63 is all ones for a negative v, so 0, -1, 1, -2 map to 0, 1, 2, 3 and small
    // magnitudes of either sign stay short.
    varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
  }
  void real(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The double's bit pattern is written, so the value reads back to the bit.
    fixed(bits, 8);
  }
  void text(const std::string& s) {
    varint(s.size());
    out += s;
  }
};

// Reads them back, every read checked against the end.
struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  // Once a read fails, ok stays false; callers read on and check it after a run of reads.
  bool ok = true;
  uint64_t varint() {
    uint64_t v = 0;
    // At most ten bytes (shifts 0 to 63); a continuation bit on the tenth byte fails the read.
    for (int shift = 0; shift < 64; shift += 7) {
      if (p == end) {
        ok = false;
        return 0;
      }
      const unsigned char b = *p++;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  int64_t signedVarint() {
    const uint64_t v = varint();
    // Undoes the zigzag: ~(v & 1) + 1 is 0 for an even v and all ones for an odd one, so 3 gives 1
    // ^ ~0 = -2.
    return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  double real() {
    if (end - p < 8) {
      ok = false;
      p = end;
      return 0;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    p += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::string text() {
    const uint64_t n = varint();
    // The length is checked against the bytes left before any string is allocated.
    if (!ok || n > static_cast<uint64_t>(end - p)) {
      ok = false;
      p = end;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    p += n;
    return s;
  }
  // A count of items each at least `least` bytes long, refused when the
  // bytes left cannot hold them (so that a damaged count allocates nothing).
  uint64_t count(size_t least) {
    const uint64_t n = varint();
    // For example, with 40 bytes left and least 8, any count above 5 is refused.
    if (!ok || n > static_cast<uint64_t>(end - p) / least) {
      ok = false;
      return 0;
    }
    return n;
  }
};

// There is no bounds check: decodeSummary calls it only after the size is known to hold the header
// and the CRC.
uint64_t readFixed(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

uint32_t crcOf(const unsigned char* p, size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    // zlib's crc32 takes a uInt length, so large inputs are fed in pieces of at most 2^30 bytes.
    const uInt chunk = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
    crc = crc32(crc, p, chunk);
    p += chunk;
    n -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

void writeCounter(Writer& w, const CountHistogram::Counts& sorted) {
  w.varint(sorted.size());
  uint64_t previous = 0;
  for (const auto& [key, times] : sorted) {
    // Keys are written as steps from the previous key, which needs increasing keys: 5, 9, 20 are
    // written as 5, 4, 11.
    w.varint(key - previous);
    w.varint(times);
    previous = key;
  }
}

// Reads terms into `out`, each checked by `check(key)`; false when they are
// not in increasing order of keys, have a count of 0 or fail the check.
template <typename Check>
bool readCounter(Reader& r, CountHistogram::Counts& out, Check check) {
  // Each term is two varints, so it takes at least 2 bytes.
  const uint64_t n = r.count(2);
  out.reserve(static_cast<size_t>(n));
  uint64_t key = 0;
  for (uint64_t i = 0; i < n && r.ok; ++i) {
    const uint64_t step = r.varint();
    const uint64_t times = r.varint();
    // A zero step after the first term would repeat a key; the last test keeps key + step from
    // wrapping past 64 bits.
    if (!r.ok || (i > 0 && step == 0) || times == 0 || times > (uint64_t{1} << 48) ||
        step > std::numeric_limits<uint64_t>::max() - key)
      return false;
    key += step;
    if (!check(key)) return false;
    out.emplace_back(key, times);
  }
  return r.ok;
}

}  // namespace

bool looksLikeSummary(const unsigned char* bytes, size_t size) {
  return size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

std::string encodeSummary(const DataSummary& s, const SummaryHeader& header) {
  Writer w;
  w.varint(s.placed ? 1 : 0);
  w.varint(static_cast<uint64_t>(s.unitSize));
  w.varint(static_cast<uint64_t>(s.sites));
  // Stored plus one, so that -1 (not known) is written as 0.
  w.varint(static_cast<uint64_t>(header.individuals + 1));
  w.varint(static_cast<uint64_t>(s.npops()));
  for (int32_t p = 1; p <= s.npops(); ++p) w.text(s.populations[static_cast<size_t>(p)]);
  w.varint(s.chromosomes.size());
  for (size_t c = 0; c < s.chromosomes.size(); ++c) {
    w.text(s.chromosomes[c]);
    // A chromosome without a recorded length is written with length 0.
    w.varint(static_cast<uint64_t>(c < s.chromosomeLengths.size() ? s.chromosomeLengths[c] : 0));
  }
  w.varint(header.notes.size());
  for (const std::string& n : header.notes) w.text(n);
  w.varint(header.warnings.size());
  for (const std::string& n : header.warnings) w.text(n);
  w.varint(static_cast<uint64_t>(s.whole.informativeLoci()));
  writeCounter(w, s.whole.alleleTerms());
  writeCounter(w, s.whole.sampleTerms());
  size_t units = 0;
  for (const auto& m : s.units) units += m.size();
  // One count covers the units of all chromosomes; each unit then carries its chromosome's index.
  w.varint(units);
  for (size_t c = 0; c < s.units.size(); ++c)
    for (const auto& [index, u] : s.units[c]) {
      w.varint(c);
      w.varint(static_cast<uint64_t>(index));
      w.varint(static_cast<uint64_t>(u.sites));
      w.real(u.grid.z());
      w.real(u.grid.informativeLoci());
      w.signedVarint(u.grid.firstNode());
      w.varint(u.grid.weights().size());
      for (const double x : u.grid.weights()) w.real(x);
    }
  Writer file;
  file.out.append(kMagic, sizeof kMagic);
  file.fixed(kSummaryVersion, 4);
  file.fixed(w.out.size(), 8);
  file.out += w.out;
  // The CRC covers the magic, version, length and payload, everything written before it.
  file.fixed(crcOf(reinterpret_cast<const unsigned char*>(file.out.data()), file.out.size()), 4);
  return file.out;
}

std::string decodeSummary(const std::string& bytes, DataSummary& s, SummaryHeader& header) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!looksLikeSummary(b, bytes.size())) return "not a vurn summary (.vsum) file";
  // At least the 20 header bytes and the 4 of the CRC must be present, so the fixed reads below
  // stay inside bytes.
  if (bytes.size() < kHeaderBytes + 4) return "the summary is cut short";
  const uint64_t version = readFixed(b + 8, 4);
  if (version != kSummaryVersion)
    return "a summary of version " + std::to_string(version) + "; this vurn reads version " +
           std::to_string(kSummaryVersion);
  const uint64_t length = readFixed(b + 12, 8);
  // bytes.size() is at least 24 here, so the subtraction cannot wrap.
  if (length != bytes.size() - kHeaderBytes - 4)
    return length > bytes.size() - kHeaderBytes - 4 ? "the summary is cut short"
                                                    : "the summary has bytes after its end";
  // The checksum is tested before any of the payload is parsed.
  if (crcOf(b, bytes.size() - 4) != readFixed(b + bytes.size() - 4, 4))
    return "the summary is damaged: its checksum does not match its bytes";
  Reader r{b + kHeaderBytes, b + bytes.size() - 4};
  const std::string bad = "the summary's numbers make no summary (written by another program?)";
  s = DataSummary{};
  s.placed = r.varint() == 1;
  s.unitSize = static_cast<int64_t>(r.varint());
  s.sites = static_cast<int64_t>(r.varint());
  // The individuals plus one (0: not known), no more than 2^48 as any count.
  const uint64_t individuals = r.varint();
  if (individuals > (uint64_t{1} << 48)) r.ok = false;
  // A stored 0 gives -1 (not known); a failed read gives -1 as well.
  header.individuals = r.ok ? static_cast<int64_t>(individuals) - 1 : -1;
  // Each text takes at least its one-byte length; a chromosome adds a length varint, hence 2 for
  // chromosomes.
  const uint64_t pops = r.count(1);
  for (uint64_t p = 0; p < pops && r.ok; ++p) s.populations.push_back(r.text());
  const uint64_t chroms = r.count(2);
  for (uint64_t c = 0; c < chroms && r.ok; ++c) {
    s.chromosomes.push_back(r.text());
    s.chromosomeLengths.push_back(static_cast<int64_t>(r.varint()));
  }
  const uint64_t notes = r.count(1);
  for (uint64_t n = 0; n < notes && r.ok; ++n) header.notes.push_back(r.text());
  const uint64_t warnings = r.count(1);
  for (uint64_t n = 0; n < warnings && r.ok; ++n) header.warnings.push_back(r.text());
  s.whole.addInformativeLoci(static_cast<int64_t>(r.varint()));
  // Counts of sites, loci and terms beyond 2^48 come from no file there
  // is; below it, thousands of summaries add up within 64 bits.
  const int64_t most = int64_t{1} << 48;
  // r.ok here covers every read so far, including those of the texts.
  if (!r.ok || s.unitSize < 0 || s.sites < 0 || s.sites > most ||
      s.whole.informativeLoci() < 0 || s.whole.informativeLoci() > most)
    return bad;
  // Every allele term's frequency is in (0, 1] and its copies at least 1;
  // every sample term at least 1 copy: nothing else comes from a locus.
  CountHistogram::Counts alleleTerms, sampleTerms;
  // Each allele key must give a frequency in (0, 1] and a copy count from 1 to INT32_MAX.
  if (!readCounter(r, alleleTerms, [](uint64_t k) {
        const float p = keyFrequency(k);
        return p > 0 && p <= 1 && keyCopies(k) != 0 && keyCopies(k) <= INT32_MAX;
      }))
    return bad;
  if (!readCounter(r, sampleTerms, [](uint64_t n) { return n != 0 && n <= INT32_MAX; }))
    return bad;
  s.whole.addSorted(std::move(alleleTerms), std::move(sampleTerms));
  // A unit holds at least two 8-byte doubles, so 8 bytes each is below any unit's real size.
  const uint64_t units = r.count(8);
  // Units need a block size of at least 1, which also keeps the later division by unitSize from
  // dividing by 0.
  if (units > 0 && s.unitSize < 1) return bad;
  // There is one unit map per chromosome, or a single map when there are no chromosomes.
  s.units.resize(s.chromosomes.empty() ? 1 : s.chromosomes.size());
  for (uint64_t i = 0; i < units && r.ok; ++i) {
    const uint64_t c = r.varint();
    const uint64_t index = r.varint();
    const uint64_t sites = r.varint();
    const double z = r.real();
    const double loci = r.real();
    const int64_t first = r.signedVarint();
    const uint64_t n = r.count(8);
    std::vector<double> w;
    w.reserve(static_cast<size_t>(n));
    for (uint64_t j = 0; j < n && r.ok; ++j) w.push_back(r.real());
    // A unit ends within the 64-bit positions (or sites) that any file has.
    if (!r.ok || c >= s.units.size() ||
        index >= static_cast<uint64_t>(INT64_MAX / s.unitSize) ||
        sites > (uint64_t{1} << 48) ||
        first < PoleGrid::kLowestNode || first > PoleGrid::kHighestNode)
      return bad;
    // The checks above keep (index + 1) * unitSize within int64_t: with blocks of 10,000, the last
    // index read is INT64_MAX / 10000 - 1.
    SummaryUnit& u = s.units[static_cast<size_t>(c)][static_cast<int64_t>(index)];
    // A unit already filled with sites means the same block appears twice.
    if (u.sites != 0) return bad;  // a unit twice
    u.sites = static_cast<int64_t>(sites);
    // If assign refuses the values, the whole file is refused.
    if (!u.grid.assign(z, loci, static_cast<int32_t>(first), std::move(w))) return bad;
  }
  // Every payload byte must have been read, so trailing bytes inside the stated length are
  // refused.
  if (!r.ok || r.p != r.end) return bad;
  return {};
}

std::string mergeSummary(DataSummary& into, const DataSummary& part) {
  // An empty summary takes the part's placing and block size, so the first merge never fails on
  // them.
  if (into.npops() == 0 && into.chromosomes.empty() && into.sites == 0 && into.units.empty()) {
    into.placed = part.placed;
    into.unitSize = part.unitSize;
  } else if (into.placed != part.placed) {
    return "it summarises a file without positions and the others one with them, or the "
           "other way round";
  } else if (into.unitSize != part.unitSize) {
    return "its blocks are " + std::to_string(part.unitSize) + (part.placed ? " positions" : " sites") +
           " long, the others' " + std::to_string(into.unitSize) +
           ": summarise every part with the same --block";
  }
  // Populations are matched by name; an unknown name is appended after the others.
  for (int32_t p = 1; p <= part.npops(); ++p) {
    const std::string& name = part.populations[static_cast<size_t>(p)];
    bool known = false;
    for (int32_t q = 1; q <= into.npops() && !known; ++q)
      known = into.populations[static_cast<size_t>(q)] == name;
    if (!known) into.populations.push_back(name);
  }
  // The part's chromosomes by name among the merged ones.
  std::vector<size_t> at(part.chromosomes.size());
  // at[c] is the index in into of the part's chromosome c, which is appended when its name is new.
  for (size_t c = 0; c < part.chromosomes.size(); ++c) {
    size_t k = 0;
    while (k < into.chromosomes.size() && into.chromosomes[k] != part.chromosomes[c]) ++k;
    if (k == into.chromosomes.size()) {
      into.chromosomes.push_back(part.chromosomes[c]);
      into.chromosomeLengths.push_back(c < part.chromosomeLengths.size() ? part.chromosomeLengths[c]
                                                                         : 0);
    }
    at[c] = k;
  }
  // Files without positions number their blocks from their first site, so
  // two such summaries always share block numbers, whatever their sites.
  if (!part.placed && part.units.size() == 1 && !part.units[0].empty() && into.units.size() == 1 &&
      !into.units[0].empty())
    return "summaries of files without positions number their blocks from the first site: "
           "they cannot be told apart; merge such files before summarising";
  // The same unit twice would count its sites twice.
  for (size_t c = 0; c < part.units.size(); ++c) {
    // A part without chromosomes puts all of its units in map 0.
    const size_t k = part.chromosomes.empty() ? 0 : at[c];
    if (k < into.units.size())
      for (const auto& [index, u] : part.units[c])
        if (into.units[k].count(index))
          return "it holds block " + std::to_string(index + 1) +
                 (part.chromosomes.empty() ? std::string()
                                           : " of " + part.chromosomes[c]) +
                 " (from position " + std::to_string(index * part.unitSize + 1) +
                 "), which another summary holds too: the same sites twice";
  }
  // Every clash is found before any unit is copied, so a refusal leaves into's units as they were,
  // though names may have been added.
  into.units.resize(std::max(into.units.size(), part.chromosomes.empty()
                                                    ? part.units.size()
                                                    : into.chromosomes.size()));
  for (size_t c = 0; c < part.units.size(); ++c) {
    const size_t k = part.chromosomes.empty() ? 0 : at[c];
    for (const auto& [index, u] : part.units[c]) into.units[k][index] = u;
  }
  // Sums are held below 2^62, and the tests are written so that neither of them can overflow.
  if (into.sites > (int64_t{1} << 62) - part.sites ||
      into.whole.informativeLoci() > (int64_t{1} << 62) - part.whole.informativeLoci())
    return "the summaries together hold more sites than can be counted";
  into.whole.merge(part.whole);
  into.sites += part.sites;
  return {};
}
