// Cutting a VCF record to its genotypes; see the header.
#include "input/vcf_trim.h"

#include <htslib/vcf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

bool genotypesOnly(const char* line, size_t n, kstring_t* out) {
  out->l = 0;
  const char* const end = line + n;
  // The FORMAT column begins after the eighth tab.
  const char* format = line;
  for (int k = 0; k < 8; ++k) {
    const void* tab = std::memchr(format, '\t', static_cast<size_t>(end - format));
    if (!tab) return kputsn(line, n, out) >= 0;
    format = static_cast<const char*>(tab) + 1;
  }
  if (end - format < 3 || std::memcmp(format, "GT:", 3) != 0) return kputsn(line, n, out) >= 0;
  // At most the line's bytes are written.
  if (ks_resize(out, n + 1) < 0) return false;
  char* to = out->s;
  const size_t head = static_cast<size_t>(format - line) + 2;  // through "GT"
  std::memcpy(to, line, head);
  to += head;
  const void* tab = std::memchr(format, '\t', static_cast<size_t>(end - format));
  for (const char* at = tab ? static_cast<const char*>(tab) : end; at < end;) {
    // `at` is the tab before a sample column: copy it and the genotype.
    *to++ = *at++;
    while (at < end && *at != ':' && *at != '\t') *to++ = *at++;
    if (at < end && *at == ':') {
      const void* next = std::memchr(at, '\t', static_cast<size_t>(end - at));
      at = next ? static_cast<const char*>(next) : end;
    }
  }
  out->l = static_cast<size_t>(to - out->s);
  out->s[out->l] = '\0';
  return true;
}

namespace {

// Reads the genotype at `at` (up to `end`) into `to`, at most `width`
// values; returns the copies read, width + 1 when there are more, or -1
// when it is not alleles joined by '/' or '|'.  `*next` is where it ends
// (':' or '\t' or `end`).
int readGenotype(const char* at, const char* end, int32_t* to, int width, const char** next) {
  // Most genotypes are two one-digit alleles: read at once.
  if (end - at >= 3 && static_cast<unsigned char>(at[0] - '0') < 10 &&
      (at[1] == '/' || at[1] == '|') && static_cast<unsigned char>(at[2] - '0') < 10 &&
      (end - at == 3 || at[3] == '\t' || at[3] == ':')) {
    to[0] = (at[0] - '0' + 1) << 1;
    to[1] = ((at[2] - '0' + 1) << 1) | (at[1] == '|');
    *next = at + 3;
    return 2;
  }
  int k = 0;
  int32_t phased = 0;
  for (;;) {
    int32_t v;
    if (at < end && *at == '.') {
      v = phased;
      ++at;
    } else {
      int32_t a = 0;
      const char* from = at;
      while (at < end && static_cast<unsigned char>(*at - '0') < 10 && at - from < 8)
        a = a * 10 + (*at++ - '0');
      if (at == from || (at < end && static_cast<unsigned char>(*at - '0') < 10)) return -1;
      v = ((a + 1) << 1) | phased;
    }
    if (k < width) to[k] = v;
    ++k;
    if (at == end || *at == '\t' || *at == ':') break;
    if (*at != '/' && *at != '|') return -1;
    phased = *at == '|';
    ++at;
  }
  *next = at;
  return k > width ? width + 1 : k;
}

}  // namespace

int readGenotypeColumns(const char* line, size_t n, int samples, int32_t** gt, int* room,
                        size_t* sites) {
  if (samples < 1) return -1;
  const char* const end = line + n;
  const char* format = line;
  for (int k = 0; k < 8; ++k) {
    const void* tab = std::memchr(format, '\t', static_cast<size_t>(end - format));
    if (!tab) return -1;
    format = static_cast<const char*>(tab) + 1;
  }
  *sites = static_cast<size_t>(format - line) - 1;
  const bool more = end - format > 3 && std::memcmp(format, "GT:", 3) == 0;
  if (!more && !(end - format >= 3 && std::memcmp(format, "GT\t", 3) == 0)) return -1;
  const char* first = format + 2;
  if (more) {
    const void* tab = std::memchr(format, '\t', static_cast<size_t>(end - format));
    if (!tab) return -1;
    first = static_cast<const char*>(tab);
  }
  // Two copies a sample first (never fewer: readGenotype writes two at
  // once); a wider genotype starts the reading again.
  for (int width = 2;;) {
    const size_t need = static_cast<size_t>(samples) * static_cast<size_t>(width);
    if (need > static_cast<size_t>(INT32_MAX)) return -1;
    if (need > static_cast<size_t>(*room)) {
      void* grown = std::realloc(*gt, need * sizeof(int32_t));
      if (!grown) return -2;
      *gt = static_cast<int32_t*>(grown);
      *room = static_cast<int>(need);
    }
    int widest = 0;
    bool wider = false;
    const char* at = first;
    for (int s = 0; s < samples; ++s) {
      if (at == end || *at != '\t') return -1;  // fewer columns
      const char* next = nullptr;
      int32_t* to = *gt + static_cast<size_t>(s) * static_cast<size_t>(width);
      const int k = readGenotype(at + 1, end, to, width, &next);
      if (k < 0) return -1;
      if (k > width) {
        // As many copies as '/' and '|' say, before the next column.
        int copies = 1;
        for (const char* c = at + 1; c < end && *c != '\t' && *c != ':'; ++c)
          copies += *c == '/' || *c == '|';
        width = copies;
        wider = true;
        break;
      }
      widest = std::max(widest, k);
      for (int j = k; j < width; ++j) to[j] = bcf_int32_vector_end;
      at = next;
      if (at < end && *at == ':') {
        if (!more) return -1;  // fields that FORMAT does not name
        // The fields after the genotype are short: a loop beats memchr.
        while (at < end && *at != '\t') ++at;
      }
    }
    if (wider) continue;
    if (at != end) return -1;  // more columns
    if (widest < width) {
      // The record's widest genotype sets the width, as in htslib.
      for (int s = 0; s < samples; ++s)
        for (int j = 0; j < widest; ++j)
          (*gt)[static_cast<size_t>(s) * static_cast<size_t>(widest) + static_cast<size_t>(j)] =
              (*gt)[static_cast<size_t>(s) * static_cast<size_t>(width) + static_cast<size_t>(j)];
    }
    return samples * widest;
  }
}

int parseRecord(const char* line, size_t n, bcf_hdr_t* hdr, bcf1_t* rec, kstring_t* scratch,
                int32_t** gt, int* room, int* fast) {
  size_t sites = 0;
  const int samples = bcf_hdr_nsamples(hdr);
  *fast = samples > 0 ? readGenotypeColumns(line, n, samples, gt, room, &sites) : -1;
  if (*fast == -2) return -1;
  if (*fast >= 0) {
    scratch->l = 0;
    if (kputsn(line, sites, scratch) < 0) return -1;
  } else if (!genotypesOnly(line, n, scratch)) {
    return -1;
  }
  return vcf_parse(scratch, hdr, rec);
}
