// The options that say how to read data files, shared by every command:
// --format, the VCF options and the STRUCTURE layout.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "input/read_data.h"

// Adds the reading options to `app`; they fill `read` when parsed, the
// format through `formatName`, which applyFormatName then turns into it.
void addReadOptions(CLI::App& app, ReadOptions& read, std::string& formatName);
void applyFormatName(const std::string& formatName, ReadOptions& read);
