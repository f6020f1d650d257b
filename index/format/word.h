// Word functions shared by the engine: order, prefix test, the short hash
// that chooses a word's bucket, wildcard matching and the weight logarithm.
// The hash and the bucket rule shape file contents and must not change.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumora::idx {

// Words in files and readers are at most this long (the reader record's
// buffer holds 131 characters and a 0).
constexpr size_t kMaxWordLength = 128;
constexpr size_t kMaxReaderWord = 131;

// The special words of the document layer; they always go to bucket NB - 1.
inline constexpr const char* kEndDoc = " - ENDDOC - ";
inline constexpr const char* kBegBig16 = " - BEGBIG16 - ";
inline constexpr const char* kBigEnd16 = " - BIGEND16 - ";
inline constexpr const char* kDeleted = " - DELETED - ";
bool IsSpecialWord(std::string_view word);

// Byte order as unsigned characters; <0, 0, >0.
int word_compare(std::string_view a, std::string_view b);
int word_is_prefix(std::string_view word, std::string_view prefix);
// h = h xor (c + (h >> 1) + h * 8) over the first five bytes (unsigned,
// 32-bit arithmetic).
uint32_t word_hash5(std::string_view word);

// Wildcard characters are ints so that 256 can name "none". A lone limited
// wildcard takes a run of at most 5 letters: the bytes the word tables class
// as lower- or upper-case letters (platform/cp1252.h).
constexpr int kNoWildcard = 256;
int word_match(std::string_view word, std::string_view pattern, int any, int one, int limited);

// Fixed-point logarithm: 16 * (highest set bit) + the 4 bits below it.
uint32_t log_code(uint32_t v);

}  // namespace lumora::idx
