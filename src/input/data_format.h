// The formats of data file the program reads, their names on the command
// line, and how a file's format is told from its first bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class DataFormat { Auto, Nexus, Genepop, Fstat, Structure, Vcf, Counts };

// "nexus", "genepop", "fstat", "structure", "vcf", "counts" ("auto").
const char* dataFormatName(DataFormat f);
// The format of that name; false for any other name.
bool parseDataFormat(std::string_view name, DataFormat* f);

// The format the first `size` bytes of a file show (`complete`: they are the
// whole file).  Auto when they show none, or more than one; `why` then says
// so in words that end by naming the option to use.
DataFormat detectDataFormat(const unsigned char* data, size_t size, bool complete,
                            std::string* why);

// Whether the first `size` bytes of a file show VCF or BCF (bgzip's or
// gzip's magic bytes, "BCF\2", "##fileformat=VCF"); the first
// kVcfMarkBytes bytes tell.
constexpr size_t kVcfMarkBytes = 16;
bool showsVcf(const unsigned char* data, size_t size);
