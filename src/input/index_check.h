// Checks of a .tbi or .csi index before htslib loads it.  htslib trusts the
// counts and offsets an index declares: a damaged one can make its loader
// allocate without bound or fail inside its own clean-up.  Here the index is
// decompressed once, within a bound, and its structure walked: every count
// and length must fit in the bytes that follow, every bin number within the
// binning scheme, every chunk and linear offset within the data file.  An
// index that passes is one htslib reads without surprise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class IndexKind { Tbi, Csi };

struct IndexCheck {
  bool ok = false;
  std::string why;      // when not ok: what is wrong, in words
  IndexKind kind = IndexKind::Tbi;
  bool anyChunk = false;  // it indexes at least one record
  uint64_t lastEnd = 0;   // the greatest end of a chunk (a virtual offset)
};

// The most bytes an index may decompress to for a data file of `dataSize`
// bytes (an index is far smaller than its data; the floor allows for small
// files with many sequences).
uint64_t indexSizeLimit(uint64_t dataSize);

// Checks the decompressed bytes of an index for a data file of `dataSize`
// bytes.  `needNames`: the index must name its sequences (an index of a
// text VCF, where htslib takes the names from the index, not the header).
IndexCheck checkIndexBytes(const std::vector<unsigned char>& bytes, uint64_t dataSize,
                           bool needNames);

// Decompresses the index at `path` (BGZF) within indexSizeLimit and checks
// it.  Fails with words when it cannot be read, decompressed, or is damaged.
IndexCheck checkIndexFile(const std::string& path, uint64_t dataSize, bool needNames);
