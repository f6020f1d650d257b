// Inputs the fuzz targets of the mail readers broke on, each kept as a
// case that every reader of stored mail must read quickly, within its
// bounds. The same bytes sit in the fuzz corpus of every target that reads
// mail (a mailbox's as a message after its envelope line). Header-only.
#pragma once

#include <string_view>

namespace mime_test {

// A multipart whose part is declared "text" with a mangled parameter list:
// mending its type once made GMime's parameter encoder grow without end.
inline constexpr char kParamGrowth[] =
    "MIME-Versinn: 2.0\n"
    "Content-Type: multipart/mixed; boundary=b\n"
    "\n"
    "--b\n"
    "Content-Type: text; "
    "chaIMIME\376\377\377\374s\212\212\212\212\212\212\212\212\212\212\2121\212\212\212\212\212\212"
    "\212\212\2122\212\212\212\212\2121\212=?\212\212\212\212\212\212\212\212\212\212et-Type: "
    "m}ltipart/mixed; boundary=b\n"
    "\n"
    "--b\177|\013\000\220a\000\000\n"
    "Conten\377\377\377\377\377\377\377\377\377\377\377: "
    "na\377\377\377```````````````B```=?\212\212\212\212\212\212\212\212\212\212et-Type: "
    "m}ltipart/mixed; boundary=b\n"
    "\n"
    "--b\177|\013\000\220a\000\000\n"
    "Conten\377\377\377\212\212et-Type: m}ltipart/mixed; boundary=b\n"
    "\n"
    "--b\177|\013\000\220a\000\000\n"
    "Conten\377\377\377\377\377\377\377\377\377\377\377\377\270oundary=b\n"
    "\n"
    "--b\177|\013\000\220a\000\000\n"
    "Conten\377\377tipart/m\n"
    "--b\n"
    "Content-Type: mewsage/rfc822\n"
    "\n"
    "From: Mai8We~sion: 1.0\n"
    "Content-Type:"
    "\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365\365"
    "\365822\n"
    "\n"
    "Fr-\n";

struct FuzzFind {
  const char* name;
  std::string_view bytes;
};

inline constexpr FuzzFind kFuzzFinds[] = {
    {"param-growth", std::string_view(kParamGrowth, sizeof kParamGrowth - 1)},
};

}  // namespace mime_test
