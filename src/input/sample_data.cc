// The sample record's storage: an arena of zero-filled blocks from which the
// labels, the allele numbers and the count chunks are carved.  Nothing is
// ever handed back to the arena; a chunk that a locus outgrows is left
// behind, which costs at most as much again as the chunks in use, since
// rooms double.
#include "input/sample_data.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

struct SampleStore {
  std::vector<void*> blocks;
  unsigned char* next = nullptr;  // free bytes of the newest block
  size_t left = 0;
  size_t total = 0;  // bytes of all blocks
};

namespace {

// The size of the fixed record that files within 99 populations, 99 loci
// and 49 alleles at a locus took: two dimensions, the labels, the allele
// numbers and the counts.
constexpr size_t kFirstBlock =
    2 * sizeof(int32_t) + size_t{kFirstLocusRoom} * LABELSIZE +
    size_t{kFirstPopRoom} * LABELSIZE + size_t{kFirstLocusRoom} * sizeof(int32_t) +
    size_t{kFirstPopRoom} * kFirstLocusRoom * kFirstAlleleRoom * sizeof(int32_t);

// A new block is at least this large, unless the arena is smaller: blocks
// come from the system zero-filled and untouched pages cost nothing, but
// there is no point asking for address space far beyond what is in use.
constexpr size_t kLargestSpareBlock = size_t{256} << 20;

bool addBlock(SampleStore& s, size_t need) {
  size_t size = need;
  size_t spare = s.total < kLargestSpareBlock ? s.total : kLargestSpareBlock;
  if (size < spare) size = spare;
  void* b = std::calloc(1, size);
  if (!b) return false;
  try {
    s.blocks.push_back(b);
  } catch (...) {
    std::free(b);
    return false;
  }
  s.next = static_cast<unsigned char*>(b);
  s.left = size;
  s.total += size;
  return true;
}

// `bytes` zero-filled bytes, aligned for any field of the record; nullptr
// when memory cannot hold them.
void* take(SampleStore& s, size_t bytes) {
  constexpr size_t kAlign = 16;
  if (bytes > SIZE_MAX - kAlign) return nullptr;
  bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
  if (bytes > s.left && !addBlock(s, bytes)) return nullptr;
  void* p = s.next;
  s.next += bytes;
  s.left -= bytes;
  return p;
}

// a * b * c bytes, or SIZE_MAX when that overflows.
size_t product(size_t a, size_t b, size_t c = 1) {
  size_t ab, abc;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
    return SIZE_MAX;
  return abc;
}

}  // namespace

SampleDataPtr makeSampleData() {
  SampleStore* s = new (std::nothrow) SampleStore;
  if (!s) return nullptr;
  SampleData* d = new (std::nothrow) SampleData;
  if (!d || !addBlock(*s, kFirstBlock)) {
    delete d;
    delete s;
    return nullptr;
  }
  d->store = s;
  return SampleDataPtr(d);
}

void freeSampleData(SampleData* d) {
  if (!d) return;
  if (d->store) {
    for (void* b : d->store->blocks) std::free(b);
    delete d->store;
  }
  delete d;
}

bool setDimensions(SampleData& d, int32_t npops, int32_t nloci, int32_t alleleRoom) {
  if (npops < 0 || nloci < 0 || alleleRoom < 1) return false;
  SampleStore& s = *d.store;
  const size_t pops = size_t(npops) + 1, loci = size_t(nloci) + 1;
  const size_t perLocus = product(pops, size_t(alleleRoom));
  const size_t sizes[] = {product(loci, LABELSIZE), product(pops, LABELSIZE),
                          product(loci, sizeof(int32_t)), product(loci, sizeof(int32_t*)),
                          product(loci, sizeof(int32_t)), product(loci, sizeof(int64_t)),
                          product(perLocus, nloci, sizeof(int32_t))};
  // Nothing is requested for dimensions whose bytes cannot even be counted.
  size_t total = 0;
  for (size_t n : sizes)
    if (n == SIZE_MAX || __builtin_add_overflow(total, n, &total)) return false;
  auto* locusLabel = static_cast<char(*)[LABELSIZE]>(take(s, sizes[0]));
  auto* popLabel = static_cast<char(*)[LABELSIZE]>(take(s, sizes[1]));
  auto* nAlleles = static_cast<int32_t*>(take(s, sizes[2]));
  auto* chunk = static_cast<int32_t**>(take(s, sizes[3]));
  auto* room = static_cast<int32_t*>(take(s, sizes[4]));
  auto* step = static_cast<int64_t*>(take(s, sizes[5]));
  auto* counts = static_cast<int32_t*>(take(s, sizes[6]));
  if (!locusLabel || !popLabel || !nAlleles || !chunk || !room || !step || !counts)
    return false;
  // Population by population, and within each locus by locus.
  for (size_t l = 1; l < loci; ++l) {
    chunk[l] = counts + (l - 1) * size_t(alleleRoom);
    room[l] = alleleRoom;
    step[l] = int64_t(nloci) * alleleRoom;
  }
  d.npops = npops;
  d.nloci = nloci;
  d.locusLabel = locusLabel;
  d.popLabel = popLabel;
  d.nAlleles = nAlleles;
  d.count.chunk = chunk;
  d.count.room = room;
  d.count.step = step;
  return true;
}

bool makeAlleleRoom(SampleData& d, int l, int32_t j) {
  const int32_t old = d.count.room[l];
  if (j < old) return true;
  if (j == INT32_MAX) return false;
  int64_t grown = old;
  while (grown <= j) grown *= 2;
  const int32_t room = static_cast<int32_t>(grown > INT32_MAX ? INT32_MAX : grown);
  const size_t pops = size_t(d.npops) + 1;
  auto* chunk = static_cast<int32_t*>(take(*d.store, product(pops, size_t(room), sizeof(int32_t))));
  if (!chunk) return false;
  for (size_t p = 0; p < pops; ++p)
    std::memcpy(chunk + p * room, d.count[int(p)][l], sizeof(int32_t) * old);
  d.count.chunk[l] = chunk;
  d.count.room[l] = room;
  d.count.step[l] = room;
  return true;
}

size_t sampleDataBytes(const SampleData& d) { return d.store ? d.store->total : 0; }
