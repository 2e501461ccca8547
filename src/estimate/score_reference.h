// The score and variance of theta written as the plain loops: one division
// per allele copy and per sample copy, added in the order of their
// definition in score.h.  The estimator's own functions (score.cc) share
// terms between populations, walk binades and run populations side by
// side; the tests and the benchmarks' --check hold them to these loops bit
// for bit.
#pragma once

#include "estimate/tables.h"
#include "input/sample_data.h"

// thetaScore, by the plain loops.
double referenceThetaScore(float theta, const SampleData& d, const SampleSizeTable& n,
                           const AlleleFreqTable& p);

// thetaVariance, by the plain loops.
double referenceThetaVariance(float theta, const SampleData& d, const SampleSizeTable& n,
                              const AlleleFreqTable& p);
