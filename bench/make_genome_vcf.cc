// Writes a large VCF of diploid genotypes for the genome benchmark
// (bench/genome_bench.sh) to standard output, fast enough for millions of
// sites and hundreds of samples (pipe it through bgzip), and its population
// map.  The same arguments always give the same bytes.
//
//   make_genome_vcf --map MAP [options] | bgzip -@2 > genome.vcf.gz
//     --sites N        sites, spread over the chromosomes (default 2000000)
//     --samples N      diploid samples (default 500)
//     --pops N         populations (default 25)
//     --chromosomes N  chr1..chrN, each its run of sites 100 positions apart
//                      (default 4)
//     --missing R      share of genotypes missing (default 0.02)
//     --dp             a DP field beside GT
//     --seed N         (default 1)
//
// As bench/make_vcf.py: each population's frequencies drawn around the
// site's (Balding-Nichols, F = 0.1), about 5% of sites with a second ALT,
// samples interleaved in the columns and listed population by population
// in the map (sample<TAB>population), which also serves as bcftools
// +fill-tags' -S file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data_gen.h"

namespace {

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "make_genome_vcf: %s\nusage: make_genome_vcf --map MAP [--sites N] [--samples N] "
               "[--pops N] [--chromosomes N] [--missing R] [--dp] [--seed N]\n",
               why);
  std::exit(2);
}

long parseLong(const char* s, long lo, long hi, const char* what) {
  char* end;
  const long v = std::strtol(s, &end, 10);
  if (*s == 0 || *end || v < lo || v > hi) usage(what);
  return v;
}

// Gamma(shape, 1) by Marsaglia and Tsang, boosted below shape 1.
double gamma(datagen::Rng& rng, double shape) {
  if (shape < 1) {
    const double u = 1 - rng.uniform();
    return gamma(rng, shape + 1) * std::pow(u, 1 / shape);
  }
  const double d = shape - 1.0 / 3, c = 1 / std::sqrt(9 * d);
  for (;;) {
    double x, v;
    do {
      x = rng.normal();
      v = 1 + c * x;
    } while (v <= 0);
    v = v * v * v;
    const double u = 1 - rng.uniform();
    if (std::log(u) < 0.5 * x * x + d - d * v + d * std::log(v)) return d * v;
  }
}

// Output in blocks of a few megabytes.
struct Out {
  std::vector<char> buf = std::vector<char>(1 << 22);
  size_t n = 0;
  void flush() {
    if (n && std::fwrite(buf.data(), 1, n, stdout) != n) {
      std::perror("make_genome_vcf: writing");
      std::exit(1);
    }
    n = 0;
  }
  void put(const char* s, size_t len) {
    if (n + len > buf.size()) flush();
    std::memcpy(buf.data() + n, s, len);
    n += len;
  }
  void put(const std::string& s) { put(s.data(), s.size()); }
  ~Out() { flush(); }
};

}  // namespace

int main(int argc, char** argv) {
  long sites = 2000000, samples = 500, pops = 25, chroms = 4, seed = 1;
  double missing = 0.02;
  bool dp = false;
  const char* mapName = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value");
      return argv[++i];
    };
    if (a == "--sites") sites = parseLong(value(), 1, 1000000000, "sites must be 1..1e9");
    else if (a == "--samples") samples = parseLong(value(), 1, 1000000, "samples must be 1..1e6");
    else if (a == "--pops") pops = parseLong(value(), 1, 10000, "pops must be 1..10000");
    else if (a == "--chromosomes") chroms = parseLong(value(), 1, 1000, "chromosomes must be 1..1000");
    else if (a == "--seed") seed = parseLong(value(), 0, 1L << 40, "seed must be 0 or more");
    else if (a == "--missing") {
      const char* v = value();
      char* end;
      missing = std::strtod(v, &end);
      if (*v == 0 || *end || !(missing >= 0 && missing < 1)) usage("missing must be in [0, 1)");
    } else if (a == "--dp") dp = true;
    else if (a == "--map") mapName = value();
    else usage(("unknown argument " + a).c_str());
  }
  if (!mapName) usage("--map is needed");
  if (samples < pops) usage("need a sample per population");
  if (chroms > sites) usage("need a site per chromosome");

  // Sample i belongs to population i % pops.
  std::FILE* map = std::fopen(mapName, "w");
  if (!map) {
    std::perror(mapName);
    return 1;
  }
  for (long p = 0; p < pops; ++p)
    for (long i = p; i < samples; i += pops) std::fprintf(map, "s%06ld\tpop%03ld\n", i, p + 1);
  if (std::fclose(map) != 0) {
    std::perror(mapName);
    return 1;
  }

  Out out;
  std::vector<long> perChrom(chroms);
  for (long c = 0; c < chroms; ++c) perChrom[c] = sites / chroms + (c < sites % chroms ? 1 : 0);
  out.put("##fileformat=VCFv4.2\n");
  for (long c = 0; c < chroms; ++c)
    out.put("##contig=<ID=chr" + std::to_string(c + 1) +
            ",length=" + std::to_string(perChrom[c] * 100 + 100) + ">\n");
  out.put("##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n");
  if (dp) out.put("##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Read depth\">\n");
  out.put("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT");
  char name[32];
  for (long i = 0; i < samples; ++i) {
    const int len = std::snprintf(name, sizeof name, "\ts%06ld", i);
    out.put(name, static_cast<size_t>(len));
  }
  out.put("\n", 1);

  datagen::Rng rng{static_cast<uint64_t>(seed) * 0x2545f4914f6cdd1dULL + 777};
  const char* bases = "ACGT";
  const double fst = 0.1, scale = (1 - fst) / fst;
  // Calls of a biallelic site, then those a second ALT adds; missing last.
  static const char* const kCalls[] = {"0/0", "0/1", "1/1", "0/2", "1/2", "2/2"};
  std::vector<double> cumulative(7);
  std::vector<int> call(samples);
  std::string line;
  long chrom = 0, onChrom = 0;
  for (long s = 0; s < sites; ++s, ++onChrom) {
    if (onChrom == perChrom[chrom]) {
      ++chrom;
      onChrom = 0;
    }
    const int ref = static_cast<int>(rng.u32() % 4);
    const bool three = rng.uniform() < 0.05;
    int alts[3], k = 0;
    for (int b = 0; b < 4; ++b)
      if (b != ref) alts[k++] = b;
    for (int j = 2; j > 0; --j) std::swap(alts[j], alts[rng.u32() % (j + 1)]);
    double site[3];
    int alleles = three ? 3 : 2;
    if (three) {
      double t = 0;
      for (int a = 0; a < 3; ++a) t += site[a] = gamma(rng, 1.0);
      for (int a = 0; a < 3; ++a) site[a] /= t;
    } else {
      site[0] = 0.05 + 0.9 * rng.uniform();
      site[1] = 1 - site[0];
    }
    const int calls = three ? 6 : 3;
    for (long p = 0; p < pops; ++p) {
      double q[3], t = 0;
      for (int a = 0; a < alleles; ++a) t += q[a] = gamma(rng, std::max(scale * site[a], 1e-3));
      for (int a = 0; a < alleles; ++a) q[a] /= t;
      double w[6] = {q[0] * q[0], 2 * q[0] * q[1], q[1] * q[1], 0, 0, 0};
      if (three) {
        w[3] = 2 * q[0] * q[2];
        w[4] = 2 * q[1] * q[2];
        w[5] = q[2] * q[2];
      }
      double c = 0;
      for (int g = 0; g < calls; ++g) cumulative[g] = c += w[g] * (1 - missing);
      for (long i = p; i < samples; i += pops) {
        const double u = rng.uniform();
        int g = 0;
        while (g < calls && u >= cumulative[g]) ++g;
        call[i] = g;  // calls: missing
      }
    }
    line.clear();
    line += "chr" + std::to_string(chrom + 1) + "\t" + std::to_string(onChrom * 100 + 1) +
            "\t.\t" + bases[ref] + "\t" + bases[alts[0]];
    if (three) (line += ",") += bases[alts[1]];
    line += dp ? "\t.\t.\t.\tGT:DP" : "\t.\t.\t.\tGT";
    out.put(line);
    char cell[16];
    for (long i = 0; i < samples; ++i) {
      const char* gt = call[i] == calls ? "./." : kCalls[call[i]];
      cell[0] = '\t';
      std::memcpy(cell + 1, gt, 3);
      size_t len = 4;
      if (dp) {
        const int depth = 5 + static_cast<int>(rng.u32() % 40);
        cell[len++] = ':';
        if (depth >= 10) cell[len++] = static_cast<char>('0' + depth / 10);
        cell[len++] = static_cast<char>('0' + depth % 10);
      }
      out.put(cell, len);
    }
    out.put("\n", 1);
  }
  return 0;
}
