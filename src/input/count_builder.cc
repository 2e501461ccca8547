// Gathering counts by name, and turning them into a sample record.
#include "input/count_builder.h"

#include <algorithm>
#include <cstring>

// The new population takes the next number even when its name repeats, and counted_ gains a flag
// for it that add sets once it gets a copy. The dense counts grow only when their room runs out
// and never in sparse mode, where cells need no room.
int32_t CountBuilder::addPopulation(std::string name) {
  const int32_t p = populations() + 1;
  popByName_.emplace(name, p);  // the first of a name keeps it
  names_.populations.push_back(std::move(name));
  counted_.push_back(0);
  if (p > popRoom_ && !sparse_) growPopulations(p);
  return p;
}

int32_t CountBuilder::population(std::string_view name) {
  auto it = popByName_.find(std::string(name));
  if (it != popByName_.end()) return it->second;
  return addPopulation(std::string(name));
}

// Returns the new locus's number, counted from 1; its allele names start with the unused element
// 0.
int32_t CountBuilder::addLocus(std::string name) {
  names_.loci.push_back(std::move(name));
  names_.alleles.emplace_back(1);  // element 0 unused
  loci_.emplace_back();
  return loci();
}

// Gives the allele's number at locus l, adding it when new: names are searched linearly until
// there are more than kSearchedAlleles, then through a hash map. A new allele gets the next
// number, the builder-wide serial alleles_ in ids, a zeroed dense block of popRoom_ counts, and a
// firstPop of INT32_MAX meaning no copy yet.
int32_t CountBuilder::allele(int32_t l, std::string_view name) {
  Locus& locus = loci_[static_cast<size_t>(l - 1)];
  std::vector<std::string>& alleles = names_.alleles[static_cast<size_t>(l)];
  if (locus.numbers) {
    auto it = locus.numbers->find(std::string(name));
    if (it != locus.numbers->end()) return it->second;
  } else {
    for (size_t j = 1; j < alleles.size(); ++j)
      if (alleles[j] == name) return static_cast<int32_t>(j);
  }
  const int32_t j = static_cast<int32_t>(alleles.size());
  // Checked before the allele is added: if one more allele at the current room would be too
  // sparse, the counts go sparse first, so no dense block is made for it.
  if (!sparse_ && tooSparse(alleles_ + 1, popRoom_)) goSparse();
  alleles.emplace_back(name);
  locus.ids.push_back(static_cast<uint32_t>(alleles_));
  ++alleles_;
  if (!sparse_) locus.counts.resize(locus.counts.size() + static_cast<size_t>(popRoom_), 0);
  locus.firstPop.push_back(INT32_MAX);
  locus.firstAt.push_back(0);
  if (locus.numbers) {
    locus.numbers->emplace(alleles.back(), j);
  } else if (alleles.size() > kSearchedAlleles) {
    locus.numbers.reset(new std::unordered_map<std::string, int32_t>);
    for (size_t k = 1; k < alleles.size(); ++k)
      locus.numbers->emplace(alleles[k], static_cast<int32_t>(k));
  }
  return j;
}

// Doubles the room from at least 4 until it holds `need`, capped at INT32_MAX: room 4 and need 5
// give 8. If the grown table would be too sparse the counts go sparse instead and popRoom_ stays;
// otherwise each allele's popRoom_ counts move to the start of its new room-wide block.
void CountBuilder::growPopulations(int32_t need) {
  int32_t room = std::max<int32_t>(popRoom_, 4);
  while (room < need) room = room > INT32_MAX / 2 ? INT32_MAX : room * 2;
  if (tooSparse(alleles_, room)) {
    goSparse();
    return;
  }
  for (Locus& locus : loci_) {
    // With no room yet there are no counts to move.
    const size_t alleles = popRoom_ ? locus.counts.size() / static_cast<size_t>(popRoom_) : 0;
    std::vector<int32_t> grown(alleles * static_cast<size_t>(room), 0);
    for (size_t j = 0; j < alleles; ++j)
      std::copy_n(locus.counts.begin() + static_cast<ptrdiff_t>(j * static_cast<size_t>(popRoom_)),
                  popRoom_, grown.begin() + static_cast<ptrdiff_t>(j * static_cast<size_t>(room)));
    locus.counts.swap(grown);
  }
  popRoom_ = room;
}

// Too sparse when the table would pass kDenseCountFloor cells and hold more than kDenseCountRatio
// cells per accepted call to add, zero copies included.
bool CountBuilder::tooSparse(int64_t alleles, int64_t room) const {
  const int64_t cells = alleles * room;
  return cells > kDenseCountFloor && cells / kDenseCountRatio > added_;
}

void CountBuilder::goSparse() {
  // Each nonzero cell took at least one call to add, so added_ bounds how many cells move.
  cells_.reserve(static_cast<size_t>(added_));
  for (Locus& locus : loci_) {
    const int32_t alleles = static_cast<int32_t>(locus.ids.size());
    for (int32_t j = 1; j <= alleles; ++j)
      for (int32_t p = 1; p <= popRoom_; ++p) {
        const int32_t c = locus.counts[static_cast<size_t>(j - 1) * static_cast<size_t>(popRoom_) +
                                       static_cast<size_t>(p - 1)];
        if (c != 0) cells_.add(cellKey(locus, j, p), static_cast<uint64_t>(c));
      }
    // Frees the dense block; from here on add, copies and locusCounts read only the sparse cells.
    std::vector<int32_t>().swap(locus.counts);
  }
  sparse_ = true;
}

std::string countsTooSparseWords(const CountsTooSparse& t) {
  // Four bytes a cell, shifted down 20 bits to whole MiB, rounded down.
  return std::to_string(t.populations) + " populations and " + std::to_string(t.alleles) +
         " alleles (over all loci) would take " + std::to_string((t.cells * 4) >> 20) +
         " MiB of counts, held in full, for only " + std::to_string(t.given) +
         " counts read: a table that sparse is refused";
}

bool CountBuilder::add(int32_t p, int32_t l, int32_t j, int64_t copies) {
  Locus& locus = loci_[static_cast<size_t>(l - 1)];
  int32_t* dense = sparse_ ? nullptr
                           : &locus.counts[static_cast<size_t>(j - 1) * static_cast<size_t>(popRoom_) +
                                           static_cast<size_t>(p - 1)];
  const int64_t c = dense ? *dense : static_cast<int64_t>(cells_.count(cellKey(locus, j, p)));
  // Refuses, changing nothing, negative copies or a cell that would pass the 32-bit range.
  if (copies < 0 || c + copies > INT32_MAX) return false;
  // The population's copies need summing only once the locus's total could
  // have passed the range.
  if (locus.total + copies > INT32_MAX && this->copies(p, l) + copies > INT32_MAX) return false;
  if (dense)
    *dense = static_cast<int32_t>(c + copies);
  else
    cells_.add(cellKey(locus, j, p), static_cast<uint64_t>(copies));
  locus.total += copies;
  // added_ counts every accepted call, zero copies too; it feeds tooSparse and stamps firstAt.
  ++added_;
  if (copies > 0) counted_[static_cast<size_t>(p)] = 1;
  // Keeps the lowest population with a copy and the call count of that population's first copy;
  // later copies from the same population leave both, and alleleOrder sorts by them.
  if (copies > 0 && p < locus.firstPop[static_cast<size_t>(j - 1)]) {
    locus.firstPop[static_cast<size_t>(j - 1)] = p;
    locus.firstAt[static_cast<size_t>(j - 1)] = added_;
  }
  return true;
}

// Any ploidy other than 1 is taken as diploid; perPop_ grows to reach p.
void CountBuilder::individual(int32_t p, int ploidy) {
  ++individuals_;
  if (perPop_.size() <= static_cast<size_t>(p)) perPop_.resize(static_cast<size_t>(p) + 1, 0);
  ++perPop_[static_cast<size_t>(p)];
  (ploidy == 1 ? haploid_ : diploid_) = true;
}

// Sums population p's copies over the locus's alleles: dense cells sit popRoom_ apart from p - 1,
// sparse ones are looked up allele by allele.
int64_t CountBuilder::copies(int32_t p, int32_t l) const {
  const Locus& locus = loci_[static_cast<size_t>(l - 1)];
  int64_t sum = 0;
  if (sparse_) {
    for (int32_t j = 1; j <= static_cast<int32_t>(locus.ids.size()); ++j)
      sum += static_cast<int64_t>(cells_.count(cellKey(locus, j, p)));
    return sum;
  }
  for (size_t at = static_cast<size_t>(p - 1); at < locus.counts.size();
       at += static_cast<size_t>(popRoom_))
    sum += locus.counts[at];
  return sum;
}

void CountBuilder::alleleOrder(int32_t l, std::vector<int32_t>& order) const {
  const Locus& locus = loci_[static_cast<size_t>(l - 1)];
  const int32_t read = static_cast<int32_t>(locus.ids.size());
  // Alleles are numbered as a matrix written population by population
  // would number them: by the first population that shows a copy, and
  // within it by when that population's first copy of each was read.
  // Formats whose rows come population by population keep their order; the
  // others get the same numbers as those, whatever the order of their rows,
  // as long as each population's rows keep theirs.  An allele with no copy
  // anywhere gets no number, as in every other format.
  order.assign(1, 0);
  for (int32_t j = 1; j <= read; ++j)
    if (locus.firstPop[static_cast<size_t>(j - 1)] != INT32_MAX) order.push_back(j);
  // Example: allele 1 first seen in population 2 and allele 2 in population 1 are numbered 2, 1;
  // two alleles first seen in the same population keep the order of their first copies' calls to
  // add.
  std::sort(order.begin() + 1, order.end(), [&](int32_t a, int32_t b) {
    const size_t x = static_cast<size_t>(a - 1), y = static_cast<size_t>(b - 1);
    return locus.firstPop[x] != locus.firstPop[y] ? locus.firstPop[x] < locus.firstPop[y]
                                                  : locus.firstAt[x] < locus.firstAt[y];
  });
}

// Writes the locus's counts allele by allele in the new numbering, npops to a row, zero where
// nothing was counted.
void CountBuilder::locusCounts(int32_t l, const std::vector<int32_t>& order,
                               const std::vector<std::pair<uint64_t, uint64_t>>& cells,
                               std::vector<int64_t>& out) const {
  const Locus& locus = loci_[static_cast<size_t>(l - 1)];
  const size_t npops = static_cast<size_t>(populations());
  const size_t alleles = order.size() - 1;
  out.assign(alleles * npops, 0);
  for (size_t a = 1; a <= alleles; ++a) {
    int64_t* row = out.data() + (a - 1) * npops;
    const int32_t j = order[a];
    if (!sparse_) {
      const int32_t* given =
          locus.counts.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(popRoom_);
      // The dense block is popRoom_ wide, which holds every population, since addPopulation grows
      // it for each new one outside sparse mode.
      for (size_t p = 0; p < npops; ++p) row[p] = given[p];
      continue;
    }
    // The allele's cells are together in the sorted table, by population.
    const uint64_t first = cellKey(locus, j, 0);
    // Keys of one allele share their top 32 bits and carry the population in the low 32, so
    // searching from population 0 lands on the allele's first cell.
    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(first, uint64_t{0}));
    for (; it != cells.end() && (it->first >> 32) == (first >> 32); ++it)
      row[static_cast<uint32_t>(it->first) - 1] = static_cast<int64_t>(it->second);
  }
}

// Lays the counts into `rec` in alleleOrder's numbering, renames the alleles to match and hands
// the names over, emptying the builder's names and loci. Returns false when the record cannot be
// sized; throws CountsTooSparse when sparse counts held in full would still be too sparse for the
// final number of populations.
bool CountBuilder::finish(SampleData& rec, DataNames& names) {
  const int32_t npops = populations(), nloci = loci();
  std::vector<std::pair<uint64_t, uint64_t>> cells;
  if (sparse_) {
    const int64_t held = static_cast<int64_t>(npops) * alleles_;
    if (tooSparse(alleles_, npops))
      throw CountsTooSparse{npops, alleles_, held, added_};
    cells = cells_.sorted();
    cells_.clear();
  }
  // One room for every locus while the record stays small; otherwise a
  // room for the usual few alleles, and a chunk of its own for a locus with
  // more.
  int32_t most = 1;
  for (int32_t l = 1; l <= nloci; ++l)
    most = std::max<int32_t>(most, static_cast<int32_t>(names_.alleles[static_cast<size_t>(l)].size()));
  const double bytes = (npops + 1.0) * nloci * most * sizeof(int32_t);
  // Example: 10 populations, 1,000 loci and at most 50 names take 11 * 1000 * 50 * 4 bytes, about
  // 2 MB, under 64 MiB, so every locus gets room 50.
  const int32_t room = bytes <= 64.0 * (1 << 20) ? most : std::min<int32_t>(most, 4);
  if (!setDimensions(rec, npops, nloci, room)) return false;
  std::vector<int32_t> order;  // order[new number] = number as read
  std::vector<int64_t> counts;
  for (int32_t l = 1; l <= nloci; ++l) {
    alleleOrder(l, order);
    locusCounts(l, order, cells, counts);
    const int32_t alleles = static_cast<int32_t>(order.size()) - 1;
    if (!makeAlleleRoom(rec, l, alleles)) return false;
    rec.nAlleles[l] = alleles;
    for (int32_t p = 1; p <= npops; ++p) {
      int32_t* row = rec.count[p][l];
      for (int32_t j = 1; j <= alleles; ++j)
        row[j] = static_cast<int32_t>(
            counts[static_cast<size_t>(j - 1) * static_cast<size_t>(npops) + static_cast<size_t>(p - 1)]);
    }
    // order maps each new number to the number as read, so names are picked in the new order and
    // those of alleles without copies are dropped.
    std::vector<std::string>& read = names_.alleles[static_cast<size_t>(l)];
    std::vector<std::string> renamed(1);
    for (int32_t j = 1; j <= alleles; ++j)
      renamed.push_back(std::move(read[static_cast<size_t>(order[static_cast<size_t>(j)])]));
    read.swap(renamed);
  }
  names = std::move(names_);
  names_ = DataNames{};
  loci_.clear();
  return true;
}

// Hands each locus to `sink` in finish's numbering instead of filling a record, stopping with the
// sink's first non-empty reason. The view points into buffers the next locus reuses. On success
// the names passed back keep only the populations.
std::string CountBuilder::stream(LocusSink& sink, DataNames& names) {
  const int32_t npops = populations(), nloci = loci();
  for (int32_t p = 1; p <= npops; ++p) sink.population(p, names_.populations[static_cast<size_t>(p)]);
  std::vector<std::pair<uint64_t, uint64_t>> cells;
  if (sparse_) {
    cells = cells_.sorted();
    cells_.clear();
  }
  std::vector<int32_t> order;
  std::vector<int64_t> counts;
  std::vector<std::string_view> alleleNames;
  for (int32_t l = 1; l <= nloci; ++l) {
    alleleOrder(l, order);
    locusCounts(l, order, cells, counts);
    const std::vector<std::string>& read = names_.alleles[static_cast<size_t>(l)];
    alleleNames.clear();
    for (size_t a = 1; a < order.size(); ++a) alleleNames.emplace_back(read[static_cast<size_t>(order[a])]);
    LocusView view;
    view.name = names_.loci[static_cast<size_t>(l)];
    view.alleles = static_cast<int32_t>(order.size()) - 1;
    view.alleleNames = alleleNames.data();
    view.populations = npops;
    view.counts = counts.data();
    if (std::string why = sink.locus(view); !why.empty()) return why;
  }
  names = DataNames{};
  names.populations = std::move(names_.populations);
  names.loci.assign(1, "");
  names.alleles.assign(1, {});
  names_ = DataNames{};
  loci_.clear();
  return {};
}

namespace {

// What was read, before the counts are laid out.
ReadOutcome describe(const CountBuilder& b) {
  // Individuals are known only if any were counted, and ploidy is diploid if any diploid
  // individual was seen; the per-population counts are padded to npops + 1.
  ReadOutcome r;
  r.summary.npops = b.populations();
  r.summary.nloci = b.loci();
  r.summary.individuals = b.individuals();
  r.summary.individualsKnown = b.individuals() > 0;
  r.summary.ploidy = b.sawDiploid() ? Ploidy::Diploid : Ploidy::Haploid;
  r.summary.mixedPloidy = b.sawDiploid() && b.sawHaploid();
  r.individuals = b.individualsByPopulation();
  r.individuals.resize(static_cast<size_t>(r.summary.npops) + 1, 0);
  return r;
}

}  // namespace

ReadOutcome finishOutcome(CountBuilder& b, SampleData& rec) {
  ReadOutcome r = describe(b);
  // A false finish means the record could not be sized; CountsTooSparse passes through to the
  // caller.
  if (!b.finish(rec, r.names)) {
    r.fault.kind = FaultKind::OutOfMemory;
    r.fault.text = std::to_string(r.summary.npops) + " populations and " +
                   std::to_string(r.summary.nloci) + " loci";
    return r;
  }
  r.ok = true;
  return r;
}

ReadOutcome streamOutcome(CountBuilder& b, LocusSink& sink) {
  ReadOutcome r = describe(b);
  const std::string why = b.stream(sink, r.names);
  if (!why.empty()) {
    // The failure returns a fresh outcome, so nothing of the summary read is kept.
    ReadOutcome f;
    f.fault.kind = FaultKind::OutOfMemory;
    f.fault.text = why;
    return f;
  }
  r.ok = true;
  r.streamed = true;
  return r;
}

// Fills any gap with unnamed populations so the number given is the builder's; a number already
// present changes nothing.
void BuilderSink::population(int32_t number, const std::string& name) {
  while (builder_.populations() < number - 1) builder_.addPopulation("");
  if (builder_.populations() < number) builder_.addPopulation(name);
}

std::string BuilderSink::locus(const LocusView& locus) {
  const int32_t l = builder_.addLocus(std::string(locus.name));
  if (locus.pos > 0) {
    // The first placed locus pads places to its number, so its place lands at index l.
    if (places.empty()) places.resize(static_cast<size_t>(l));
    places.push_back(SitePlace{locus.chrom, locus.pos});
  }
  for (int32_t a = 0; a < locus.alleles; ++a) {
    const int32_t j = builder_.allele(l, locus.alleleNames[a]);
    const int64_t* row = locus.counts + static_cast<ptrdiff_t>(a) * locus.populations;
    // Row a holds one count per population; zeros are skipped, so they make no call to add.
    for (int32_t p = 1; p <= locus.populations; ++p)
      if (row[p - 1] != 0 && !builder_.add(p, l, j, row[p - 1]))
        return "copies of population " + builder_.names().populations[static_cast<size_t>(p)] +
               " at locus " + std::string(locus.name) + " beyond a 32-bit count";
  }
  return {};
}
