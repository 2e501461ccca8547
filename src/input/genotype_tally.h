// What the genotypes of one VCF site give, worked out on their own: the
// called copies of each allele in each population, the alleles in the
// order their first copy is met, each sample's copies, and the first
// sample whose genotype cannot be counted.  None of it depends on the
// sites before, so it is made where the record is parsed, on any thread;
// what does depend on them (each sample's ploidy from site to site, the
// numbering of loci) stays with the reader, which takes the sites in
// file order.
#ifndef VURN_INPUT_GENOTYPE_TALLY_H
#define VURN_INPUT_GENOTYPE_TALLY_H

#include <cstdint>
#include <vector>

// Where each sample goes: popOf[s] is the population (from 1) of sample s,
// 0 for a sample left out.
struct TallyPlan {
  const std::vector<int32_t>* popOf = nullptr;
  int32_t npops = 0;
};

struct GenotypeTally {
  // Row of each declared allele in `counts` (-1: no copy called), the
  // declared alleles in the order their first called copy is met (samples
  // in file order, copies in genotype order), and the called copies:
  // counts[row * npops + p - 1].  Alleles beyond those the site declares
  // are not counted.
  std::vector<int32_t> rowOf;
  std::vector<int32_t> order;
  std::vector<int64_t> counts;
  // Each sample's copies, called or missing, to the end of its genotype
  // (0 for a sample left out), and the same where at least one copy is
  // called, 0 where none is.
  std::vector<uint8_t> copies;
  std::vector<uint8_t> calledCopies;
  // The kept samples' missing copies and all their copies.
  int64_t missing = 0;
  int64_t total = 0;
  // The first kept sample that calls an allele beyond those declared
  // (`badAllele` then names the first such) or else has more than two
  // copies (`badCopies` of them); -1 for none.
  int32_t bad = -1;
  bool badIsAllele = false;
  uint32_t badAllele = 0;
  int badCopies = 0;
};

// Fills `t` from the genotypes `gt` of `samples` samples, `width` values
// each as bcf_get_genotypes gives them (padded with bcf_int32_vector_end),
// at a site of `alleles` declared alleles.  Its buffers are reused from
// site to site.  May throw std::bad_alloc.
void tallyGenotypes(const int32_t* gt, int samples, int width, uint32_t alleles,
                    const TallyPlan& plan, GenotypeTally& t);

#endif  // VURN_INPUT_GENOTYPE_TALLY_H
