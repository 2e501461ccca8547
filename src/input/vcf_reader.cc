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

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>
#include <htslib/hts_log.h>
#include <htslib/kseq.h>  // KS_SEP_LINE
#include <htslib/kstring.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/cores.h"
#include "input/count_builder.h"
#include "input/index_check.h"
#include "input/line_reader.h"
#include "input/locus_sink.h"
#include "input/population_map.h"
#include "input/genotype_tally.h"
#include "input/vcf_parse_ahead.h"
#include "input/vcf_trim.h"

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
// The open file and htslib's reused buffers.

int contigId(void* hdr, const char* name) {
  return bcf_hdr_id2int(static_cast<const bcf_hdr_t*>(hdr), BCF_DT_CTG, name);
}

// The number written in `text` ("1,000" as htslib allows), or -1 when it is
// not digits and commas alone; saturates far above any position.
int64_t regionNumber(const std::string& text) {
  if (text.empty()) return -1;
  int64_t v = 0;
  for (const char c : text) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return -1;
    v = v > (int64_t{1} << 60) ? v : v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::string VcfOptions::firstGiven() const {
  if (regionGiven) return "--region";
  if (!regionsFile.empty()) return "--regions-file";
  if (regionsOverlapGiven) return "--regions-overlap";
  if (threads > 0) return "--threads";
  if (!applyFilters.empty()) return "--apply-filters";
  if (snpsOnly) return "--snps-only";
  if (biallelic) return "--biallelic";
  if (minMaf > 0) return "--min-maf";
  if (maxMissingGiven) return "--max-missing";
  if (!samples.empty()) return "--samples";
  if (!samplesFile.empty()) return "--samples-file";
  // With a population map --force-samples is about the map's individuals.
  if (forceSamples && popmap.empty()) return "--force-samples";
  return {};
}

std::vector<std::string> splitRegions(const std::string& list) {
  std::vector<std::string> pieces;
  for (size_t from = 0;;) {
    const size_t comma = list.find(',', from);
    pieces.push_back(list.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return pieces;
}

std::vector<std::string> VcfOptions::files() const {
  std::vector<std::string> all;
  if (!popmap.empty()) all.push_back(popmap);
  if (!samplesFile.empty())
    all.push_back(samplesFile[0] == '^' ? samplesFile.substr(1) : samplesFile);
  if (!regionsFile.empty()) all.push_back(regionsFile);
  return all;
}

std::string regionTextProblem(const std::string& region) {
  if (region.empty()) return "--region is empty: give chr, chr:from or chr:from-to";
  const size_t colon = region.rfind(':');
  if (colon == std::string::npos) return {};
  const std::string tail = region.substr(colon + 1);
  const size_t dash = tail.find('-');
  const int64_t from = regionNumber(tail.substr(0, dash));
  const int64_t to = dash == std::string::npos || dash + 1 == tail.size()
                         ? -2  // no end: to the end of the sequence
                         : regionNumber(tail.substr(dash + 1));
  if (from < 0 || to == -1) return {};
  if (from < 1 || to == 0) return "--region " + region + ": positions start at 1";
  if (to >= 0 && to < from) return "--region " + region + " ends before it starts";
  return {};
}

namespace {

// The checks of one INFO count as written: digits alone (or "." for a
// missing one, or a sign, which the counts' own checks refuse with their
// words), within 32 bits.  htslib reads "3.5" as 3 and "7abc" as 7.
enum class CountText { Fine, NotWhole, TooLarge };
CountText countText(std::string_view v) {
  if (v == ".") return CountText::Fine;
  size_t i = !v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
  if (i == v.size()) return CountText::NotWhole;
  uint64_t n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return CountText::NotWhole;
    n = n > 0xffffffffu ? n : n * 10 + static_cast<uint64_t>(v[i] - '0');
  }
  return n > 2147483647u ? CountText::TooLarge : CountText::Fine;
}

// What the index's iterator reads a text file's records with: htslib's own
// reader of lines has no bound on a line's length, so a record of
// gigabytes would be read whole before it could be refused.  This one
// stops at kMaxLineLength, and places the record as tabix does: on its
// CHROM, from POS, to the end of REF or to INFO END when that lies further.
struct BoundedLines {
  tbx_t* tbx;
  bool tooLong;
};

int boundedRecord(BGZF* fp, void* data, void* into, int* tid, hts_pos_t* beg, hts_pos_t* end) {
  BoundedLines& bounded = *static_cast<BoundedLines*>(data);
  kstring_t* s = static_cast<kstring_t*>(into);
  s->l = 0;
  bool ended = false;
  for (;;) {
    if (fp->block_offset >= fp->block_length) {
      if (bgzf_read_block(fp) != 0) return -2;
      if (fp->block_length == 0) break;
    }
    const char* from = static_cast<const char*>(fp->uncompressed_block) + fp->block_offset;
    const size_t have = static_cast<size_t>(fp->block_length - fp->block_offset);
    const void* nl = std::memchr(from, '\n', have);
    const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : have;
    if (s->l + take > kMaxLineLength) {
      bounded.tooLong = true;
      return -2;
    }
    if (kputsn(from, take, s) < 0) return -2;
    fp->block_offset += static_cast<int>(take + (nl ? 1 : 0));
    if (nl) {
      ended = true;
      break;
    }
  }
  if (s->l == 0 && !ended) return -1;
  if (s->l > 0 && s->s[s->l - 1] == '\r') s->s[--s->l] = '\0';
  // CHROM, POS, REF and INFO: columns 1, 2, 4 and 8.
  const std::string_view line(s->s ? s->s : "", s->l);
  std::string_view col[8];
  size_t at = 0;
  for (int k = 0; k < 8 && at != std::string_view::npos; ++k) {
    const size_t tab = line.find('\t', at);
    col[k] = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
    at = tab == std::string_view::npos ? tab : tab + 1;
  }
  const std::string chrom(col[0]);
  *tid = tbx_name2id(bounded.tbx, chrom.c_str());
  char* stop = nullptr;
  const std::string pos(col[1]);
  const long long p = std::strtoll(pos.c_str(), &stop, 10);
  if (*tid < 0 || col[1].empty() || *stop != '\0') return -2;
  *beg = p - 1;
  *end = *beg + (col[3].empty() ? 1 : static_cast<hts_pos_t>(col[3].size()));
  const std::string_view info = col[7];
  size_t e = info.compare(0, 4, "END=") == 0 ? 4 : info.find(";END=");
  if (e != std::string_view::npos) {
    if (e != 4) e += 5;
    const std::string value(info.substr(e, info.find(';', e) - e));
    if (!value.empty() && value[0] != '.') {
      const long long v = std::strtoll(value.c_str(), nullptr, 0);
      if (v > *beg) *end = v;
    }
  }
  if (*beg < 0 || *end < 0) return -2;
  return s->l <= INT_MAX ? static_cast<int>(s->l) : INT_MAX;
}

class VcfFile {
 public:
  VcfFile() = default;
  VcfFile(const VcfFile&) = delete;
  VcfFile& operator=(const VcfFile&) = delete;
  ~VcfFile() {
    ahead_.reset();  // its threads stop first
    std::free(values_);
    std::free(line_.s);
    std::free(parsed_.s);
    std::free(fastGt_);
    if (itr_) hts_itr_destroy(itr_);
    if (tbx_) tbx_destroy(tbx_);
    if (idx_) hts_idx_destroy(idx_);
    if (rec_) bcf_destroy(rec_);
    if (hdr_) bcf_hdr_destroy(hdr_);
    if (fp_) hts_close(fp_);
  }

  // Takes `fp` (opened by the caller; closed here) and reads the header.
  // `dataName` is the name of the file, under which an index may lie beside
  // it; nullptr when none can (standard input, a pipe, bytes in memory).
  Fault open(htsFile* fp, const char* dataName, const VcfOptions& options) {
    fp_ = fp;
    dataName_ = dataName;
    const htsFormat* format = hts_get_format(fp_);
    if (format->format != vcf && format->format != bcf)
      return faultAt(0, 0, "not a VCF or BCF file");
    text_ = format->format == vcf;
    byStart_ = options.regionsByStart;
    if (options.regionsOverlapGiven && !options.regionGiven && options.region.empty() &&
        options.regionsFile.empty())
      return faultAt(0, 0, "--regions-overlap has no effect without -r or -R");
    if (!options.region.empty() || options.regionGiven)
      for (const std::string& piece : splitRegions(options.region))
        if (const std::string problem = regionTextProblem(piece); !problem.empty())
          return faultAt(0, 0, problem);
    // Threads only help a bgzipped file; htslib refuses them for others.
    // Unless told otherwise, every core the process may use decompresses;
    // more threads than those only cost their start and memory.
    const int cores = static_cast<int>(usableCores());
    int threads = options.threads > 0 ? options.threads : cores;
    if (threads > cores) {
      threadsNote_ = "--threads " + std::to_string(threads) + " is more than the " +
                     std::to_string(cores) + (cores == 1 ? " core" : " cores") +
                     " this run may use: " + std::to_string(cores) + " used";
      threads = cores;
    }
    threads_ = threads;
    if (threads > 1 && format->compression == bgzf) hts_set_threads(fp_, threads);
    if (text_) {
      chunk_.resize(size_t{1} << 16);
      hdr_ = readTextHeader();
      if (tooLong_) return faultAt(lines_ + 1, 1, lineTooLongWords());
    } else {
      if (Fault f = checkBcfHeaderSize()) return f;
      hdr_ = bcf_hdr_read(fp_);
    }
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
    if (!options.region.empty() || !options.regionsFile.empty())
      return startRegions(options, format->compression == bgzf);
    return std::nullopt;
  }

  // A BCF file starts with "BCF", its version and the length of its header
  // text, which htslib allocates at once: a length beyond kMaxLineLength
  // (the bound of a text header's lines) is refused before that, from the
  // first block, which is looked at without being consumed.
  Fault checkBcfHeaderSize() {
    BGZF* bg = hts_get_bgzfp(fp_);
    if (!bg) return std::nullopt;
    if (bg->block_offset >= bg->block_length && bgzf_read_block(bg) != 0)
      return faultAt(0, 0, "the VCF header could not be read");
    if (bg->block_length - bg->block_offset < 9) return std::nullopt;
    const auto* b = static_cast<const unsigned char*>(bg->uncompressed_block) + bg->block_offset;
    const uint32_t length = static_cast<uint32_t>(b[5]) | static_cast<uint32_t>(b[6]) << 8 |
                            static_cast<uint32_t>(b[7]) << 16 | static_cast<uint32_t>(b[8]) << 24;
    if (std::memcmp(b, "BCF", 3) == 0 && length > kMaxLineLength)
      return faultAt(0, 0, "the BCF header claims " + std::to_string(length) +
                               " bytes of text, more than the " +
                               std::to_string(kMaxLineLength) + " a header may hold");
    return std::nullopt;
  }

  const bcf_hdr_t* header() const { return hdr_; }
  // The note for threads asked beyond the cores; empty when there is none.
  const std::string& threadsNote() const { return threadsNote_; }
  bcf1_t* record() { return ahead_ ? ahead_->record() : rec_; }
  int samples() const { return bcf_hdr_nsamples(hdr_); }
  const char* sample(int i) const { return hdr_->samples[i]; }

  // The INFO tags whose values, as written, must be whole numbers (a text
  // file's sites-only counts); sorted here.
  void wholeNumbers(std::vector<std::string> tags) {
    std::sort(tags.begin(), tags.end());
    wholeTags_ = std::move(tags);
  }

  // From here on, parses the records of a text file read from its start on
  // the threads asked for, ahead of next().  Kept to one thread for a file
  // read through its index, and for counts read from INFO as written.
  // With `plan`, the threads count each record's genotypes too (a copy of
  // the plan is kept: they may parse ahead after the caller has stopped).
  void parseAhead(const TallyPlan* plan = nullptr) {
    if (!text_ || indexed_ || threads_ < 2 || !wholeTags_.empty()) return;
    if (plan) {
      planPopOf_ = *plan->popOf;
      plan_ = TallyPlan{&planPopOf_, plan->npops};
      plan = &plan_;
    }
    auto ahead = std::make_unique<VcfParseAhead>();
    const bool started = ahead->start(hdr_, threads_ - 1, [this](kstring_t& into, uint64_t& line) {
      for (;;) {
        const int r = getLine(into);
        if (r == 1) ++lines_;
        line = lines_;
        if (r != 1) return r;
        if (into.l > 0) return 1;  // a blank line holds no site
      }
    }, plan);
    if (started) ahead_ = std::move(ahead);
  }

  // Reads the next site.  1: read; 0: no more; -1: this record (or the
  // file) could not be read; -2: its line is longer than kMaxLineLength.
  int next() {
    if (ahead_) {
      const int r = ahead_->next();
      if (r == -2) tooLong_ = true;
      return r;
    }
    if (indexed_) {
      for (;;) {
        if (!itr_) {
          if (at_ == spans_.size()) return 0;
          const Span& sp = spans_[at_];
          if (text_) {
            const int tid = tbx_name2id(tbx_, bcf_hdr_id2name(hdr_, sp.rid));
            if (tid < 0) {  // a sequence of the header without a site
              ++at_;
              continue;
            }
            itr_ = tbx_itr_queryi(tbx_, tid, sp.beg, sp.end);
          } else {
            itr_ = bcf_itr_queryi(idx_, sp.rid, sp.beg, sp.end);
          }
          if (!itr_) return -1;
        }
        const int r = nextInRegion();
        // A record reaching into the region from before it, where only
        // positions within count.
        if (r == 1 && byStart_ && rec_->pos < spans_[at_].beg) continue;
        if (r != 0) {
          // A record reaching over from the span before was read with it.
          if (r == 1 && at_ > 0 && spans_[at_ - 1].rid == rec_->rid &&
              rec_->pos < spans_[at_ - 1].end)
            continue;
          return r;
        }
        hts_itr_destroy(itr_);
        itr_ = nullptr;
        ++at_;
      }
    }
    return nextInFile();
  }

  // The next record of the current region's iterator, as next().
  int nextInRegion() {
    if (text_) {
      BoundedLines bounded{tbx_, false};
      itr_->readrec = boundedRecord;
      const int r = hts_itr_next(hts_get_bgzfp(fp_), itr_, &line_, &bounded);
      if (bounded.tooLong) {
        tooLong_ = true;
        return -2;
      }
      if (r < 0) return r == -1 ? 0 : -1;
      return parseLine();
    }
    const int r = bcf_itr_next(fp_, itr_, rec_);
    return r >= 0 ? 1 : r == -1 ? 0 : -1;
  }

  // The next record of the file read from its start, as next().
  int nextInFile() {
    if (text_) {
      for (;;) {
        const int r = getLine(line_);
        if (r == -2) return -2;
        if (r <= 0) return r;
        ++lines_;
        if (line_.l == 0) continue;  // a blank line holds no site
        return parseLine();
      }
    }
    const int r = bcf_read(fp_, hdr_, rec_);
    return r == 0 ? 1 : r == -1 ? 0 : -1;
  }

  // The line of the last record read, when a text file is read from its
  // start; 0 otherwise (a BCF file, or a region through an index).
  uint64_t line() const {
    if (ahead_) return ahead_->line();
    return text_ && !indexed_ ? lines_ : 0;
  }
  // The line after it (where a line too long to read starts).
  uint64_t nextLine() const { return text_ && !indexed_ ? line() + 1 : 0; }

  // The columns of the last record of a text file as written (0 for BCF,
  // whose records hold as many samples as the header).
  uint64_t columns() const {
    if (ahead_) return ahead_->columns();
    return text_ ? columns_ : 0;
  }

  // The first INFO count of the last record, among wholeNumbers(), that is
  // not written as a whole number within 32 bits: its tag and text; an
  // empty tag when there is none.
  const std::string& badCountTag() const { return badTag_; }
  const std::string& badCountText() const { return badText_; }
  CountText badCount() const { return badKind_; }

  // Puts the current site's name, "chrom:pos", in `out` (its buffer reused).
  void siteName(std::string& out) {
    const bcf1_t* rec = record();
    out.assign(bcf_seqname_safe(hdr_, rec));
    out += ':';
    out += std::to_string(static_cast<long long>(rec->pos) + 1);
  }

  // The genotypes of the current site into `gt`: the count of values, the
  // same number for each sample (padded with bcf_int32_vector_end), or < 0
  // as bcf_get_genotypes gives when there are none.
  // The samples genotypes() is of: the header's when a text record's
  // genotypes were read apart from htslib's parse, else the record's.
  int recordSamples() {
    if (ahead_) return ahead_->samples();
    if (text_ && fastCount_ >= 0) return samples();
    return static_cast<int>(record()->n_sample);
  }

  int genotypes(const int32_t*& gt) {
    if (ahead_) return ahead_->genotypes(gt);
    if (text_ && fastCount_ >= 0) {
      gt = fastGt_;
      return fastCount_;
    }
    const int n = bcf_get_genotypes(hdr_, rec_, &values_, &nValues_);
    gt = values_;
    return n;
  }

  // The current site's genotypes (`gt`, `width` values a sample, as
  // genotypes() gives them) counted by `plan`: where the record was
  // parsed when it was counted there, else now.  May throw std::bad_alloc.
  const GenotypeTally& tally(const int32_t* gt, int width, const TallyPlan& plan) {
    if (ahead_)
      if (const GenotypeTally* t = ahead_->tally()) return *t;
    tallyGenotypes(gt, samples(), width, record()->n_allele, plan, tally_);
    return tally_;
  }

  // The integer values of INFO `tag` at the current site; < 0 as
  // bcf_get_info_int32 when there are none.
  int infoInts(const char* tag, const int32_t*& v) {
    const int n = bcf_get_info_int32(hdr_, rec_, tag, &values_, &nValues_);
    v = values_;
    return n;
  }

 private:
  // The bytes of a text file after those taken: htslib's reading of lines
  // has no bound on a line's length, so lines are cut here from blocks of
  // the decompressed (or plain) text.
  ssize_t readRaw(char* to, size_t n) {
    return fp_->is_bgzf ? bgzf_read(fp_->fp.bgzf, to, n) : hread(fp_->fp.hfile, to, n);
  }

  // The next line of a text file into `line`, without its line end (nor a
  // carriage return before it).  1: a line; 0: no more; -1: the file could
  // not be read; -2: the line is longer than kMaxLineLength, found as soon
  // as that many bytes are taken.
  int getLine(kstring_t& line) {
    line.l = 0;
    bool any = false;
    for (;;) {
      if (chunkAt_ == chunkEnd_) {
        const ssize_t got = readRaw(chunk_.data(), chunk_.size());
        if (got < 0) return -1;
        if (got == 0) break;
        chunkAt_ = 0;
        chunkEnd_ = static_cast<size_t>(got);
      }
      any = true;
      const char* from = chunk_.data() + chunkAt_;
      const void* nl = std::memchr(from, '\n', chunkEnd_ - chunkAt_);
      const size_t take =
          nl ? static_cast<size_t>(static_cast<const char*>(nl) - from) : chunkEnd_ - chunkAt_;
      if (line.l + take > kMaxLineLength) {
        tooLong_ = true;
        return -2;
      }
      if (kputsn(from, take, &line) < 0) return -1;
      chunkAt_ += take;
      if (nl) {
        ++chunkAt_;
        break;
      }
    }
    if (!any) return 0;
    if (line.l > 0 && line.s[line.l - 1] == '\r') line.s[--line.l] = '\0';
    return 1;
  }

  // Parses line_ into the record, checking its counts as written and
  // counting its columns.
  int parseLine() {
    if (line_.l > kMaxLineLength) return -2;
    if (!wholeTags_.empty()) checkCounts();
    const int r =
        parseRecord(line_.s, line_.l, hdr_, rec_, &parsed_, &fastGt_, &fastRoom_, &fastCount_);
    // Genotypes read apart are one column per sample, counted already.
    columns_ = fastCount_ >= 0
                   ? 9 + static_cast<uint64_t>(samples())
                   : 1 + static_cast<uint64_t>(std::count(line_.s, line_.s + line_.l, '\t'));
    return r == 0 ? 1 : -1;
  }

  // Finds the first count among wholeTags_ in the INFO column of line_ that
  // is not a whole number within 32 bits.
  void checkCounts() {
    badTag_.clear();
    const std::string_view line(line_.s, line_.l);
    size_t at = 0;
    for (int k = 0; k < 7 && at != std::string_view::npos; ++k) {
      at = line.find('\t', at);
      if (at != std::string_view::npos) ++at;
    }
    if (at == std::string_view::npos) return;
    const std::string_view info = line.substr(at, line.find('\t', at) - at);
    for (size_t e = 0; e <= info.size();) {
      size_t semi = info.find(';', e);
      if (semi == std::string_view::npos) semi = info.size();
      const std::string_view entry = info.substr(e, semi - e);
      e = semi + 1;
      const size_t eq = entry.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view tag = entry.substr(0, eq);
      if (!std::binary_search(wholeTags_.begin(), wholeTags_.end(), tag,
                              [](const auto& a, const auto& b) {
                                return std::string_view(a) < std::string_view(b);
                              }))
        continue;
      const std::string_view values = entry.substr(eq + 1);
      for (size_t v = 0; v <= values.size();) {
        size_t comma = values.find(',', v);
        if (comma == std::string_view::npos) comma = values.size();
        const std::string_view value = values.substr(v, comma - v);
        v = comma + 1;
        const CountText kind = countText(value);
        if (kind == CountText::Fine) continue;
        badKind_ = kind;
        badTag_.assign(tag);
        badText_.assign(value);
        return;
      }
    }
  }

  // Reads a text header line by line, counting the lines so that faults in
  // records can name theirs.  nullptr when the file ends before the #CHROM
  // line, a line is too long (tooLong_) or the header is not valid.
  bcf_hdr_t* readTextHeader() {
    kstring_t text = KS_INITIALIZE;
    bool complete = false;
    int r;
    while ((r = getLine(line_)) > 0) {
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

  // The index beside the data file: the name htslib would look for first
  // (a .csi, then for a text file a .tbi), or "data##idx##index" as
  // written.  Empty when there is none.
  std::string findIndex() const {
    const std::string data = dataName_;
    const size_t mark = data.find(HTS_IDX_DELIM);
    if (mark != std::string::npos) return data.substr(mark + std::strlen(HTS_IDX_DELIM));
    struct stat st {};
    for (const char* ext : {".csi", ".tbi"}) {
      if (!text_ && std::strcmp(ext, ".tbi") == 0) continue;
      const std::string name = data + ext;
      if (::stat(name.c_str(), &st) == 0 || errno != ENOENT) return name;
    }
    return {};
  }

  // How the data looks past `end`, the end of the last record that the
  // index places: nothing but blanks, as when the index was made; more
  // text, appended since; or no block starting there, as when the file
  // was written anew.  (htslib only compares the files' times, and only
  // warns.)
  enum class Past { Nothing, More, NoBlock };
  Past dataPast(uint64_t end) const {
    BGZF* f = bgzf_open(dataName_, "r");
    if (!f) return Past::Nothing;  // found when the file is read
    Past past = Past::Nothing;
    char b[4096];
    const ssize_t got =
        bgzf_seek(f, static_cast<int64_t>(end), SEEK_SET) == 0 ? bgzf_read(f, b, sizeof b) : -1;
    if (got < 0) past = Past::NoBlock;
    for (ssize_t i = 0; i < got && past == Past::Nothing; ++i)
      if (!(b[i] == '\n' || b[i] == '\r' || b[i] == ' ' || b[i] == '\t')) past = Past::More;
    bgzf_close(f);
    return past;
  }

  // Loads the file's index, checked first (htslib's loader trusts what an
  // index declares), and the spans of the regions asked for, sorted and
  // merged as bcftools merges them, each read in turn.
  Fault startRegions(const VcfOptions& options, bool bgzipped) {
    const std::string option = options.region.empty() ? "--regions-file" : "--region";
    const std::string kNoIndex =
        option + " needs an index of the file (.tbi or .csi), and there is none";
    if (!dataName_ || !bgzipped) return faultAt(0, 0, kNoIndex);
    const std::string index = findIndex();
    if (index.empty()) return faultAt(0, 0, kNoIndex);
    struct stat st {};
    const uint64_t dataSize = ::stat(dataName_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    const IndexCheck check = checkIndexFile(index, dataSize, text_);
    if (!check.ok) return faultAt(0, 0, "the index " + index + " is damaged: " + check.why);
    const Past past = check.anyChunk ? dataPast(check.lastEnd) : Past::Nothing;
    if (past != Past::Nothing)
      return faultAt(0, 0, "the index " + index + " is older than its data: " +
                               (past == Past::More
                                    ? "sites follow the last one it places"
                                    : "the file was written again after it was made") +
                               "; make it again");
    if (text_) {
      tbx_ = tbx_index_load3(dataName_, index.c_str(), HTS_IDX_SILENT_FAIL);
      if (!tbx_) return faultAt(0, 0, "the index " + index + " could not be read");
    } else {
      idx_ = bcf_index_load3(dataName_, index.c_str(), HTS_IDX_SILENT_FAIL);
      if (!idx_) return faultAt(0, 0, "the index " + index + " could not be read");
    }
    if (!options.region.empty()) {
      for (const std::string& region : splitRegions(options.region)) {
        int tid = -2;
        hts_pos_t beg = 0, end = 0;
        if (!hts_parse_region(region.c_str(), &tid, &beg, &end, contigId, hdr_, 0) || tid < 0) {
          if (tid == -1)
            return faultAt(0, 0, "--region " + region + " names no sequence of the file");
          return faultAt(0, 0, "--region " + region + " is not chr, chr:from or chr:from-to");
        }
        spans_.push_back(Span{tid, beg, end});
      }
    } else if (Fault f = readRegionsFile(options.regionsFile)) {
      return f;
    }
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
      return a.rid != b.rid ? a.rid < b.rid : a.beg < b.beg;
    });
    size_t kept = 0;
    for (const Span& sp : spans_) {
      if (kept > 0 && spans_[kept - 1].rid == sp.rid && sp.beg <= spans_[kept - 1].end)
        spans_[kept - 1].end = std::max(spans_[kept - 1].end, sp.end);
      else
        spans_[kept++] = sp;
    }
    spans_.resize(kept);
    indexed_ = true;
    return std::nullopt;
  }

  // The spans of a regions file as bcftools reads one: chrom, from, to,
  // tab-separated, positions from 1 and inclusive, or chrom alone (the
  // whole sequence); blank lines and lines starting with # passed over.
  Fault readRegionsFile(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return openFault(file, errno, "regions file");
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t got;
    uint64_t line = 0;
    Fault fault;
    while (!fault && (got = ::getline(&buf, &cap, f)) >= 0) {
      ++line;
      std::string text(buf, static_cast<size_t>(got));
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.empty() || text[0] == '#') continue;
      std::vector<std::string> fields;
      for (size_t from = 0;;) {
        const size_t tab = text.find('\t', from);
        fields.push_back(text.substr(from, tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      const std::string where = "regions file " + file + " line " + std::to_string(line) + ": ";
      const int rid = bcf_hdr_name2id(hdr_, fields[0].c_str());
      if (rid < 0) {
        fault = faultAt(0, 0, where + "sequence " + fields[0] + " is not in the file");
        break;
      }
      if (fields.size() == 1) {
        spans_.push_back(Span{rid, 0, HTS_POS_MAX});
        continue;
      }
      const int64_t from = fields.size() >= 3 ? regionNumber(fields[1]) : -1;
      const int64_t to = fields.size() >= 3 ? regionNumber(fields[2]) : -1;
      if (from < 1 || to < from) {
        fault = faultAt(0, 0, where + "expected chrom, or chrom<TAB>from<TAB>to with positions "
                                      "from 1, the end not before the start");
        break;
      }
      spans_.push_back(Span{rid, from - 1, to});
    }
    std::free(buf);
    std::fclose(f);
    if (fault) return fault;
    if (spans_.empty()) return faultAt(0, 0, "regions file " + file + " names no region");
    return std::nullopt;
  }

  // A stretch of one sequence, by htslib's number in the header: positions
  // from 0, the end not included.
  struct Span {
    int rid;
    hts_pos_t beg, end;
  };
  std::vector<Span> spans_;
  std::unique_ptr<VcfParseAhead> ahead_;  // records parsed on other threads
  int threads_ = 1;
  size_t at_ = 0;         // the span read now
  bool indexed_ = false;  // read through the index, span by span

  htsFile* fp_ = nullptr;
  const char* dataName_ = nullptr;
  bcf_hdr_t* hdr_ = nullptr;
  bcf1_t* rec_ = nullptr;
  hts_idx_t* idx_ = nullptr;
  tbx_t* tbx_ = nullptr;
  hts_itr_t* itr_ = nullptr;
  bool byStart_ = false;  // a region holds the records that start in it
  kstring_t line_ = KS_INITIALIZE;
  kstring_t parsed_ = KS_INITIALIZE;  // line_ as htslib parses it (cut to GT)
  // The genotypes of a text record read apart from htslib's parse, and
  // their count (-1: htslib's record holds them).
  int32_t* fastGt_ = nullptr;
  int fastRoom_ = 0;
  int fastCount_ = -1;
  GenotypeTally tally_;  // the current site's, when counted here
  std::vector<int32_t> planPopOf_;  // what the threads count genotypes by
  TallyPlan plan_;
  std::vector<char> chunk_;  // a text file's bytes after those taken
  size_t chunkAt_ = 0, chunkEnd_ = 0;
  bool tooLong_ = false;
  int32_t* values_ = nullptr;
  int nValues_ = 0;
  bool text_ = false;
  uint64_t lines_ = 0;
  uint64_t columns_ = 0;
  std::vector<std::string> wholeTags_;
  std::string threadsNote_;
  std::string badTag_, badText_;
  CountText badKind_ = CountText::Fine;
};

// ---------------------------------------------------------------------------
// The sites.

// Whether chromosome `name` is one whose ploidy differs between samples
// and along its length (X, Y and the mitochondrion, with or without "chr").
bool freePloidy(const char* name) {
  if (std::strncmp(name, "chr", 3) == 0) name += 3;
  for (const char* n : {"X", "Y", "MT", "M"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// Why a site is left out: the options that choose sites, in the order in
// which they are tried.
enum LeftOutBy { kByFilters, kBySnpsOnly, kByBiallelic, kByMinMaf, kByMaxMissing, kReasons };
constexpr const char* kLeftOutOption[kReasons] = {"--apply-filters", "--snps-only",
                                                  "--biallelic", "--min-maf", "--max-missing"};

// What one pass over the sites shares: the file, the sink that takes each
// locus, the current site's name and the per-site counts, all reused from
// site to site.
struct SiteLoop {
  SiteLoop(VcfFile& f, LocusSink& s, const VcfOptions& o)
      : file(f), sink(s), options(o),
        region(o.regionsFile.empty() ? o.region : "of " + o.regionsFile) {}
  VcfFile& file;
  LocusSink& sink;
  const VcfOptions& options;
  std::string region;
  std::string site;             // the current site, "chrom:pos"
  std::string locusName;        // the current locus's name (its ID, or site[:k])
  int32_t nameRid = -1;         // the place of the last site kept, and how many
  int64_t namePos = -1;         // sites kept there so far
  int64_t atPlace = 0;
  int64_t leftOut[kReasons] = {};  // the sites left out, by reason
  std::vector<int64_t> tally;   // the current site's copies per declared allele
  // The current site's counts, one row of npops per allele observed there
  // (not per allele declared: a site may declare thousands that nobody
  // carries), and each declared allele's row (-1: none yet).
  std::vector<int64_t> counts;
  std::vector<int32_t> rowOf;
  std::vector<int32_t> order;   // the alleles observed, as VCF indices
  // The locus handed on, built from the above: its alleles in the order
  // they are numbered, their names and counts, and what numbering them
  // takes (all reused).
  std::vector<int32_t> group;        // [i]: the first of order[] named as order[i]
  std::vector<int32_t> byName;       // order[] positions sorted by name
  std::vector<int32_t> numbered;     // positions of the alleles in number order
  std::vector<int32_t> firstPop, firstAt;  // [i] of a group's first: its sort key
  std::vector<std::string_view> alleleNames;
  std::vector<int64_t> viewCounts;
  std::vector<int64_t> popCopies;    // copies of each population at the site
  int32_t npops = 0;
  std::vector<std::string> popNames;  // [p - 1]
  uint64_t sites = 0;
  // The individuals, told at the first site kept: how many, by population,
  // and whether haploid and diploid ones were seen.
  int64_t individuals = 0;
  std::vector<int64_t> individualsByPop{0};
  bool sawHaploid = false, sawDiploid = false;
  // The chromosomes seen, in order of first appearance, for windows.
  std::vector<std::string> chromosomes;
  int32_t lastRid = -1;  // htslib's number of the chromosome last placed
  int32_t lastChrom = 0;  // its place in `chromosomes`
  std::vector<int64_t> chromosomeLengths;  // from the header; 0: not given

  // Names the populations to the sink, before any site.
  void populations(const std::vector<std::string>& names) {
    popNames = names;
    npops = static_cast<int32_t>(names.size());
    individualsByPop.assign(static_cast<size_t>(npops) + 1, 0);
    popCopies.assign(static_cast<size_t>(npops), 0);
    for (int32_t p = 1; p <= npops; ++p) sink.population(p, names[static_cast<size_t>(p - 1)]);
  }

  // An individual of population p with `ploidy` copies per locus.
  void individual(int32_t p, int ploidy) {
    ++individuals;
    ++individualsByPop[static_cast<size_t>(p)];
    (ploidy == 1 ? sawHaploid : sawDiploid) = true;
  }

  // A fault at the current site: "site chrom:pos" then `words`, at the
  // site's line when it is known.
  ReadOutcome siteFault(const std::string& words) const {
    const uint64_t line = file.line();
    return faultAt(line, line ? 1 : 0, "site " + site + words);
  }

  // The fault for a record that htslib could not read, named by the site
  // before it (its own fields cannot be trusted), or for a line too long.
  ReadOutcome unreadable(int got) const {
    if (got == -2) {
      const uint64_t line = file.nextLine();
      return faultAt(line, line ? 1 : 0, lineTooLongWords());
    }
    const uint64_t line = file.line();
    return faultAt(line, line ? 1 : 0,
                   sites == 0 ? std::string("could not read the first record")
                              : "could not read the record after site " + site);
  }

  // The fault for a file, or a region, without a single site.
  ReadOutcome noSites() const {
    if (leftOutTotal() > 0) return faultAt(0, 0, "every site was left out: " + leftOutWords());
    return faultAt(0, 0, region.empty()             ? "no sites in the file"
                         : region.compare(0, 3, "of ") == 0 ? "no sites in the regions " + region
                                                            : "no sites in region " + region);
  }

  int64_t leftOutTotal() const {
    int64_t n = 0;
    for (const int64_t k : leftOut) n += k;
    return n;
  }

  // "80 by --apply-filters, 40 by --min-maf".
  std::string leftOutWords() const {
    std::string words;
    for (int r = 0; r < kReasons; ++r) {
      if (leftOut[r] == 0) continue;
      if (!words.empty()) words += ", ";
      words += std::to_string(leftOut[r]) + " by " + kLeftOutOption[r];
    }
    return words;
  }

  // The note of the sites left out; empty when none was.
  std::string leftOutNote() const {
    const int64_t n = leftOutTotal();
    if (n == 0) return {};
    return std::to_string(n) + (n == 1 ? " site" : " sites") + " left out: " + leftOutWords();
  }

  // The first test of FILTER and of the declared alleles that the current
  // site fails; kReasons when it passes them.  A filter named that the
  // header does not declare is one that no site has.
  int declaredTest() const {
    bcf1_t* rec = file.record();
    bcf_hdr_t* hdr = const_cast<bcf_hdr_t*>(file.header());
    if (!options.applyFilters.empty()) {
      bool any = false;
      for (const std::string& f : options.applyFilters)
        if (bcf_has_filter(hdr, rec, const_cast<char*>(f.c_str())) == 1) {
          any = true;
          break;
        }
      if (!any) return kByFilters;
    }
    if (options.snpsOnly) {
      if (rec->n_allele < 2 || bcf_unpack(rec, BCF_UN_STR) < 0) return kBySnpsOnly;
      for (uint32_t i = 0; i < rec->n_allele; ++i) {
        const char* a = rec->d.allele[i];
        if (a[0] == '\0' || a[1] != '\0' || !std::strchr("ACGTNacgtn", a[0])) return kBySnpsOnly;
      }
    }
    if (options.biallelic && rec->n_allele != 2) return kByBiallelic;
    return kReasons;
  }

  // The first test of the copies that the current site fails, from
  // `perAllele` (the copies of each of `n` alleles, pooled over the kept
  // samples), and the `missing` of all `copies`; kReasons when it passes.
  int copiesTest(const int64_t* perAllele, size_t n, int64_t missing, int64_t copies) const {
    if (options.minMaf > 0) {
      int64_t called = 0, most = 0;
      for (size_t a = 0; a < n; ++a) {
        called += perAllele[a];
        most = std::max(most, perAllele[a]);
      }
      if (called == 0 || static_cast<double>(called - most) <
                             options.minMaf * static_cast<double>(called))
        return kByMinMaf;
    }
    if (options.maxMissingGiven &&
        (copies == 0 ||
         static_cast<double>(missing) > options.maxMissing * static_cast<double>(copies)))
      return kByMaxMissing;
    return kReasons;
  }

  // The checks of every site, after its name: a position from 1, and as
  // many columns as the header has.
  Fault checkSite(uint64_t expectedColumns) const {
    if (file.record()->pos < 0) return siteFault(": positions start at 1");
    const uint64_t columns = file.columns();
    if (columns != 0 && columns != expectedColumns) {
      const int ns = file.samples();
      if (ns > 0)
        return siteFault(" has " + std::to_string(columns > 9 ? columns - 9 : 0) +
                         " genotype columns, but the header names " + std::to_string(ns) +
                         (ns == 1 ? " sample" : " samples"));
      return siteFault(" has " + std::to_string(columns) + " columns, but the header has 8");
    }
    return std::nullopt;
  }

  // Starts the counts of a site of `alleles` declared alleles.
  void startSite(uint32_t alleles) {
    if (rowOf.size() < alleles) rowOf.resize(alleles, -1);
    for (const int32_t a : order) rowOf[static_cast<size_t>(a)] = -1;
    order.clear();
  }

  // The row of declared allele `a` in the counts, zeroed when it is new.
  int64_t* row(uint32_t a) {
    int32_t& r = rowOf[a];
    const size_t n = static_cast<size_t>(npops);
    if (r < 0) {
      r = static_cast<int32_t>(order.size());
      order.push_back(static_cast<int32_t>(a));
      const size_t need = order.size() * n;
      if (counts.size() < need) counts.resize(need);
      std::fill(counts.begin() + static_cast<std::ptrdiff_t>(need - n),
                counts.begin() + static_cast<std::ptrdiff_t>(need), 0);
    }
    return counts.data() + static_cast<size_t>(r) * n;
  }

  // Hands the current site on as a locus whose alleles are those of
  // `order`.  They are numbered as the other formats number alleles (see
  // CountBuilder::finish): by the first population that has a copy, and
  // within it in the order of `order`; alleles written alike (an ALT equal
  // to REF) are one allele, as the record holds them.
  Fault addLocus() {
    bcf1_t* rec = file.record();
    if (bcf_unpack(rec, BCF_UN_STR) < 0) return siteFault(": its alleles could not be read");
    if (rec->rid == nameRid && rec->pos == namePos) {
      ++atPlace;
    } else {
      nameRid = rec->rid;
      namePos = rec->pos;
      atPlace = 1;
    }
    const char* id = rec->d.id;
    if (id && id[0] != '\0' && std::strcmp(id, ".") != 0) {
      locusName.assign(id);
    } else {
      locusName.assign(site);
      if (atPlace > 1) {
        locusName += ':';
        locusName += std::to_string(atPlace);
      }
    }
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
        sink.chromosome(at, name, chromosomeLengths.back());
      }
      lastRid = rec->rid;
      lastChrom = at;
    }
    if (Fault f = tooManyCopies()) return f;
    numberAlleles();
    const size_t n = static_cast<size_t>(npops);
    alleleNames.clear();
    viewCounts.assign(numbered.size() * n, 0);
    for (size_t j = 0; j < numbered.size(); ++j) {
      const int32_t i = numbered[j];
      alleleNames.emplace_back(rec->d.allele[order[static_cast<size_t>(i)]]);
      int64_t* to = viewCounts.data() + j * n;
      // The alleles named alike add up.
      for (size_t k = static_cast<size_t>(i); k < order.size(); ++k) {
        if (group[k] != i) continue;
        const int64_t* r = counts.data() + static_cast<size_t>(rowOf[static_cast<size_t>(order[k])]) * n;
        for (size_t p = 0; p < n; ++p) to[p] += r[p];
      }
    }
    LocusView view;
    view.name = locusName;
    view.chrom = lastChrom;
    view.pos = static_cast<int64_t>(rec->pos) + 1;
    view.alleles = static_cast<int32_t>(numbered.size());
    view.alleleNames = alleleNames.data();
    view.populations = npops;
    view.counts = viewCounts.data();
    const std::string why = sink.locus(view);
    if (!why.empty()) {
      ReadOutcome r;
      r.fault.kind = FaultKind::OutOfMemory;
      r.fault.text = why;
      return r;
    }
    return std::nullopt;
  }

  // The fault when a population's copies at the site pass the 32-bit range
  // that the record's counts hold, named as the record's builder finds it:
  // the first population to pass it, alleles taken in `order`.
  Fault tooManyCopies() {
    const size_t n = static_cast<size_t>(npops);
    int64_t total = 0;
    for (const int32_t a : order) {
      const int64_t* r = counts.data() + static_cast<size_t>(rowOf[static_cast<size_t>(a)]) * n;
      for (size_t p = 0; p < n; ++p) total += r[p];
    }
    if (total <= INT32_MAX) return std::nullopt;
    std::fill(popCopies.begin(), popCopies.end(), 0);
    for (const int32_t a : order) {
      const int64_t* r = counts.data() + static_cast<size_t>(rowOf[static_cast<size_t>(a)]) * n;
      for (size_t p = 0; p < n; ++p) {
        popCopies[p] += r[p];
        if (r[p] > 0 && popCopies[p] > INT32_MAX)
          return siteFault(": more copies in population " + popNames[p] +
                           " than a 32-bit count holds");
      }
    }
    return std::nullopt;
  }

  // Groups the alleles of `order` written alike (group[i]: the position of
  // the first of them) and numbers the groups: `numbered` holds the first
  // position of each, by the first population with a copy of any of them,
  // then by the first of them to have a copy there.  A group without a
  // copy gets no number.
  void numberAlleles() {
    bcf1_t* rec = file.record();
    const size_t m = order.size();
    const size_t n = static_cast<size_t>(npops);
    auto name = [&](size_t i) { return rec->d.allele[order[i]]; };
    group.resize(m);
    if (m <= 16) {
      for (size_t i = 0; i < m; ++i) {
        group[i] = static_cast<int32_t>(i);
        for (size_t k = 0; k < i; ++k)
          if (group[k] == static_cast<int32_t>(k) && std::strcmp(name(k), name(i)) == 0) {
            group[i] = static_cast<int32_t>(k);
            break;
          }
      }
    } else {
      byName.resize(m);
      for (size_t i = 0; i < m; ++i) byName[i] = static_cast<int32_t>(i);
      std::sort(byName.begin(), byName.end(), [&](int32_t x, int32_t y) {
        const int c = std::strcmp(name(static_cast<size_t>(x)), name(static_cast<size_t>(y)));
        return c != 0 ? c < 0 : x < y;
      });
      for (size_t k = 0; k < m; ++k) {
        const size_t i = static_cast<size_t>(byName[k]);
        group[i] = k > 0 && std::strcmp(name(static_cast<size_t>(byName[k - 1])), name(i)) == 0
                       ? group[static_cast<size_t>(byName[k - 1])]
                       : static_cast<int32_t>(i);
      }
    }
    firstPop.assign(m, INT32_MAX);
    firstAt.assign(m, INT32_MAX);
    for (size_t i = 0; i < m; ++i) {
      const int64_t* r = counts.data() + static_cast<size_t>(rowOf[static_cast<size_t>(order[i])]) * n;
      size_t p = 0;
      while (p < n && r[p] == 0) ++p;
      if (p == n) continue;
      const size_t g = static_cast<size_t>(group[i]);
      if (static_cast<int32_t>(p) < firstPop[g]) {
        firstPop[g] = static_cast<int32_t>(p);
        firstAt[g] = static_cast<int32_t>(i);
      }
    }
    numbered.clear();
    for (size_t i = 0; i < m; ++i)
      if (group[i] == static_cast<int32_t>(i) && firstPop[i] != INT32_MAX)
        numbered.push_back(static_cast<int32_t>(i));
    std::sort(numbered.begin(), numbered.end(), [&](int32_t x, int32_t y) {
      const size_t a = static_cast<size_t>(x), b = static_cast<size_t>(y);
      return firstPop[a] != firstPop[b] ? firstPop[a] < firstPop[b] : firstAt[a] < firstAt[b];
    });
  }
};

// A sample's ploidy as far as the sites read show it.
struct PloidySeen {
  // [s]: the copies of sample s's first called genotype off the chromosomes
  // of free ploidy; 0 before it.
  std::vector<uint8_t> copies;
  // Samples whose ploidy differs there, and the first such.
  int64_t differing = 0;
  std::string firstSample, firstSite;
  uint8_t firstHere = 0, firstElsewhere = 0;
};

std::string copiesWords(int k) { return std::to_string(k) + (k == 1 ? " copy" : " copies"); }

// Reads the genotypes of every site; `popOf[s]` is the population of
// sample s (0: left out).  Notes go to `notes`.
Fault readGenotypes(SiteLoop& loop, const std::vector<int32_t>& popOf,
                    std::vector<std::string>& notes) {
  VcfFile& file = loop.file;
  const int ns = file.samples();
  PloidySeen ploidy;
  ploidy.copies.assign(static_cast<size_t>(ns), 0);
  std::vector<uint8_t> noted(static_cast<size_t>(ns), 0);
  int32_t ploidyRid = -2;
  bool free = false;  // the current chromosome's ploidy is free
  const TallyPlan plan{&popOf, loop.npops};
  const size_t npops = static_cast<size_t>(loop.npops);
  file.parseAhead(&plan);
  for (;;) {
    const int got = file.next();
    if (got == 0) break;
    if (got < 0) return loop.unreadable(got);
    file.siteName(loop.site);
    if (Fault f = loop.checkSite(9 + static_cast<uint64_t>(ns))) return f;
    bcf1_t* rec = file.record();
    const int32_t* gt = nullptr;
    const int n = file.genotypes(gt);
    if (n == -1 || n == -3) return loop.siteFault(" has no GT field");
    if (n <= 0 || n % ns != 0 || file.recordSamples() != ns)
      return loop.siteFault(": its GT field could not be read");
    const int width = n / ns;
    const uint32_t nAllele = rec->n_allele;
    const GenotypeTally& t = file.tally(gt, width, plan);
    int by = loop.declaredTest();
    if (by == kReasons && (loop.options.minMaf > 0 || loop.options.maxMissingGiven)) {
      // The kept samples' copies, for the tests of frequency and missingness;
      // alleles beyond those declared are left to the count below to refuse.
      loop.tally.assign(t.order.size(), 0);
      for (size_t r = 0; r < t.order.size(); ++r)
        for (size_t p = 0; p < npops; ++p) loop.tally[r] += t.counts[r * npops + p];
      by = loop.copiesTest(loop.tally.data(), t.order.size(), t.missing, t.total);
    }
    if (by != kReasons) {
      ++loop.leftOut[by];
      continue;
    }
    if (rec->rid != ploidyRid) {
      ploidyRid = rec->rid;
      free = freePloidy(bcf_seqname_safe(file.header(), rec));
    }
    // Most sites: every sample with a called copy has the copies it had at
    // the sites before, which one pass without branches tells.
    bool same = t.bad < 0 && loop.sites > 0 && !free;
    if (same) {
      const uint8_t* here = t.calledCopies.data();
      const uint8_t* before = ploidy.copies.data();
      unsigned differ = 0;
      for (int s = 0; s < ns; ++s)
        differ |= static_cast<unsigned>(here[s] != 0) & static_cast<unsigned>(here[s] != before[s]);
      same = differ == 0;
    }
    // Else samples in file order: the first fault is that of the first
    // sample at fault, as each sample's ploidy is checked against its
    // sites before.
    for (int s = 0; !same && s < ns; ++s) {
      const int32_t p = popOf[static_cast<size_t>(s)];
      if (p == 0) continue;
      if (s == t.bad) {
        if (t.badIsAllele)
          return loop.siteFault(": sample " + std::string(file.sample(s)) + " calls allele " +
                                std::to_string(t.badAllele) + ", but the site has " +
                                std::to_string(nAllele) + " alleles");
        return loop.siteFault(": sample " + std::string(file.sample(s)) + " has " +
                              std::to_string(t.badCopies) +
                              " copies; only haploid and diploid genotypes are read");
      }
      const int k = t.copies[static_cast<size_t>(s)];
      // Each sample's ploidy, for the summary, is the one of the first site.
      if (loop.sites == 0) loop.individual(p, k == 0 ? 1 : k);
      // A genotype cut short ("0/0" become "0") would turn a diploid sample
      // haploid without a word, so a sample keeps the ploidy of its first
      // called genotype, except on X, Y and the mitochondrion, where a
      // difference is only noted.  A genotype with no copy called says
      // nothing of the ploidy ("." stands for a missing diploid call too).
      if (t.calledCopies[static_cast<size_t>(s)] == 0) continue;
      uint8_t& first = ploidy.copies[static_cast<size_t>(s)];
      if (first == k) continue;
      if (free) {
        if (first != 0 && !noted[static_cast<size_t>(s)]) {
          noted[static_cast<size_t>(s)] = 1;
          if (ploidy.differing++ == 0) {
            ploidy.firstSample = file.sample(s);
            ploidy.firstSite = loop.site;
            ploidy.firstHere = static_cast<uint8_t>(k);
            ploidy.firstElsewhere = first;
          }
        }
      } else if (first == 0) {
        first = static_cast<uint8_t>(k);
      } else {
        return loop.siteFault(": sample " + std::string(file.sample(s)) + " has " +
                              copiesWords(k) + ", but " + copiesWords(first) +
                              " at the sites before; its ploidy may change only on "
                              "chromosomes X, Y and MT");
      }
    }
    loop.startSite(nAllele);
    for (size_t r = 0; r < t.order.size(); ++r)
      std::copy_n(t.counts.data() + r * npops, npops, loop.row(static_cast<uint32_t>(t.order[r])));
    if (Fault f = loop.addLocus()) return f;
    ++loop.sites;
  }
  if (loop.sites == 0) return loop.noSites();
  if (ploidy.differing > 0)
    notes.push_back("sample " + ploidy.firstSample + " has " + copiesWords(ploidy.firstHere) +
                    " at site " + ploidy.firstSite + " and " +
                    copiesWords(ploidy.firstElsewhere) + " elsewhere" +
                    (ploidy.differing > 1
                         ? " (and " + std::to_string(ploidy.differing - 1) + " other " +
                               (ploidy.differing == 2 ? "sample" : "samples") + " too)"
                         : std::string()) +
                    ", as on chromosomes X, Y and MT");
  return std::nullopt;
}

// Whether AC_<rest> is one of the tags that bcftools +fill-tags writes
// beside the counts per population without an AN_ of its own (AC_Het,
// AC_Hom_<pop> and the like).
bool otherAcTag(const std::string& rest) {
  for (const char* kind : {"Het", "Hom", "Hemi"}) {
    const size_t n = std::strlen(kind);
    if (rest.compare(0, n, kind) == 0 && (rest.size() == n || rest[n] == '_')) return true;
  }
  return false;
}

// The populations of a sites-only file: the names <pop> of INFO AC_<pop>
// tags that have an AN_<pop> beside them, in the order of the header.
// Other AC_ tags that bcftools +fill-tags writes (AC_Het, AC_Hom_<pop> and
// the like) are passed over; any other AC_ or AN_ tag without its pair is
// a fault, since a population would be left out without a word.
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
    const std::string tag = h->vals[k];
    if (tag.size() <= 3 || (tag.compare(0, 3, "AC_") != 0 && tag.compare(0, 3, "AN_") != 0))
      continue;
    const bool isAc = tag[1] == 'C';
    const std::string pop = tag.substr(3), pair = (isAc ? "AN_" : "AC_") + pop;
    if (infoId(pair) < 0) {
      if (isAc && otherAcTag(pop)) continue;
      return faultAt(0, 0, "INFO " + tag + " has no " + pair +
                               " beside it in the header: the counts of a population need "
                               "both, named alike (case too)");
    }
    if (!isAc) continue;  // taken with its AC_
    const std::string& ac = tag;
    const std::string an = pair;
    const int acId = infoId(ac), anId = infoId(an);
    if (acId < 0 || anId < 0) continue;
    for (const auto& [t, id] : {std::pair{ac, acId}, std::pair{an, anId}})
      if (bcf_hdr_id2type(hdr, BCF_HL_INFO, id) != BCF_HT_INT)
        return faultAt(0, 0, "INFO " + t + " is not of Type=Integer in the header");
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
  {
    std::vector<std::string> all = acTags;
    all.insert(all.end(), anTags.begin(), anTags.end());
    file.wholeNumbers(std::move(all));
  }
  for (;;) {
    const int got = file.next();
    if (got == 0) break;
    if (got < 0) return loop.unreadable(got);
    file.siteName(loop.site);
    if (Fault f = loop.checkSite(8)) return f;
    if (!file.badCountTag().empty())
      return loop.siteFault(": INFO " + file.badCountTag() + ": the count " +
                            file.badCountText() +
                            (file.badCount() == CountText::TooLarge ? " is more than 2147483647"
                                                                    : " is not a whole number"));
    const uint32_t nAllele = file.record()->n_allele;
    if (const int by = loop.declaredTest(); by != kReasons) {
      ++loop.leftOut[by];
      continue;
    }
    loop.startSite(nAllele);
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
        sum += v[i];
      }
      // Rows only for the alleles carried.
      for (int i = 0; i < n; ++i)
        if (v[i] > 0) loop.row(static_cast<uint32_t>(i + 1))[p - 1] = v[i];
      n = file.infoInts(an.c_str(), v);
      if (n == -3) return loop.siteFault(" has no INFO " + an);
      if (n != 1 || v[0] < 0)
        return loop.siteFault(": INFO " + an + " is not one count");
      if (sum > v[0])
        return loop.siteFault(": INFO " + ac + " adds up to " + std::to_string(sum) +
                              ", more than " + an + "=" + std::to_string(v[0]));
      if (nAllele > 0 && v[0] > sum) loop.row(0)[p - 1] = v[0] - sum;
    }
    // REF then ALT in order, each only when some population carries it.
    std::sort(loop.order.begin(), loop.order.end());
    if (loop.options.minMaf > 0) {
      if (loop.tally.size() < loop.order.size()) loop.tally.resize(loop.order.size());
      for (size_t i = 0; i < loop.order.size(); ++i) {
        const int64_t* r = loop.counts.data() +
                           static_cast<size_t>(loop.rowOf[static_cast<size_t>(loop.order[i])]) *
                               static_cast<size_t>(npops);
        loop.tally[i] = 0;
        for (int32_t p = 0; p < npops; ++p) loop.tally[i] += r[p];
      }
      if (const int by = loop.copiesTest(loop.tally.data(), loop.order.size(), 0, 0);
          by != kReasons) {
        ++loop.leftOut[by];
        continue;
      }
    }
    if (Fault f = loop.addLocus()) return f;
    ++loop.sites;
  }
  if (loop.sites == 0) return loop.noSites();
  return std::nullopt;
}

// Names joined by ", ".
std::string nameList(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// The samples that --samples or --samples-file choose: chosen[s] for sample
// s in column order.  Samples left out, and with --force-samples those
// named that the file lacks, are named in notes.
Fault chooseSamples(const VcfFile& file, const VcfOptions& options, std::vector<uint8_t>& chosen,
                    std::vector<std::string>& notes) {
  const int ns = file.samples();
  chosen.assign(static_cast<size_t>(ns), 1);
  if (options.samples.empty() && options.samplesFile.empty()) return std::nullopt;
  const bool fromFile = options.samples.empty();
  const char* option = fromFile ? "--samples-file" : "--samples";
  std::string text = fromFile ? options.samplesFile : options.samples;
  const bool exclude = !text.empty() && text[0] == '^';
  if (exclude) text.erase(0, 1);
  std::vector<std::string> names;
  if (fromFile) {
    std::FILE* f = std::fopen(text.c_str(), "r");
    if (!f) return openFault(text, errno, "samples file");
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t got;
    while ((got = ::getline(&buf, &cap, f)) >= 0) {
      std::string line(buf, static_cast<size_t>(got));
      if (names.empty() && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
      std::string name(trimBlanks(line));
      while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
      name = std::string(trimBlanks(name));
      if (!name.empty() && name[0] != '#') names.push_back(std::move(name));
    }
    std::free(buf);
    std::fclose(f);
  } else {
    for (size_t from = 0;;) {
      const size_t comma = text.find(',', from);
      names.push_back(text.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  std::unordered_map<std::string, int> column;
  for (int s = 0; s < ns; ++s) column.emplace(file.sample(s), s);
  std::vector<std::string> absent;
  if (!exclude) chosen.assign(static_cast<size_t>(ns), 0);
  for (const std::string& name : names) {
    auto it = column.find(name);
    if (it == column.end()) {
      if (!options.forceSamples)
        return faultAt(0, 0, std::string(option) + ": sample " + name +
                                 " is not in the file (--force-samples reads the others)");
      absent.push_back(name);
      continue;
    }
    chosen[static_cast<size_t>(it->second)] = exclude ? 0 : 1;
  }
  if (!absent.empty())
    notes.push_back(std::string(option) + " names " + std::to_string(absent.size()) +
                    (absent.size() == 1 ? " sample" : " samples") +
                    " not in the file: " + nameList(absent));
  std::vector<std::string> out;
  for (int s = 0; s < ns; ++s)
    if (!chosen[static_cast<size_t>(s)]) out.push_back(file.sample(s));
  if (static_cast<int>(out.size()) == ns)
    return faultAt(0, 0, std::string(option) + " leaves no sample of the file");
  if (!out.empty())
    notes.push_back(std::to_string(out.size()) + (out.size() == 1 ? " sample" : " samples") +
                    " left out by " + option + ": " + nameList(out));
  return std::nullopt;
}

// Maps the file's samples to the map's populations: popOf[s] for sample s
// in column order, 0 for a sample left out; the chosen samples the map
// leaves out, named in `leftOut`.
void mapSamples(const VcfFile& file, PopulationMap& map, const std::vector<uint8_t>& chosen,
                std::vector<int32_t>& popOf, std::vector<std::string>& leftOut) {
  const int ns = file.samples();
  popOf.assign(static_cast<size_t>(ns), 0);
  for (int s = 0; s < ns; ++s) {
    const PopulationMap::Entry* e = map.take(file.sample(s));
    if (!e) {
      if (chosen[static_cast<size_t>(s)]) leftOut.push_back(file.sample(s));
      continue;
    }
    if (!chosen[static_cast<size_t>(s)]) continue;  // left out by --samples, and named so
    popOf[static_cast<size_t>(s)] = e->pop;
  }
}

// Where the loci go: into a record, or one by one to a sink.
struct Target {
  SampleData* rec = nullptr;
  LocusSink* sink = nullptr;
};

// The summary of what the loop read, as a count builder would give it.
void describe(const SiteLoop& loop, ReadOutcome& r) {
  r.summary.npops = loop.npops;
  r.summary.individuals = loop.individuals;
  r.summary.individualsKnown = loop.individuals > 0;
  r.summary.ploidy = loop.sawDiploid ? Ploidy::Diploid : Ploidy::Haploid;
  r.summary.mixedPloidy = loop.sawDiploid && loop.sawHaploid;
  r.individuals = loop.individualsByPop;
}

// Reads the opened file `fp` (taken, and closed) into the target.
ReadOutcome readOpened(htsFile* fp, const char* indexName, const VcfOptions& options,
                       Target target) {
  VcfFile file;
  if (Fault f = file.open(fp, indexName, options)) return *f;
  // The record is built through the same loop, from the loci it hands on.
  CountBuilder builder;
  BuilderSink toRecord(builder);
  SiteLoop loop(file, target.rec ? static_cast<LocusSink&>(toRecord) : *target.sink, options);
  const int ns = file.samples();
  std::vector<std::string> notes;
  if (!file.threadsNote().empty()) notes.push_back(file.threadsNote());
  if (ns > 0) {
    if (options.popmap.empty())
      return faultAt(0, 0, "the file has " + std::to_string(ns) +
                               (ns == 1 ? " sample" : " samples") +
                               ": give their populations with --popmap FILE");
    PopulationMap map;
    if (Fault f = readPopulationMap(options.popmap, map)) return *f;
    std::vector<uint8_t> chosen;
    if (Fault f = chooseSamples(file, options, chosen, notes)) return *f;
    std::vector<int32_t> popOf;
    std::vector<std::string> leftOut;
    mapSamples(file, map, chosen, popOf, leftOut);
    if (Fault f = finishPopulationMap(map, options.forceSamples, leftOut, notes)) return *f;
    loop.populations(map.pops);
    if (Fault f = readGenotypes(loop, popOf, notes)) return *f;
  } else {
    if (!options.popmap.empty())
      return faultAt(0, 0,
                     "the file has no samples: leave out --popmap to read its INFO "
                     "AC_<population> and AN_<population>");
    if (options.maxMissingGiven)
      return faultAt(0, 0, "--max-missing needs genotypes, and the file has no samples");
    if (!options.samples.empty() || !options.samplesFile.empty())
      return faultAt(0, 0,
                     std::string(options.samples.empty() ? "--samples-file" : "--samples") +
                         " chooses samples, and the file has none");
    std::vector<std::string> pops;
    if (Fault f = infoPopulations(file.header(), pops)) return *f;
    loop.populations(pops);
    if (Fault f = readInfoCounts(loop, pops)) return *f;
  }
  if (const std::string note = loop.leftOutNote(); !note.empty()) notes.push_back(note);
  ReadOutcome r;
  if (target.rec) {
    r = finishOutcome(builder, *target.rec);
    if (!r.ok) return r;
    r.names.places = std::move(toRecord.places);
  } else {
    r.ok = true;
    r.streamed = true;
    r.summary.nloci = static_cast<int32_t>(loop.sites);
    r.names.populations.insert(r.names.populations.end(), loop.popNames.begin(),
                               loop.popNames.end());
  }
  describe(loop, r);
  r.notes = std::move(notes);
  r.names.chromosomes = std::move(loop.chromosomes);
  r.names.chromosomeLengths = std::move(loop.chromosomeLengths);
  return r;
}

ReadOutcome readPath(const char* fileName, const VcfOptions& options, Target t);
ReadOutcome readFd(int fd, const char* fileName, const VcfOptions& options, Target t);
ReadOutcome readHfile(hFILE* hf, const char* fileName, const VcfOptions& options, Target t);

ReadOutcome readPath(const char* fileName, const VcfOptions& options, Target t) {
  const bool isStdin = std::strcmp(fileName, "-") == 0;
  // Standard input is read through a copy of its descriptor, which htslib
  // closes at the end, so that it stays open for the rest of the program.
  if (isStdin) return readFd(::dup(STDIN_FILENO), nullptr, options, t);
  QuietHtslib quiet;
  errno = 0;
  htsFile* fp = hts_open(fileName, "r");
  if (!fp) return openFault(fileName, errno);
  return readOpened(fp, fileName, options, t);
}

ReadOutcome readFd(int fd, const char* fileName, const VcfOptions& options, Target t) {
  if (fd < 0) return openFault(fileName ? fileName : kStandardInputName, errno);
  hFILE* hf = hdopen(fd, "r");
  if (!hf) {
    ::close(fd);
    return faultAt(0, 0, "not enough memory for the file");
  }
  return readHfile(hf, fileName, options, t);
}

ReadOutcome readHfile(hFILE* hf, const char* fileName, const VcfOptions& options, Target t) {
  QuietHtslib quiet;
  htsFile* fp = hts_hopen(hf, fileName ? fileName : "-", "r");
  if (!fp) {
    hclose_abruptly(hf);
    return faultAt(0, 0, "not a VCF or BCF file");
  }
  return readOpened(fp, fileName, options, t);
}

ReadOutcome readBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                      Target t) {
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
  return readOpened(fp, nullptr, options, t);
}

}  // namespace

ReadOutcome readVcf(const char* fileName, const VcfOptions& options, SampleData& rec) {
  return readPath(fileName, options, Target{&rec, nullptr});
}
ReadOutcome readVcf(const char* fileName, const VcfOptions& options, LocusSink& sink) {
  return readPath(fileName, options, Target{nullptr, &sink});
}
ReadOutcome readVcfFd(int fd, const char* fileName, const VcfOptions& options, SampleData& rec) {
  return readFd(fd, fileName, options, Target{&rec, nullptr});
}
ReadOutcome readVcfFd(int fd, const char* fileName, const VcfOptions& options, LocusSink& sink) {
  return readFd(fd, fileName, options, Target{nullptr, &sink});
}
ReadOutcome readVcfHfile(hFILE* hf, const char* fileName, const VcfOptions& options,
                         SampleData& rec) {
  return readHfile(hf, fileName, options, Target{&rec, nullptr});
}
ReadOutcome readVcfHfile(hFILE* hf, const char* fileName, const VcfOptions& options,
                         LocusSink& sink) {
  return readHfile(hf, fileName, options, Target{nullptr, &sink});
}
ReadOutcome readVcfBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                         SampleData& rec) {
  return readBytes(data, size, options, Target{&rec, nullptr});
}
ReadOutcome readVcfBytes(const unsigned char* data, size_t size, const VcfOptions& options,
                         LocusSink& sink) {
  return readBytes(data, size, options, Target{nullptr, &sink});
}
