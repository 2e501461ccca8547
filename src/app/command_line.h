// The command line: vurn [OPTIONS] FILE...  Non-interactive: each file is
// read and estimated, one result row per file goes to standard output, and
// every file that could not be read gets a message "vurn: FILE:LINE:COLUMN:
// what" on standard error.
#pragma once

#include <string>
#include <vector>

// Exit statuses of the command line.
constexpr int kExitRead = 0;        // every file was read, whatever its estimate
constexpr int kExitUnreadable = 1;  // some file could not be read, or output failed
constexpr int kExitUsage = 2;       // unknown option, bad value, no file

// Runs the command line on the program's arguments (argc > 1) and returns the
// exit status.
int runCommandLine(int argc, char** argv);

// Each warning of a file's data on standard error, "vurn: PLACE: warning:
// WHAT", as every command shows them.
void printWarnings(const std::string& place, const std::vector<std::string>& warnings);
