// Building the allele frequency and sample size tables.
#include "estimate/tables.h"

void buildAlleleFreqTable(const SampleData& d, AlleleFreqTable& t) {
  // Row 0 gets one unused element and row l gets nAlleles[l] + 1, so allele numbers index the row
  // directly.
  t.freq.layout(d.nloci + 1, [&](int l) { return l == 0 ? 1 : d.nAlleles[l] + 1; });
  for (int l = 1; l <= d.nloci; ++l) {
    for (int j = 1; j <= d.nAlleles[l]; ++j) {
      float& e = t.freq[l][j];
      e = 0;
      // Each partial sum is narrowed back to float, so past 2^24 an added 1 can be lost: 2^24 + 1
      // stays 2^24.
      for (int p = 1; p <= d.npops; ++p)
        e = static_cast<float>(static_cast<double>(e) + d.count[p][l][j]);
    }
  }
  for (int l = 1; l <= d.nloci; ++l) {
    double total = 0;
    // Summed in double from the already rounded pooled counts; a total of 0 makes every division
    // 0/0.
    for (int j = 1; j <= d.nAlleles[l]; ++j) total += t.freq[l][j];
    for (int j = 1; j <= d.nAlleles[l]; ++j)
      t.freq[l][j] = static_cast<float>(t.freq[l][j] / total);
  }
}

void buildSampleSizeTable(const SampleData& d, SampleSizeTable& t) {
  t.size.layout(d.npops + 1, [&](int) { return d.nloci + 1; });
  for (int p = 1; p <= d.npops; ++p) {
    for (int l = 1; l <= d.nloci; ++l) {
      int32_t n = 0;
      // A locus without alleles leaves 0.
      for (int j = 1; j <= d.nAlleles[l]; ++j) n += d.count[p][l][j];
      t.size[p][l] = n;
    }
  }
}
