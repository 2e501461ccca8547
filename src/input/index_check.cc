// The structure of the two index formats, as htslib writes them (all
// numbers little-endian):
//   TBI  "TBI\1" n_ref format col_seq col_beg col_end meta skip l_nm
//        names[l_nm]; per sequence: n_bin, per bin (bin n_chunk
//        chunks[n_chunk]{beg end}), n_intv ioff[n_intv]; then n_no_coor
//   CSI  "CSI\1" min_shift depth l_aux aux[l_aux] n_ref; per sequence:
//        n_bin, per bin (bin loffset n_chunk chunks[n_chunk]{beg end});
//        then n_no_coor
// (counts int32, bins uint32, offsets uint64, n_no_coor optional).  htslib
// has no call that checks an index without loading it, so the walk is
// written here.
#include "input/index_check.h"

#include <htslib/bgzf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The bins of a scheme of `depth` levels below the first.
uint64_t binsOf(int depth) { return ((uint64_t{1} << (3 * depth + 3)) - 1) / 7; }

class Walk {
 public:
  Walk(const std::vector<unsigned char>& b) : b_(b) {}

  size_t left() const { return b_.size() - at_; }
  bool take(size_t n) {
    if (left() < n) return false;
    at_ += n;
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4) return false;
    v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | b_[at_ + static_cast<size_t>(k)];
    at_ += 4;
    return true;
  }
  bool u64(uint64_t& v) {
    if (left() < 8) return false;
    v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | b_[at_ + static_cast<size_t>(k)];
    at_ += 8;
    return true;
  }
  const unsigned char* here() const { return b_.data() + at_; }

 private:
  const std::vector<unsigned char>& b_;
  size_t at_ = 0;
};

IndexCheck damaged(IndexCheck c, const std::string& why) {
  c.ok = false;
  c.why = why;
  return c;
}

// Whether the virtual offset `v` can point into a data file of `size`
// bytes: its block within the file, its place within a block's 64 KiB.
bool offsetFits(uint64_t v, uint64_t size) { return (v >> 16) <= size; }

// Counts the NUL-ended names in `n` bytes; false when the last one is not
// ended.
bool countNames(const unsigned char* p, size_t n, int64_t& names) {
  names = 0;
  if (n == 0) return true;
  if (p[n - 1] != 0) return false;
  for (size_t i = 0; i < n; ++i) names += p[i] == 0;
  return true;
}

}  // namespace

uint64_t indexSizeLimit(uint64_t dataSize) { return (uint64_t{16} << 20) + 2 * dataSize; }

IndexCheck checkIndexBytes(const std::vector<unsigned char>& bytes, uint64_t dataSize,
                           bool needNames) {
  IndexCheck c;
  Walk w(bytes);
  if (bytes.size() < 4) return damaged(c, "it is too short to be an index");
  const bool tbi = std::memcmp(bytes.data(), "TBI\1", 4) == 0;
  const bool csi = std::memcmp(bytes.data(), "CSI\1", 4) == 0;
  if (!tbi && !csi) return damaged(c, "it is neither a .tbi nor a .csi index");
  c.kind = tbi ? IndexKind::Tbi : IndexKind::Csi;
  w.take(4);
  const char* cut = "it ends too soon";
  int32_t nRef = 0;
  int depth = 5;  // the .tbi scheme: 14-bit bins, 5 levels
  int64_t names = -1;
  if (tbi) {
    int32_t conf[7], lNm = 0;
    if (!w.i32(nRef)) return damaged(c, cut);
    for (int32_t& v : conf)
      if (!w.i32(v)) return damaged(c, cut);
    lNm = conf[6];
    if (lNm < 0 || static_cast<size_t>(lNm) > w.left())
      return damaged(c, "the length of its names runs past its end");
    if (!countNames(w.here(), static_cast<size_t>(lNm), names))
      return damaged(c, "its last sequence name is not ended");
    w.take(static_cast<size_t>(lNm));
  } else {
    int32_t minShift = 0, lAux = 0;
    if (!w.i32(minShift) || !w.i32(depth) || !w.i32(lAux)) return damaged(c, cut);
    // htslib computes the bins of a level in 32-bit arithmetic.
    if (minShift < 1 || minShift > 32 || depth < 0 || depth > 9)
      return damaged(c, "its binning scheme (" + std::to_string(minShift) + " bits, " +
                            std::to_string(depth) + " levels) is not one htslib can use");
    if (lAux < 0 || static_cast<size_t>(lAux) > w.left())
      return damaged(c, "the length of its extra data runs past its end");
    // The index of a text file keeps the names of its sequences there, after
    // the same seven numbers as a .tbi.
    if (lAux >= 28) {
      const unsigned char* a = w.here();
      const uint32_t lNm = static_cast<uint32_t>(a[24] | a[25] << 8 | a[26] << 16) |
                           static_cast<uint32_t>(a[27]) << 24;
      if (lNm > static_cast<uint32_t>(lAux - 28))
        return damaged(c, "the length of its names runs past its extra data");
      if (!countNames(a + 28, lNm, names))
        return damaged(c, "its last sequence name is not ended");
    } else if (needNames) {
      return damaged(c, "it does not name the sequences of a text file");
    }
    w.take(static_cast<size_t>(lAux));
    if (!w.i32(nRef)) return damaged(c, cut);
  }
  // Each sequence takes at least 4 bytes (8 in a .tbi).
  if (nRef < 0 || static_cast<uint64_t>(nRef) * (tbi ? 8 : 4) > w.left())
    return damaged(c, "it declares " + std::to_string(nRef) + " sequences");
  if (names >= 0 && names < nRef)
    return damaged(c, "it names " + std::to_string(names) + " sequences of " +
                          std::to_string(nRef));
  // Bins 0 to binsOf(depth) - 1 hold records; the one after the next holds
  // each sequence's summary.
  const uint64_t pseudo = binsOf(depth) + 1;
  std::vector<uint32_t> bins;
  for (int32_t r = 0; r < nRef; ++r) {
    int32_t nBin = 0;
    if (!w.i32(nBin)) return damaged(c, cut);
    // Each bin takes at least 8 bytes (16 in a .csi).
    if (nBin < 0 || static_cast<uint64_t>(nBin) * (tbi ? 8 : 16) > w.left())
      return damaged(c, "sequence " + std::to_string(r + 1) + " declares " +
                            std::to_string(nBin) + " bins");
    bins.clear();
    for (int32_t k = 0; k < nBin; ++k) {
      uint32_t bin = 0;
      uint64_t loffset = 0;
      int32_t nChunk = 0;
      if (!w.u32(bin) || (csi && !w.u64(loffset)) || !w.i32(nChunk)) return damaged(c, cut);
      if (bin != pseudo && bin >= binsOf(depth))
        return damaged(c, "it holds bin " + std::to_string(bin) + ", beyond its binning scheme");
      if (bin == pseudo ? nChunk != 2
                        : (nChunk < 0 || static_cast<uint64_t>(nChunk) * 16 > w.left()))
        return damaged(c, "bin " + std::to_string(bin) + " declares " +
                              std::to_string(nChunk) + " chunks");
      if (csi && bin != pseudo && !offsetFits(loffset, dataSize))
        return damaged(c, "bin " + std::to_string(bin) + " points past the end of the data");
      bins.push_back(bin);
      for (int32_t j = 0; j < nChunk; ++j) {
        uint64_t beg = 0, end = 0;
        if (!w.u64(beg) || !w.u64(end)) return damaged(c, cut);
        if (bin == pseudo) continue;  // offsets and counts of the sequence
        if (beg > end || !offsetFits(end, dataSize))
          return damaged(c, "a chunk of bin " + std::to_string(bin) +
                                " points past the end of the data");
        c.anyChunk = true;
        c.lastEnd = std::max(c.lastEnd, end);
      }
    }
    std::sort(bins.begin(), bins.end());
    if (std::adjacent_find(bins.begin(), bins.end()) != bins.end())
      return damaged(c, "sequence " + std::to_string(r + 1) + " lists a bin twice");
    if (tbi) {
      int32_t nIntv = 0;
      if (!w.i32(nIntv)) return damaged(c, cut);
      if (nIntv < 0 || static_cast<uint64_t>(nIntv) * 8 > w.left())
        return damaged(c, "sequence " + std::to_string(r + 1) + " declares " +
                              std::to_string(nIntv) + " intervals");
      for (int32_t j = 0; j < nIntv; ++j) {
        uint64_t o = 0;
        w.u64(o);
        if (!offsetFits(o, dataSize))
          return damaged(c, "an interval of sequence " + std::to_string(r + 1) +
                                " points past the end of the data");
      }
    }
  }
  if (w.left() != 0 && w.left() != 8)
    return damaged(c, std::to_string(w.left()) + " bytes follow its last sequence (a count of 8 may)");
  c.ok = true;
  return c;
}

IndexCheck checkIndexFile(const std::string& path, uint64_t dataSize, bool needNames) {
  IndexCheck c;
  errno = 0;
  BGZF* f = bgzf_open(path.c_str(), "r");
  if (!f) {
    const int error = errno;
    return damaged(c, std::string("it could not be opened: ") +
                          (error ? std::strerror(error) : "not a compressed index"));
  }
  const uint64_t limit = indexSizeLimit(dataSize);
  std::vector<unsigned char> bytes;
  unsigned char chunk[1 << 16];
  bool failed = false, tooLarge = false;
  for (;;) {
    const ssize_t got = bgzf_read(f, chunk, sizeof chunk);
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<size_t>(got) > limit) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  bgzf_close(f);
  if (failed) return damaged(c, "it cannot be decompressed");
  if (tooLarge)
    return damaged(c, "it holds more than " + std::to_string(limit) +
                          " bytes, far more than an index of its data");
  return checkIndexBytes(bytes, dataSize, needNames);
}
