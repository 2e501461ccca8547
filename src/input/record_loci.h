// A record read whole, handed on locus by locus as a streaming reader hands
// on its loci, so that every format reaches the statistics the same way.
#pragma once

#include <string>

#include "input/data_names.h"
#include "input/locus_sink.h"
#include "input/sample_data.h"

// Tells `sink` the record's populations and chromosomes, then hands on
// each locus in order with its counts, name and place (from `names`, where
// it has them).  Returns "" or the sink's refusal.  May throw
// std::bad_alloc.
std::string handOnRecord(const SampleData& d, const DataNames& names, LocusSink& sink);
