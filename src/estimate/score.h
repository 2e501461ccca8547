// Score and information of theta for the composite Dirichlet-multinomial
// likelihood: every population at every locus an independent sample with
// parameters theta times the pooled frequencies.
#pragma once

#include "estimate/tables.h"
#include "input/sample_data.h"

// The shape of function the bisection solves.
using ThetaFunction = double (*)(float theta, const SampleData& d,
                                 const SampleSizeTable& n,
                                 const AlleleFreqTable& p);

// Sizes the calling thread's working space for `d`, so that the
// evaluations below allocate nothing and cannot fail.  Returns false when
// memory cannot hold it.  Without it, the first evaluation for a record
// sizes the space itself and may throw std::bad_alloc.
bool prepareScore(const SampleData& d);

// The derivative of the log-likelihood at theta (> 0):
//   sum over P, l of [ sum_a sum_{k<c_a} 1/(theta + k/p_a)
//                      - sum_{k<n} 1/(theta + k) ].
// Every term and sum in double precision in this order: populations, loci,
// alleles, k ascending; r = 1/p_a formed once per allele and the term as
// 1/(theta + k*r).  The order decides the last bits of the result.
double thetaScore(float theta, const SampleData& d, const SampleSizeTable& n,
                  const AlleleFreqTable& p);

// Minus one over the second derivative at theta: the same loops with each
// term squared, B - A per population and locus, and -1/total at the end
// (negative infinity when nothing was summed).
double thetaVariance(float theta, const SampleData& d,
                     const SampleSizeTable& n, const AlleleFreqTable& p);
