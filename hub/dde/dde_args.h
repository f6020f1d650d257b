// The text codec of the browsers' remote-control verbs: argument lists in
// items and replies, the reply data shapes, and the names of DDE errors.
//
// A format is a comma-separated list of type codes: "DW" (32-bit unsigned,
// written "%lu", or "%#lx" with the hex option), "QCS" (quoted text, every
// '"' preceded by '\'), "CS" (text as it stands), "BL" ("TRUE"/"FALSE").
// Values are joined by ","; a null value leaves its field empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

// One value to encode: a number (DW), a boolean (BL) or a text (QCS, CS);
// a null text is a missing value.
struct DdeArg {
  DdeArg(uint32_t v) : number(v) {}  // NOLINT: a value list
  DdeArg(const char* t) : text(t ? std::optional<std::string>(t) : std::nullopt) {}  // NOLINT
  static DdeArg Bool(bool b) {
    DdeArg a(static_cast<uint32_t>(b ? 1 : 0));
    a.is_bool = true;
    return a;
  }
  uint32_t number = 0;
  bool is_bool = false;
  std::optional<std::string> text;
};

// The encoded argument text.
std::string EncodeDdeArgs(std::string_view format, const std::vector<DdeArg>& values, bool hex);

// Argument n (from 1) as it stands in `text`: a quoted one between its
// quotes with backslash-quote pairs kept; nullopt when missing.
std::optional<std::string> DdeRawArg(std::string_view text, int n);

uint32_t DdeArgDW(std::string_view text, int n);
std::string DdeArgQCS(std::string_view text, int n);
std::string DdeArgCS(std::string_view text, int n);
bool DdeArgBL(std::string_view text, int n);

// Reply data for a format and values: one "DW" gives 4 bytes little-endian
// (the encoded text read back by its prefix), one "BL" 2 bytes (1 for
// TRUE), any other the text and its terminating zero; an empty text gives
// no data (nullopt).
std::optional<std::string> MakeDdeReplyData(std::string_view format,
                                            const std::vector<DdeArg>& values, bool hex);

// The reply's text as a 256-byte buffer holds it: copied by its size and
// ended at its first zero; data of more than 255 bytes gives its first 254
// bytes and a closing quote.
std::string DdeReplyText(std::string_view data);
// One "DW" reply: its first 4 bytes (little-endian; 0 when shorter).
uint32_t DdeReplyDW(std::string_view data);

// A zero-ended array of 32-bit window ids, read up to the first 0 or the
// data's end, whichever comes first.
std::vector<uint32_t> DdeWindowList(std::string_view data);

// The DDE error's name; "" for 0, "Unknown Error" for a code not listed.
const char* DdeErrorName(UINT code);
