// Parsing a text VCF's records on several threads, ahead of their use, and
// handing them on one by one in file order.
//
// A record of a text VCF is parsed (its first columns by htslib, its
// genotypes as vcf_trim.h reads them) on the thread that asks for it, and
// that parse, with the counting of the genotypes, is most of the cost of
// reading a whole-genome file: the decompression already runs on htslib's
// own threads.  Here the calling thread cuts the text into lines and fills
// batches of them; worker threads, and the calling thread while it waits,
// parse whole batches, each with its own copy of the header, and count
// each record's genotypes by population when given a plan; the caller
// takes the records in file order.  Every record is the one a
// single thread would have made, so nothing that follows depends on the
// number of threads, and the first fault in the file is the one reported.
//
// A record may name a contig, an INFO or a FORMAT tag that the header does
// not declare; htslib then adds it to the header it parses with, and the
// copies would number it differently.  From the first such record on,
// every record is parsed again on the calling thread with the one header,
// as a single thread reads the file.
//
// Memory is a fixed number of batches of a fixed number of records, each
// buffer reused from record to record: it follows the widest record, not
// the number of records.
#ifndef VURN_INPUT_VCF_PARSE_AHEAD_H
#define VURN_INPUT_VCF_PARSE_AHEAD_H

#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "input/genotype_tally.h"

class VcfParseAhead {
 public:
  // What gives the lines of the records, called on the calling thread
  // only: puts the next record's line in `into` and returns 1, or 0 at the
  // end of the file, -1 when the file could not be read and -2 for a line
  // too long to read.  `line` is set to the number of the line read, or
  // for the others to the number of the last line read.
  using LineSource = std::function<int(kstring_t& into, uint64_t& line)>;

  VcfParseAhead() = default;
  VcfParseAhead(const VcfParseAhead&) = delete;
  VcfParseAhead& operator=(const VcfParseAhead&) = delete;
  ~VcfParseAhead();

  // Starts `workers` threads that parse with copies of `hdr` (which stays
  // the caller's and is used for records parsed again).  False, with
  // nothing started, when a copy of the header does not number its
  // contigs, tags and samples as `hdr` does, or no thread could start: the
  // caller then reads on its own.
  // With `plan`, each record's genotypes are also counted where it is
  // parsed (see tally()); the plan must outlive the reading.
  bool start(bcf_hdr_t* hdr, int workers, LineSource source, const TallyPlan* plan = nullptr);

  // The next record in file order: 1 when there is one (record(),
  // genotypes(), line() and columns() describe it until the next call),
  // 0 at the end, -1 for a record that htslib could not parse or a file
  // that could not be read, -2 for a line too long.  After 0, -1 or -2,
  // line() is the source's line of that outcome.
  int next();

  bcf1_t* record() const { return cur_->rec; }
  // The genotypes of the record as bcf_get_genotypes gives them: their
  // count (or its negative outcome) and values.
  int genotypes(const int32_t*& gt) const {
    gt = cur_->gt;
    return cur_->ngt;
  }
  // The samples the genotypes are of (the header's, when the record was
  // read; htslib's record holds none when its genotypes were read apart).
  int samples() const { return cur_->samples; }
  // The record's genotypes counted by the plan given to start(), or null
  // when they were not (no plan, genotypes that could not be read, or
  // memory short on the thread that parsed it).
  const GenotypeTally* tally() const { return cur_->tallied ? &cur_->tally : nullptr; }
  uint64_t line() const { return cur_->line; }
  // The columns of the record's line as written.
  uint64_t columns() const { return cur_->columns; }

 private:
  enum Status : int { kPending = 2, kRecord = 1, kEnd = 0, kUnreadable = -1, kTooLong = -2,
                      kHeaderGrew = 3 };
  struct Slot {
    kstring_t text = KS_INITIALIZE;     // the line as read
    kstring_t scratch = KS_INITIALIZE;  // the copy htslib parses (and changes)
    bcf1_t* rec = nullptr;
    int32_t* gt = nullptr;
    int gtCapacity = 0;
    int ngt = 0;
    int samples = 0;
    GenotypeTally tally;
    bool tallied = false;
    int status = kEnd;
    uint64_t line = 0;
    uint64_t columns = 0;
  };
  enum class BatchState { Free, Filled, Parsing, Parsed };
  struct Batch {
    std::vector<Slot> slots;
    size_t count = 0;
    BatchState state = BatchState::Free;
  };

  // Parses every pending slot of `b` with `hdr`.  With `watch`, a record
  // that makes the header grow is marked so and parsed again later.
  void parseBatch(Batch& b, bcf_hdr_t* hdr, bool watch) const;
  void parseSlot(Slot& s, bcf_hdr_t* hdr, bool watch) const;
  // Fills the free batches with lines from the source, until the source
  // ends; called on the calling thread.
  void fill();
  void work(bcf_hdr_t* hdr);
  Batch* firstFilled();

  bcf_hdr_t* hdr_ = nullptr;                // the caller's
  const TallyPlan* plan_ = nullptr;         // counts genotypes as they are parsed
  std::vector<bcf_hdr_t*> copies_;          // [0]: the calling thread's, then a worker's each
  LineSource source_;
  std::vector<Batch> ring_;
  size_t head_ = 0;      // the batch taken now, or next
  size_t inFlight_ = 0;  // batches filled from head_ on
  size_t pos_ = 0;       // the next slot of the head batch
  bool holding_ = false; // the head batch is parsed and being taken
  bool ended_ = false;   // the source has given its last outcome
  bool serial_ = false;  // every record from now on is parsed with hdr_
  Slot* cur_ = nullptr;
  Slot last_;            // what next() gives again after the end
  std::mutex m_;
  std::condition_variable work_, done_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

#endif  // VURN_INPUT_VCF_PARSE_AHEAD_H
