// The pieces of a line that every reader of a line-based format (Genepop,
// FSTAT, STRUCTURE, count tables, population maps, format detection) takes
// apart alike: blanks, fields, whole numbers, and the words its messages
// are made of.  One definition each, so that a name or a number is read the
// same in every format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// `s` without the blanks (spaces and tabs) at either end.  Every text
// reader takes a name (of a population, locus, allele or sample) this way,
// so that a stray blank never makes a name of its own.
std::string_view trimBlanks(std::string_view s);

// Whether `line` holds nothing but blanks (spaces and tabs).
bool blankLine(std::string_view line);

// Splits `line` at runs of blanks (spaces and tabs): the next field after
// `*at`, which moves past it.  Empty when there is none.  `start` receives
// the field's position in the line, from 0.
std::string_view nextField(std::string_view line, size_t* at, size_t* start = nullptr);

// The fields of `line` as nextField parts them: how many, and the first.
size_t fieldCount(std::string_view line);
std::string_view firstField(std::string_view line);

// Whether `s` is one digit or more and nothing else.
bool allDigits(std::string_view s);

// Whether `s` is a whole number written with an optional sign: "+5", "-9",
// "007".
bool signedWhole(std::string_view s);

// The value of a word of digits (allDigits), or INT64_MAX when it passes the
// 32-bit range (leading zeros do not count).
int64_t wholeValue(std::string_view digits);

// "1 locus", "3 loci": `n` and the word for that many.
std::string counted(int64_t n, const char* one, const char* many);

// Words joined as a list is written: "a", "a and b", "a, b and c".
std::string listWords(const std::vector<std::string>& words);

// Words joined by commas: "a, b, c".
std::string commaWords(const std::vector<std::string>& words);

// A name or word as a message shows it: its first 39 bytes and "..." when
// it is longer, so that a message stays short whatever the file holds.
std::string shownWord(std::string_view s);
