// The VCF and BCF reader: htslib opens, decompresses, indexes and parses;
// this file maps samples to populations and turns each site's calls (or its
// INFO counts, for a sites-only file) into allele counts in a CountBuilder.
//
// The loop over sites allocates nothing of its own once its buffers have
// grown to the widest site: htslib reuses its record, line and genotype
// buffers, and the per-site counts live in vectors that are cleared, not
// freed.  What grows with the file is only what the builder keeps per
// locus.
#include "input/vcf_reader.h"

#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kseq.h>  // KS_SEP_LINE
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "input/count_builder.h"

namespace {

// A fault found before the end; nothing when all is well so far.
using Fault = std::optional<ReadOutcome>;

// htslib writes its warnings and errors to standard error; the reader
// returns its faults as words instead, so htslib is silenced while a file
// is read, and set back after for any other user in the process.
class QuietHtslib {
 public:
  QuietHtslib() : saved_(hts_get_log_level()) { hts_set_log_level(HTS_LOG_OFF); }
  ~QuietHtslib() { hts_set_log_level(saved_); }
  QuietHtslib(const QuietHtslib&) = delete;
  QuietHtslib& operator=(const QuietHtslib&) = delete;

 private:
  htsLogLevel saved_;
};

// ---------------------------------------------------------------------------
// The population map.

struct MapEntry {
  std::string sample;
  int32_t pop = 0;     // from 1, in order of first appearance in the map
  uint64_t line = 0;   // the map's line naming the sample
  bool inFile = false;
};

struct PopMap {
  std::string file;
  std::vector<MapEntry> entries;  // in the map's order
  std::vector<std::string> pops;  // [p - 1]
  std::unordered_map<std::string, size_t> bySample;  // -> entries index
};

ReadOutcome mapLineFault(const PopMap& map, uint64_t line, const std::string& words) {
  return faultAt(0, 0, "population map " + map.file + " line " + std::to_string(line) + ": " +
                           words);
}

// Reads the map from `file`: lines "sample<TAB>population", blank lines and
// lines starting with # ignored, trailing blanks (and a CR) dropped.
// A sample named twice is a fault, whatever the populations, since it
// could only be counted once.
Fault readPopMap(const std::string& file, PopMap& map) {
  map.file = file;
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) {
    const int error = errno;
    return faultAt(0, 0, "could not open population map \"" + file + "\": " +
                             std::strerror(error));
  }
  std::unordered_map<std::string, int32_t> popNumber;
  char* buf = nullptr;
  size_t cap = 0;
  ssize_t got;
  uint64_t line = 0;
  Fault fault;
  while ((got = ::getline(&buf, &cap, f)) >= 0) {
    ++line;
    std::string text(buf, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                             text.back() == ' ' || text.back() == '\t'))
      text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0 || text.find('\t', tab + 1) != std::string::npos) {
      fault = mapLineFault(map, line, "expected sample<TAB>population");
      break;
    }
    std::string sample = text.substr(0, tab), pop = text.substr(tab + 1);
    auto known = map.bySample.find(sample);
    if (known != map.bySample.end()) {
      fault = mapLineFault(map, line,
                           "sample " + sample + " is listed twice (first on line " +
                               std::to_string(map.entries[known->second].line) + ")");
      break;
    }
    auto [it, added] = popNumber.emplace(pop, static_cast<int32_t>(map.pops.size()) + 1);
    if (added) map.pops.push_back(pop);
    map.bySample.emplace(sample, map.entries.size());
    map.entries.push_back(MapEntry{std::move(sample), it->second, line, false});
  }
  const bool readError = !fault && std::ferror(f);
  const int error = errno;
  std::free(buf);
  std::fclose(f);
  if (fault) return fault;
  if (readError)
    return faultAt(0, 0, "could not read population map \"" + file + "\": " +
                             std::strerror(error));
  if (map.entries.empty()) return faultAt(0, 0, "population map " + file + " names no sample");
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The open file and htslib's reused buffers.

int contigId(void* hdr, const char* name) {
  return bcf_hdr_id2int(static_cast<const bcf_hdr_t*>(hdr), BCF_DT_CTG, name);
}

class VcfFile {
 public:
  VcfFile() = default;
  VcfFile(const VcfFile&) = delete;
  VcfFile& operator=(const VcfFile&) = delete;
  ~VcfFile() {
    std::free(values_);
    std::free(line_.s);
    if (itr_) hts_itr_destroy(itr_);
    if (tbx_) tbx_destroy(tbx_);
    if (idx_) hts_idx_destroy(idx_);
    if (rec_) bcf_destroy(rec_);
    if (hdr_) bcf_hdr_destroy(hdr_);
    if (fp_) hts_close(fp_);
  }

  // Takes `fp` (opened by the caller; closed here) and reads the header.
  // `indexName` is the name under which an index may lie beside the file,
  // nullptr when none can (standard input, bytes in memory).
  Fault open(htsFile* fp, const char* indexName, const VcfOptions& options) {
    fp_ = fp;
    indexName_ = indexName;
    const htsFormat* format = hts_get_format(fp_);
    if (format->format != vcf && format->format != bcf)
      return faultAt(0, 0, "not a VCF or BCF file");
    text_ = format->format == vcf;
    // Threads only help a bgzipped file; htslib refuses them for others.
    if (options.threads > 0 && format->compression == bgzf) hts_set_threads(fp_, options.threads);
    hdr_ = text_ ? readTextHeader() : bcf_hdr_read(fp_);
    if (!hdr_) {
      // htslib refuses a sample named twice, an easy mistake when files
      // are merged by hand; say so rather than only that the header failed.
      const std::string twice = text_ ? sampleNamedTwice() : std::string();
      if (!twice.empty())
        return faultAt(lines_, 1, "the #CHROM line names sample " + twice + " twice");
      return faultAt(0, 0, "the VCF header could not be read");
    }
    rec_ = bcf_init();
    if (!rec_) return faultAt(0, 0, "not enough memory for a VCF record");
    if (!options.region.empty()) return startRegion(options.region, format->compression == bgzf);
    return std::nullopt;
  }

  const bcf_hdr_t* header() const { return hdr_; }
  bcf1_t* record() { return rec_; }
  int samples() const { return bcf_hdr_nsamples(hdr_); }
  const char* sample(int i) const { return hdr_->samples[i]; }

  // Reads the next site.  1: read; 0: no more; -1: this record (or the
  // file) could not be read.
  int next() {
    if (itr_) {
      if (text_) {
        const int r = tbx_itr_next(fp_, tbx_, itr_, &line_);
        if (r < 0) return r == -1 ? 0 : -1;
        return vcf_parse(&line_, hdr_, rec_) == 0 ? 1 : -1;
      }
      const int r = bcf_itr_next(fp_, itr_, rec_);
      return r >= 0 ? 1 : r == -1 ? 0 : -1;
    }
    if (text_) {
      for (;;) {
        const int r = hts_getline(fp_, KS_SEP_LINE, &line_);
        if (r < 0) return r == -1 ? 0 : -1;
        ++lines_;
        if (line_.l == 0) continue;  // a blank line holds no site
        return vcf_parse(&line_, hdr_, rec_) == 0 ? 1 : -1;
      }
    }
    const int r = bcf_read(fp_, hdr_, rec_);
    return r == 0 ? 1 : r == -1 ? 0 : -1;
  }

  // The line of the last record read, when a text file is read from its
  // start; 0 otherwise (a BCF file, or a region through an index).
  uint64_t line() const { return text_ && !itr_ ? lines_ : 0; }

  // Puts the current site's name, "chrom:pos", in `out` (its buffer reused).
  void siteName(std::string& out) const {
    out.assign(bcf_seqname_safe(hdr_, rec_));
    out += ':';
    out += std::to_string(static_cast<long long>(rec_->pos) + 1);
  }

  // The genotypes of the current site into `gt`: the count of values, the
  // same number for each sample (padded with bcf_int32_vector_end), or < 0
  // as bcf_get_genotypes gives when there are none.
  int genotypes(const int32_t*& gt) {
    const int n = bcf_get_genotypes(hdr_, rec_, &values_, &nValues_);
    gt = values_;
    return n;
  }

  // The integer values of INFO `tag` at the current site; < 0 as
  // bcf_get_info_int32 when there are none.
  int infoInts(const char* tag, const int32_t*& v) {
    const int n = bcf_get_info_int32(hdr_, rec_, tag, &values_, &nValues_);
    v = values_;
    return n;
  }

 private:
  // Reads a text header line by line as htslib's own reader does, counting
  // the lines so that faults in records can name theirs.  nullptr when the
  // file ends before the #CHROM line or the header is not valid.
  bcf_hdr_t* readTextHeader() {
    kstring_t text = KS_INITIALIZE;
    bool complete = false;
    while (hts_getline(fp_, KS_SEP_LINE, &line_) >= 0) {
      ++lines_;
      if (line_.l == 0) continue;
      if (line_.s[0] != '#') break;  // a record before the #CHROM line
      if (kputsn(line_.s, line_.l, &text) < 0 || kputc('\n', &text) < 0) break;
      if (line_.l < 2 || line_.s[1] != '#') {
        complete = true;
        break;
      }
    }
    bcf_hdr_t* h = complete ? bcf_hdr_init("r") : nullptr;
    if (h && bcf_hdr_parse(h, text.s) < 0) {
      bcf_hdr_destroy(h);
      h = nullptr;
    }
    std::free(text.s);
    return h;
  }

  // The first sample that the #CHROM line (the last line read) names
  // twice; empty when none does.
  std::string sampleNamedTwice() const {
    if (line_.l < 2 || line_.s[0] != '#' || line_.s[1] == '#') return {};
    std::unordered_map<std::string, int> seen;
    std::string field;
    int column = 0;
    for (size_t i = 0; i <= line_.l; ++i) {
      if (i < line_.l && line_.s[i] != '\t') {
        field += line_.s[i];
        continue;
      }
      // Samples follow the nine fixed columns, FORMAT the last of them.
      if (++column > 9 && ++seen[field] == 2) return field;
      field.clear();
    }
    return {};
  }

  // Sets up the iterator over `region` through the file's index.
  Fault startRegion(const std::string& region, bool bgzipped) {
    const char* kNoIndex = "--region needs an index of the file (.tbi or .csi), and there is none";
    if (!indexName_ || !bgzipped) return faultAt(0, 0, kNoIndex);
    if (text_) {
      tbx_ = tbx_index_load3(indexName_, nullptr, HTS_IDX_SILENT_FAIL);
      if (!tbx_) return faultAt(0, 0, kNoIndex);
      itr_ = tbx_itr_querys(tbx_, region.c_str());
    } else {
      idx_ = bcf_index_load3(indexName_, nullptr, HTS_IDX_SILENT_FAIL);
      if (!idx_) return faultAt(0, 0, kNoIndex);
      itr_ = bcf_itr_querys(idx_, hdr_, region.c_str());
    }
    if (itr_) return std::nullopt;
    // No iterator: the region does not parse, names no sequence, or names
    // one that the header knows and a tabix index does not (no sites).
    int tid = -2;
    hts_pos_t beg = 0, end = 0;
    if (hts_parse_region(region.c_str(), &tid, &beg, &end, contigId, hdr_, 0) && tid >= 0)
      return faultAt(0, 0, "no sites in region " + region);
    if (tid == -1) return faultAt(0, 0, "--region " + region + " names no sequence of the file");
    return faultAt(0, 0, "--region " + region + " is not chr, chr:from or chr:from-to");
  }

  htsFile* fp_ = nullptr;
  const char* indexName_ = nullptr;
  bcf_hdr_t* hdr_ = nullptr;
  bcf1_t* rec_ = nullptr;
  hts_idx_t* idx_ = nullptr;
  tbx_t* tbx_ = nullptr;
  hts_itr_t* itr_ = nullptr;
  kstring_t line_ = KS_INITIALIZE;
  int32_t* values_ = nullptr;
  int nValues_ = 0;
  bool text_ = false;
  uint64_t lines_ = 0;
};

// ---------------------------------------------------------------------------
// The sites.

// What one pass over the sites shares: the file, the builder, the current
// site's name and the per-site counts, all reused from site to site.
struct SiteLoop {
  VcfFile& file;
  CountBuilder& builder;
  std::string region;
  std::string site;            // the current site, "chrom:pos"
  std::vector<int64_t> counts;  // [a * npops + p - 1], a the VCF allele index
  int32_t npops = 0;
  uint64_t sites = 0;
  // Each locus's place, [0] unused, and the chromosomes seen, for windows.
  std::vector<SitePlace> places{SitePlace{}};
  std::vector<std::string> chromosomes;
  int32_t lastRid = -1;  // htslib's number of the chromosome last placed
  int32_t lastChrom = 0;  // its place in `chromosomes`
  std::vector<int64_t> chromosomeLengths;  // from the header; 0: not given

  // A fault at the current site: "site chrom:pos" then `words`, at the
  // site's line when it is known.
  ReadOutcome siteFault(const std::string& words) const {
    const uint64_t line = file.line();
    return faultAt(line, line ? 1 : 0, "site " + site + words);
  }

  // The fault for a record that htslib could not read, named by the site
  // before it (its own fields cannot be trusted).
  ReadOutcome unreadable() const {
    const uint64_t line = file.line();
    return faultAt(line, line ? 1 : 0,
                   sites == 0 ? std::string("could not read the first record")
                              : "could not read the record after site " + site);
  }

  // The fault for a file, or a region, without a single site.
  ReadOutcome noSites() const {
    return faultAt(0, 0, region.empty() ? "no sites in the file" : "no sites in region " + region);
  }

  // Zeroed room for the counts of `alleles` alleles.
  void clearCounts(size_t alleles) {
    const size_t need = alleles * static_cast<size_t>(npops);
    if (counts.size() < need) counts.resize(need);
    std::fill(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(need), 0);
  }

  // Adds the current site as a locus whose alleles are the VCF alleles
  // `alleles` (indices), numbered in that order, each with its copies per
  // population from `counts`.
  Fault addLocus(const std::vector<int32_t>& alleles) {
    bcf1_t* rec = file.record();
    if (!alleles.empty() && bcf_unpack(rec, BCF_UN_STR) < 0)
      return siteFault(": its alleles could not be read");
    const int32_t l = builder.addLocus(site);
    if (rec->rid != lastRid) {
      // A new run of sites: the chromosome's name, once per run.
      const std::string name = bcf_seqname_safe(file.header(), rec);
      int32_t at = 0;
      while (at < static_cast<int32_t>(chromosomes.size()) &&
             chromosomes[static_cast<size_t>(at)] != name)
        ++at;
      if (at == static_cast<int32_t>(chromosomes.size())) {
        chromosomes.push_back(name);
        // ##contig=<ID=..,length=..>: htslib keeps the length in info[0].
        const bcf_hdr_t* h = file.header();
        const uint64_t length =
            rec->rid >= 0 && rec->rid < h->n[BCF_DT_CTG] && h->id[BCF_DT_CTG][rec->rid].val
                ? h->id[BCF_DT_CTG][rec->rid].val->info[0]
                : 0;
        chromosomeLengths.push_back(length <= INT64_MAX ? static_cast<int64_t>(length) : 0);
      }
      lastRid = rec->rid;
      lastChrom = at;
    }
    places.push_back(SitePlace{lastChrom, static_cast<int64_t>(rec->pos) + 1});
    for (const int32_t a : alleles) {
      const int32_t j = builder.allele(l, rec->d.allele[a]);
      int64_t* row = counts.data() + static_cast<size_t>(a) * static_cast<size_t>(npops);
      for (int32_t p = 1; p <= npops; ++p) {
        if (row[p - 1] == 0) continue;
        if (!builder.add(p, l, j, row[p - 1]))
          return siteFault(": more copies in population " +
                           builder.names().populations[static_cast<size_t>(p)] +
                           " than a 32-bit count holds");
      }
    }
    return std::nullopt;
  }
};

// Reads the genotypes of every site; `popOf[s]` is the population of
// sample s (0: left out).
Fault readGenotypes(SiteLoop& loop, const std::vector<int32_t>& popOf) {
  VcfFile& file = loop.file;
  const int ns = file.samples();
  const int32_t npops = loop.npops;
  std::vector<int32_t> order;   // VCF allele indices by first appearance
  std::vector<uint8_t> seen;    // [a]: in order already
  for (;;) {
    const int got = file.next();
    if (got == 0) break;
    if (got < 0) return loop.unreadable();
    file.siteName(loop.site);
    bcf1_t* rec = file.record();
    const int32_t* gt = nullptr;
    const int n = file.genotypes(gt);
    if (n == -1 || n == -3) return loop.siteFault(" has no GT field");
    if (n <= 0 || n % ns != 0 || static_cast<int>(rec->n_sample) != ns)
      return loop.siteFault(": its GT field could not be read");
    const int width = n / ns;
    const uint32_t nAllele = rec->n_allele;
    loop.clearCounts(nAllele);
    if (seen.size() < nAllele) seen.resize(nAllele, 0);
    order.clear();
    for (int s = 0; s < ns; ++s) {
      const int32_t p = popOf[static_cast<size_t>(s)];
      if (p == 0) continue;
      const int32_t* g = gt + static_cast<ptrdiff_t>(s) * width;
      int k = 0;
      for (; k < width; ++k) {
        const int32_t v = g[k];
        if (v == bcf_int32_vector_end) break;
        if (v < 2) continue;  // a missing copy: "." (0 or 1 with phasing), or missing as a number
        const uint32_t a = static_cast<uint32_t>(v >> 1) - 1;
        if (a >= nAllele)
          return loop.siteFault(": sample " + std::string(file.sample(s)) + " calls allele " +
                                std::to_string(a) + ", but the site has " +
                                std::to_string(nAllele) + " alleles");
        if (!seen[a]) {
          seen[a] = 1;
          order.push_back(static_cast<int32_t>(a));
        }
        ++loop.counts[static_cast<size_t>(a) * static_cast<size_t>(npops) +
                      static_cast<size_t>(p - 1)];
      }
      if (k > 2)
        return loop.siteFault(": sample " + std::string(file.sample(s)) + " has " +
                              std::to_string(k) +
                              " copies; only haploid and diploid genotypes are read");
      // Each sample's ploidy, for the summary, is the one of the first site.
      if (loop.sites == 0) loop.builder.individual(p, k == 0 ? 1 : k);
    }
    for (const int32_t a : order) seen[static_cast<size_t>(a)] = 0;
    if (Fault f = loop.addLocus(order)) return f;
    ++loop.sites;
  }
  if (loop.sites == 0) return loop.noSites();
  return std::nullopt;
}

// The populations of a sites-only file: the names <pop> of INFO AC_<pop>
// tags that have an AN_<pop> beside them, in the order of the header.
// Other AC_ tags are not counts per population (bcftools +fill-tags -t all
// also writes AC_Het, AC_Hom_<pop> and the like) and are passed over.
Fault infoPopulations(const bcf_hdr_t* hdr, std::vector<std::string>& pops) {
  auto infoId = [hdr](const std::string& tag) {
    const int id = bcf_hdr_id2int(hdr, BCF_DT_ID, tag.c_str());
    return id >= 0 && bcf_hdr_idinfo_exists(hdr, BCF_HL_INFO, id) ? id : -1;
  };
  for (int i = 0; i < hdr->nhrec; ++i) {
    const bcf_hrec_t* h = hdr->hrec[i];
    if (h->type != BCF_HL_INFO) continue;
    const int k = bcf_hrec_find_key(const_cast<bcf_hrec_t*>(h), "ID");
    if (k < 0) continue;
    const std::string ac = h->vals[k];
    if (ac.size() <= 3 || ac.compare(0, 3, "AC_") != 0) continue;
    const std::string pop = ac.substr(3), an = "AN_" + pop;
    const int acId = infoId(ac), anId = infoId(an);
    if (acId < 0 || anId < 0) continue;
    for (const auto& [tag, id] : {std::pair{ac, acId}, std::pair{an, anId}})
      if (bcf_hdr_id2type(hdr, BCF_HL_INFO, id) != BCF_HT_INT)
        return faultAt(0, 0, "INFO " + tag + " is not of Type=Integer in the header");
    pops.push_back(pop);
  }
  if (pops.empty())
    return faultAt(0, 0,
                   "the file has no samples, and no INFO AC_<population> and "
                   "AN_<population> to read counts from");
  return std::nullopt;
}

// Reads the counts of every site of a sites-only file from its INFO
// AC_<pop> (copies of each ALT allele) and AN_<pop> (copies in all).
Fault readInfoCounts(SiteLoop& loop, const std::vector<std::string>& pops) {
  VcfFile& file = loop.file;
  const int32_t npops = loop.npops;
  std::vector<std::string> acTags, anTags;
  for (const std::string& pop : pops) {
    acTags.push_back("AC_" + pop);
    anTags.push_back("AN_" + pop);
  }
  std::vector<int32_t> order;
  for (;;) {
    const int got = file.next();
    if (got == 0) break;
    if (got < 0) return loop.unreadable();
    file.siteName(loop.site);
    const uint32_t nAllele = file.record()->n_allele;
    loop.clearCounts(nAllele);
    for (int32_t p = 1; p <= npops; ++p) {
      const std::string& ac = acTags[static_cast<size_t>(p - 1)];
      const std::string& an = anTags[static_cast<size_t>(p - 1)];
      const int32_t* v = nullptr;
      int n = file.infoInts(ac.c_str(), v);
      // A site without ALT alleles has no AC values to give.
      if (n == -3 && nAllele <= 1) n = 0;
      if (n == -3) return loop.siteFault(" has no INFO " + ac);
      if (n < 0) return loop.siteFault(": its INFO " + ac + " could not be read");
      const uint32_t alts = nAllele == 0 ? 0 : nAllele - 1;
      if (static_cast<uint32_t>(n) != alts)
        return loop.siteFault(": INFO " + ac + " has " + std::to_string(n) + " values for " +
                              std::to_string(alts) + " ALT alleles");
      int64_t sum = 0;
      for (int i = 0; i < n; ++i) {
        if (v[i] < 0)  // missing, the end of a vector, or negative
          return loop.siteFault(": INFO " + ac + " has a missing or negative value");
        loop.counts[static_cast<size_t>(i + 1) * static_cast<size_t>(npops) +
                    static_cast<size_t>(p - 1)] = v[i];
        sum += v[i];
      }
      n = file.infoInts(an.c_str(), v);
      if (n == -3) return loop.siteFault(" has no INFO " + an);
      if (n != 1 || v[0] < 0)
        return loop.siteFault(": INFO " + an + " is not one count");
      if (sum > v[0])
        return loop.siteFault(": INFO " + ac + " adds up to " + std::to_string(sum) +
                              ", more than " + an + "=" + std::to_string(v[0]));
      if (nAllele > 0) loop.counts[static_cast<size_t>(p - 1)] = v[0] - sum;
    }
    // REF then ALT in order, each only when some population carries it.
    order.clear();
    for (uint32_t a = 0; a < nAllele; ++a) {
      const int64_t* row = loop.counts.data() + static_cast<size_t>(a) * static_cast<size_t>(npops);
      for (int32_t p = 0; p < npops; ++p)
        if (row[p] != 0) {
          order.push_back(static_cast<int32_t>(a));
          break;
        }
    }
    if (Fault f = loop.addLocus(order)) return f;
    ++loop.sites;
  }
  if (loop.sites == 0) return loop.noSites();
  return std::nullopt;
}

// Maps the file's samples to the map's populations: popOf[s] for sample s
// in column order, 0 for a sample left out.  A map sample missing from the
// file is a fault, named by the population when none of it is there.
Fault mapSamples(const VcfFile& file, PopMap& map, std::vector<int32_t>& popOf,
                 int64_t& leftOut) {
  const int ns = file.samples();
  popOf.assign(static_cast<size_t>(ns), 0);
  std::vector<bool> popSeen(map.pops.size(), false);
  leftOut = 0;
  for (int s = 0; s < ns; ++s) {
    auto it = map.bySample.find(file.sample(s));
    if (it == map.bySample.end()) {
      ++leftOut;
      continue;
    }
    MapEntry& e = map.entries[it->second];
    e.inFile = true;
    popOf[static_cast<size_t>(s)] = e.pop;
    popSeen[static_cast<size_t>(e.pop - 1)] = true;
  }
  for (const MapEntry& e : map.entries) {
    if (e.inFile) continue;
    if (!popSeen[static_cast<size_t>(e.pop - 1)])
      return mapLineFault(map, e.line,
                          "population " + map.pops[static_cast<size_t>(e.pop - 1)] +
                              " has no sample in the file");
    return mapLineFault(map, e.line, "sample " + e.sample + " is not in the file");
  }
  return std::nullopt;
}

// Reads the opened file `fp` (taken, and closed) into `rec`.
ReadOutcome readOpened(htsFile* fp, const char* indexName, const VcfOptions& options,
                       SampleData& rec) {
  VcfFile file;
  if (Fault f = file.open(fp, indexName, options)) return *f;
  CountBuilder builder;
  SiteLoop loop{file, builder, options.region, {}, {}, 0, 0, {SitePlace{}}, {}, -1, 0, {}};
  const int ns = file.samples();
  std::vector<std::string> notes;
  if (ns > 0) {
    if (options.popmap.empty())
      return faultAt(0, 0, "the file has " + std::to_string(ns) +
                               (ns == 1 ? " sample" : " samples") +
                               ": give their populations with --popmap FILE");
    PopMap map;
    if (Fault f = readPopMap(options.popmap, map)) return *f;
    std::vector<int32_t> popOf;
    int64_t leftOut = 0;
    if (Fault f = mapSamples(file, map, popOf, leftOut)) return *f;
    for (const std::string& pop : map.pops) builder.addPopulation(pop);
    loop.npops = builder.populations();
    if (Fault f = readGenotypes(loop, popOf)) return *f;
    if (leftOut > 0)
      notes.push_back(std::to_string(leftOut) +
                      (leftOut == 1 ? " sample not in the population map was left out"
                                    : " samples not in the population map were left out"));
  } else {
    if (!options.popmap.empty())
      return faultAt(0, 0,
                     "the file has no samples: leave out --popmap to read its INFO "
                     "AC_<population> and AN_<population>");
    std::vector<std::string> pops;
    if (Fault f = infoPopulations(file.header(), pops)) return *f;
    for (const std::string& pop : pops) builder.addPopulation(pop);
    loop.npops = builder.populations();
    if (Fault f = readInfoCounts(loop, pops)) return *f;
  }
  ReadOutcome r = finishOutcome(builder, rec);
  if (r.ok) {
    r.notes = std::move(notes);
    r.names.places = std::move(loop.places);
    r.names.chromosomes = std::move(loop.chromosomes);
    r.names.chromosomeLengths = std::move(loop.chromosomeLengths);
  }
  return r;
}

}  // namespace

ReadOutcome readVcf(const char* fileName, const VcfOptions& options, SampleData& rec) {
  QuietHtslib quiet;
  const bool isStdin = std::strcmp(fileName, "-") == 0;
  errno = 0;
  htsFile* fp = hts_open(fileName, "r");
  if (!fp) {
    ReadOutcome r;
    r.fault.kind = FaultKind::CannotOpen;
    r.fault.text = fileName;
    r.fault.osError = errno;
    return r;
  }
  return readOpened(fp, isStdin ? nullptr : fileName, options, rec);
}

ReadOutcome readVcfBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                         SampleData& rec) {
  QuietHtslib quiet;
  // htslib's memory stream owns its buffer and frees it when closed.
  char* copy = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  if (!copy) return faultAt(0, 0, "not enough memory for the file");
  if (size > 0) std::memcpy(copy, data, size);
  hFILE* hf = hopen("mem:", "r:", copy, size);
  if (!hf) {
    std::free(copy);
    return faultAt(0, 0, "not enough memory for the file");
  }
  htsFile* fp = hts_hopen(hf, "data", "r");
  if (!fp) {
    hclose_abruptly(hf);
    return faultAt(0, 0, "not a VCF or BCF file");
  }
  return readOpened(fp, nullptr, options, rec);
}
