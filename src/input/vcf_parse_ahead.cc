// Parsing a text VCF's records ahead on several threads; see the header.
#include "input/vcf_parse_ahead.h"

#include "input/vcf_trim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Records per batch: enough that a batch's parse outweighs handing it
// over, few enough that the batches in flight stay small beside the
// records themselves.
constexpr size_t kRecordsPerBatch = 64;

// Whether `b` numbers every contig, tag and sample as `a` does, with the
// same declarations (type, number, length): a record parsed with either
// is then the same record.
bool sameNumbering(const bcf_hdr_t* a, const bcf_hdr_t* b) {
  if (a->nhrec != b->nhrec) return false;
  for (int d = 0; d < 3; ++d) {
    if (a->n[d] != b->n[d]) return false;
    for (int i = 0; i < a->n[d]; ++i) {
      const bcf_idpair_t& x = a->id[d][i];
      const bcf_idpair_t& y = b->id[d][i];
      if ((x.key == nullptr) != (y.key == nullptr)) return false;
      if (x.key && std::strcmp(x.key, y.key) != 0) return false;
      if ((x.val == nullptr) != (y.val == nullptr)) return false;
      if (x.val && (x.val->id != y.val->id ||
                    !std::equal(x.val->info, x.val->info + 3, y.val->info)))
        return false;
    }
  }
  return true;
}

// What grows when htslib adds a declaration to a header while parsing.
uint64_t headerSize(const bcf_hdr_t* h) {
  return static_cast<uint64_t>(h->nhrec) + static_cast<uint64_t>(h->n[0]) +
         static_cast<uint64_t>(h->n[1]) + static_cast<uint64_t>(h->n[2]);
}

}  // namespace

VcfParseAhead::~VcfParseAhead() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (Batch& b : ring_)
    for (Slot& s : b.slots) {
      std::free(s.text.s);
      std::free(s.scratch.s);
      std::free(s.gt);
      if (s.rec) bcf_destroy(s.rec);
    }
  for (bcf_hdr_t* h : copies_) bcf_hdr_destroy(h);
}

bool VcfParseAhead::start(bcf_hdr_t* hdr, int workers, LineSource source,
                          const TallyPlan* plan) {
  if (workers < 1) return false;
  hdr_ = hdr;
  plan_ = plan;
  source_ = std::move(source);
  for (int k = 0; k <= workers; ++k) {
    bcf_hdr_t* copy = bcf_hdr_dup(hdr);
    if (!copy) return false;
    copies_.push_back(copy);
    if (!sameNumbering(hdr, copy)) return false;
  }
  ring_.resize(2 * static_cast<size_t>(workers + 1) + 2);
  for (Batch& b : ring_) {
    b.slots.resize(kRecordsPerBatch);
    for (Slot& s : b.slots)
      if (!(s.rec = bcf_init())) return false;
  }
  for (int k = 1; k <= workers; ++k) {
    try {
      threads_.emplace_back(&VcfParseAhead::work, this, copies_[static_cast<size_t>(k)]);
    } catch (const std::system_error&) {
      break;  // the threads started do the work
    }
  }
  return !threads_.empty();
}

void VcfParseAhead::parseSlot(Slot& s, bcf_hdr_t* hdr, bool watch) const {
  s.tallied = false;
  const uint64_t before = watch ? headerSize(hdr) : 0;
  int fast = -1;
  const int r = parseRecord(s.text.s, s.text.l, hdr, s.rec, &s.scratch, &s.gt, &s.gtCapacity, &fast);
  // Genotypes read apart are one column per sample, counted already.
  s.columns = fast >= 0 ? 9 + static_cast<uint64_t>(bcf_hdr_nsamples(hdr))
                        : 1 + static_cast<uint64_t>(std::count(s.text.s, s.text.s + s.text.l, '\t'));
  if (watch && headerSize(hdr) != before) {
    s.status = kHeaderGrew;
    return;
  }
  if (r != 0) {
    s.status = kUnreadable;
    return;
  }
  bcf_unpack(s.rec, BCF_UN_STR | BCF_UN_FLT);
  s.ngt = fast >= 0 ? fast : bcf_get_genotypes(hdr, s.rec, &s.gt, &s.gtCapacity);
  s.samples = fast >= 0 ? bcf_hdr_nsamples(hdr) : static_cast<int>(s.rec->n_sample);
  s.status = kRecord;
  const int ns = bcf_hdr_nsamples(hdr);
  if (plan_ && ns > 0 && s.samples == ns && s.ngt > 0 && s.ngt % ns == 0) {
    try {
      tallyGenotypes(s.gt, ns, s.ngt / ns, s.rec->n_allele, *plan_, s.tally);
      s.tallied = true;
    } catch (const std::bad_alloc&) {
      // Counted again by the caller, whose thread may report it.
    }
  }
}

void VcfParseAhead::parseBatch(Batch& b, bcf_hdr_t* hdr, bool watch) const {
  for (size_t k = 0; k < b.count; ++k) {
    Slot& s = b.slots[k];
    if (s.status != kPending) continue;
    parseSlot(s, hdr, watch);
    // This copy of the header now numbers differently; what follows is
    // parsed again with the caller's.
    if (s.status == kHeaderGrew) return;
  }
}

VcfParseAhead::Batch* VcfParseAhead::firstFilled() {
  for (size_t k = 0; k < inFlight_; ++k) {
    Batch& b = ring_[(head_ + k) % ring_.size()];
    if (b.state == BatchState::Filled) return &b;
  }
  return nullptr;
}

void VcfParseAhead::work(bcf_hdr_t* hdr) {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    Batch* b = nullptr;
    work_.wait(lock, [&] { return stop_ || (b = firstFilled()) != nullptr; });
    if (stop_) return;
    b->state = BatchState::Parsing;
    lock.unlock();
    parseBatch(*b, hdr, true);
    lock.lock();
    b->state = BatchState::Parsed;
    done_.notify_all();
  }
}

void VcfParseAhead::fill() {
  while (!ended_ && inFlight_ < ring_.size()) {
    // Outside the batches in flight: no worker looks at it.
    Batch& b = ring_[(head_ + inFlight_) % ring_.size()];
    b.count = 0;
    while (b.count < b.slots.size()) {
      Slot& s = b.slots[b.count++];
      s.text.l = 0;
      const int r = source_(s.text, s.line);
      if (r == 1) {
        s.status = kPending;
        continue;
      }
      s.status = r < -2 ? kUnreadable : r;
      ended_ = true;
      break;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      b.state = serial_ ? BatchState::Parsed : BatchState::Filled;
      ++inFlight_;
    }
    if (!serial_) work_.notify_one();
  }
}

int VcfParseAhead::next() {
  for (;;) {
    if (holding_) {
      Batch& b = ring_[head_];
      if (pos_ < b.count) {
        Slot& s = b.slots[pos_++];
        if (s.status == kHeaderGrew) serial_ = true;
        if (s.status == kPending ||
            (serial_ && (s.status == kRecord || s.status == kUnreadable ||
                         s.status == kHeaderGrew)))
          parseSlot(s, hdr_, false);
        cur_ = &s;
        if (s.status <= 0) {
          last_.status = s.status;
          last_.line = s.line;
          last_.columns = s.columns;
          last_.rec = s.rec;
          last_.samples = s.samples;
        }
        return s.status;
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        b.state = BatchState::Free;
        head_ = (head_ + 1) % ring_.size();
        --inFlight_;
      }
      holding_ = false;
    }
    fill();
    if (inFlight_ == 0) {
      cur_ = &last_;
      return last_.status;
    }
    std::unique_lock<std::mutex> lock(m_);
    Batch& b = ring_[head_];
    // Rather than wait for the head batch, parse here the first that no
    // worker has taken yet (the head itself when none has).
    while (b.state != BatchState::Parsed) {
      Batch* other = firstFilled();
      if (!other) {
        done_.wait(lock);
        continue;
      }
      other->state = BatchState::Parsing;
      lock.unlock();
      parseBatch(*other, copies_[0], true);
      lock.lock();
      other->state = BatchState::Parsed;
    }
    holding_ = true;
    pos_ = 0;
  }
}
