// The dialogue: the program's one fixed run when it is started without
// arguments.  Banner and date line, the file name, the record, the data
// file, the estimate and its standard error, each printed as it has always
// been.
#pragma once

#include <cstddef>
#include <ctime>

#include "app/console.h"
#include "input/sample_data.h"

// Runs everything up to the quit prompt and returns when the prompt is due:
// after the result line, or after the message of whatever failed.  `now` is
// the local time shown in the date line, or null when the clock could not
// be read.
void runAnalysis(Console& con, const std::tm* now);

// Reads a data file, from its name or from bytes in memory, into `rec` and
// prints what the dialogue shows: the progress lines and the summary, or the
// fault's message.  Returns whether the file was read.
bool readDataForDialogue(Console& con, const char* fileName, SampleData& rec);
bool readBytesForDialogue(Console& con, const char* fileName,
                          const unsigned char* data, size_t size, SampleData& rec);

// The steps after a successful read: estimates theta and prints the result
// line, or the search's message when there is no estimate.
void reportEstimate(Console& con, const SampleData& d);
